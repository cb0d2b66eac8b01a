// Parse speed of the WAT grammar: a full parse of a large generated module and
// the incremental reparse after a one-character edit.

#include <benchmark/benchmark.h>

#include <string>

#include <tree_sitter/api.h>

#include "generator/wat_generator.h"
#include "tree_sitter_bindings/parser.h"

namespace {

using quarnel::bench::generate_wat_module;

TSTree* parse(const std::string& text, const TSTree* old) {
  TSParser* parser = quarnel::create_parser();
  TSTree* tree = ts_parser_parse_string(parser, old, text.data(), static_cast<uint32_t>(text.size()));
  ts_parser_delete(parser);
  return tree;
}

void BM_FullParse10MB(benchmark::State& state) {
  std::string text = generate_wat_module(10 * 1024 * 1024);
  for (auto _ : state) {
    TSTree* tree = parse(text, nullptr);
    benchmark::DoNotOptimize(tree);
    ts_tree_delete(tree);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_FullParse10MB)->Unit(benchmark::kMillisecond)->Iterations(4);

// Replaces one digit in the middle of a 1 MB module (alternating between two
// values, so the text stays valid) and reparses from the edited tree.
void BM_IncrementalOneCharEdit1MB(benchmark::State& state) {
  std::string text = generate_wat_module(1024 * 1024);
  TSTree* tree = parse(text, nullptr);
  size_t offset = text.find("(i32.const ", text.size() / 2) + 11;
  TSPoint point{0, 0};
  for (size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      point.row++;
      point.column = 0;
    } else {
      point.column++;
    }
  }
  for (auto _ : state) {
    text[offset] = text[offset] == '7' ? '8' : '7';
    TSInputEdit edit{static_cast<uint32_t>(offset), static_cast<uint32_t>(offset + 1),
                     static_cast<uint32_t>(offset + 1), point, {point.row, point.column + 1},
                     {point.row, point.column + 1}};
    TSTree* old = ts_tree_copy(tree);
    ts_tree_edit(old, &edit);
    TSTree* next = parse(text, old);
    ts_tree_delete(old);
    ts_tree_delete(tree);
    tree = next;
  }
  ts_tree_delete(tree);
}
BENCHMARK(BM_IncrementalOneCharEdit1MB)->Unit(benchmark::kMicrosecond);

}  // namespace
