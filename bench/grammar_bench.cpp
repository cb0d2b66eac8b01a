// Parse speed of the WAT grammar: a full parse of a large generated module and
// the incremental reparse after a one-character edit.

#include <benchmark/benchmark.h>

#include <string>

#include <tree_sitter/api.h>

#include "tree_sitter_bindings/parser.h"

namespace {

// A module of `target_bytes` or a little more, made of functions that mix
// flat, folded and structured instructions, memory arguments and SIMD.
std::string generate_module(size_t target_bytes) {
  std::string text = "(module\n  (memory 1)\n  (type $t (func (param i32) (result i32)))\n";
  for (unsigned i = 0; text.size() < target_bytes; ++i) {
    std::string n = std::to_string(i);
    text += "  (func $f" + n + " (export \"f" + n + "\") (param $x i32) (param i64) (result i32)\n";
    text += "    (local $l f32) (local i32 v128)\n";
    text += "    ;; body of function " + n + "\n";
    text += "    (block $b (result i32)\n";
    text += "      (i32.add (local.get $x) (i32.const " + n + "))\n";
    text += "      local.get 0\n      i32.load offset=16 align=4\n      drop\n";
    text += "      (if (i32.eqz (local.get $x)) (then (br $b (i32.const 1))) (else nop))\n";
    text += "      loop $loop\n        local.get $x\n        i32.const -1\n        i32.add\n";
    text += "        local.tee $x\n        br_if $loop\n      end\n";
    text += "      v128.const i32x4 1 2 3 0x10\n      i32x4.extract_lane 2\n      drop\n";
    text += "      (f32.const -0x1.8p3) (local.set $l)\n";
    text += "      (call_indirect (type $t) (local.get $x) (i32.const 0))\n";
    text += "    )\n  )\n";
  }
  text += ")\n";
  return text;
}

TSTree* parse(const std::string& text, const TSTree* old) {
  TSParser* parser = quarnel::create_parser();
  TSTree* tree = ts_parser_parse_string(parser, old, text.data(), static_cast<uint32_t>(text.size()));
  ts_parser_delete(parser);
  return tree;
}

void BM_FullParse10MB(benchmark::State& state) {
  std::string text = generate_module(10 * 1024 * 1024);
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
  std::string text = generate_module(1024 * 1024);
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
