// The symbol tables of generated modules, built whole as every parse does
// (the tree is parsed once; only the collection passes are measured).

#include <benchmark/benchmark.h>

#include <string>

#include "generator/wat_generator.h"
#include "parser/module_symbols.h"
#include "tree_sitter_bindings/parser.h"

namespace {

using namespace quarnel;

void BM_CollectModuleSymbols(benchmark::State& state) {
  const std::string text = bench::generate_wat_module(static_cast<std::size_t>(state.range(0)) << 10);
  TSParser* parser = create_parser();
  TSTree* tree = ts_parser_parse_string(parser, nullptr, text.data(), static_cast<std::uint32_t>(text.size()));
  for (auto _ : state) benchmark::DoNotOptimize(collect_module_symbols(tree, text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  ts_tree_delete(tree);
  ts_parser_delete(parser);
}
BENCHMARK(BM_CollectModuleSymbols)->Arg(100)->Arg(1024)->Unit(benchmark::kMillisecond);

}  // namespace
