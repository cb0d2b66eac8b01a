// Scheduling the delayed diagnostics of one document while 1 or 100
// documents are open: the maps are snapshotted, not copied, so the cost must
// not grow with the number of open documents.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <tree_sitter/api.h>

#include "native/server/backend.h"
#include "native/server/delayed_diagnostics.h"
#include "parser/module_symbols.h"
#include "tree_sitter_bindings/parser.h"

namespace {

using namespace quarnel;

const std::string DOCUMENT =
    "(module\n  (memory 1)\n  (func $add (param $a i32) (param $b i32) (result i32)\n"
    "    local.get $a\n    local.get $b\n    i32.add))\n";

void BM_ScheduleDiagnostics(benchmark::State& state) {
  boost::asio::io_context background;
  auto backend = make_backend(lsp::ClientHandle{}, background.get_executor());
  TSParser* parser = create_parser();
  for (int i = 0; i < state.range(0); ++i) {
    std::string key = "file:///doc" + std::to_string(i) + ".wat";
    TSTree* tree = ts_parser_parse_string(parser, nullptr, DOCUMENT.data(), static_cast<uint32_t>(DOCUMENT.size()));
    backend->documents.insert(key, std::make_shared<const std::string>(DOCUMENT));
    backend->symbols.insert(key, std::make_shared<const std::vector<ModuleSymbols>>(collect_module_symbols(tree, DOCUMENT)));
    backend->trees.insert(key, TreeHandle(tree));
  }
  ts_parser_delete(parser);
  for (auto _ : state) {
    schedule_diagnostics(*backend, "file:///doc0.wat");
    // Lets the task just cancelled end, so that tasks do not pile up.
    background.poll();
  }
}
BENCHMARK(BM_ScheduleDiagnostics)->Arg(1)->Arg(100);

}  // namespace
