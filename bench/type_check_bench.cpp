// The operand-stack type check of large function bodies (the tree is parsed
// once; only the check is measured).

#include <benchmark/benchmark.h>

#if __has_include("tree_sitter_bindings/parser.h")

#include <string>
#include <vector>

#include "diagnostics_core/semantic.h"
#include "parser/module_symbols.h"
#include "tree_sitter_bindings/parser.h"
#include "utils/node.h"

namespace {

using namespace quarnel;

// One function of `n` groups of flat and folded instructions, blocks,
// branches and calls, with one named local and a helper function.
std::string large_function(int n) {
  // $h is the callee of the folded call below. The measured function starts on the next row and
  // ends by leaving $p as its i32 result.
  std::string text =
      "(module (memory 1) (func $h (param i32) (result i32) local.get 0)\n(func (param $p i32) (result i32)\n";
  for (int i = 0; i < n; ++i) {
    // Each pass adds three lines: a flat labelled block with br_if whose value is dropped, a
    // folded store nesting a call and a load, and an if whose else branches out with br 0.
    text += "  block $b (result i32) local.get $p i32.const 1 i32.add br_if $b end drop\n";
    text += "  (i32.store (i32.const 0) (i32.mul (call $h (local.get $p)) (i32.load offset=4 (i32.const 8))))\n";
    text += "  (if (local.get $p) (then (nop)) (else (br 0)))\n";
  }
  text += "  local.get $p)\n)";
  return text;
}

void BM_CheckFunctionBody(benchmark::State& state) {
  std::string text = large_function(static_cast<int>(state.range(0)));
  TSParser* parser = create_parser();
  TSTree* tree = ts_parser_parse_string(parser, nullptr, text.data(), static_cast<std::uint32_t>(text.size()));
  std::vector<ModuleSymbols> modules = collect_module_symbols(tree, text);
  const SymbolTable& table = modules.front().table;
  std::vector<TSNode> functions;
  // The lambda takes itself as a parameter so it can recurse. It descends only through module and
  // module_field nodes, collecting module_field_func nodes without entering their bodies.
  auto walk = [&](auto&& self, TSNode node) -> void {
    for_each_child(node, [&](TSNode child) {
      std::string_view kind = node_kind(child);
      if (kind == "module" || kind == "module_field") self(self, child);
      if (kind == "module_field_func") functions.push_back(child);
    });
  };
  walk(walk, ts_tree_root_node(tree));
  for (auto _ : state) {
    std::vector<DiagnosticRecord> out;
    for (TSNode f : functions) {
      // Functions are matched to table entries by their starting row: $h on row 0 and the large
      // function on row 1. With no entry, empty expected results are passed.
      const FunctionEntry* entry = function_at_line(table, ts_node_start_point(f).row);
      check_function_body(f, text, table, entry ? entry->results : std::vector<ValType>{}, out);
    }
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  ts_tree_delete(tree);
  ts_parser_delete(parser);
}
BENCHMARK(BM_CheckFunctionBody)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

#endif
