// The module checks of large modules: many small functions with exports,
// indirect calls, blocks and memory accesses, and one global initialiser of
// deeply nested folded instructions (the tree is parsed once; only the
// checks are measured).

#include <benchmark/benchmark.h>

#if __has_include("tree_sitter_bindings/parser.h")

#include <string>
#include <vector>

#include "diagnostics_core/module_checks.h"
#include "parser/module_symbols.h"
#include "tree_sitter_bindings/parser.h"

namespace {

using namespace quarnel;

// Builds one module whose header declares a memory, a table, the type $t, a mutable global and an
// elem naming $f0, then appends n functions whose bodies each export, call indirectly through $t,
// load, branch from a labelled block and take ref.func $f0, so the check work grows with n.
std::string many_functions(int n) {
  std::string text =
      "(module (memory 1) (table 10 funcref) (type $t (func (param i32) (result i32)))\n"
      "(global $g (mut i32) (i32.const 0)) (elem (i32.const 0) func $f0)\n";
  for (int i = 0; i < n; ++i) {
    std::string id = std::to_string(i);
    text += "(func $f" + id + " (export \"f" + id + "\") (param $x i32) (result i32) (local $y i32)\n";
    text += "  (local.set $y (i32.add (local.get $x) (i32.const 1)))\n";
    text += "  (if (result i32) (i32.eqz (local.get $y)) (then (i32.load (local.get $x)))\n";
    text += "    (else (call_indirect (type $t) (local.get $y) (i32.const 0))))\n";
    // The body switches here from folded to flat instructions, so each function exercises both
    // forms.
    text += "  block $b (result i32) local.get $y i32.const 2 i32.mul br $b end\n";
    text += "  i32.add drop (ref.func $f0) drop local.get $y)\n";
  }
  return text + ")";
}

// With depth 2 this gives "(module (global i32 (i32.add (i32.const 1) (i32.add (i32.const 1)
// (i32.const 1)))))": depth openers, the innermost constant, depth closers, then two closing the
// global and the module.
std::string nested_initialiser(int depth) {
  std::string text = "(module (global i32 ";
  for (int i = 0; i < depth; ++i) text += "(i32.add (i32.const 1) ";
  text += "(i32.const 1)";
  text.append(static_cast<std::size_t>(depth), ')');
  return text + "))";
}

// Parsing and symbol collection run once, outside the timed loop; checks read modules.front(), so
// the text must hold at least one module.
void run_checks(benchmark::State& state, const std::string& text) {
  TSParser* parser = create_parser();
  TSTree* tree = ts_parser_parse_string(parser, nullptr, text.data(), static_cast<std::uint32_t>(text.size()));
  std::vector<ModuleSymbols> modules = collect_module_symbols(tree, text);
  for (auto _ : state) {
    // A fresh vector each iteration keeps findings from accumulating across iterations.
    std::vector<DiagnosticRecord> out;
    check_module(ts_tree_root_node(tree), text, modules.front().table, out);
    benchmark::DoNotOptimize(out);
  }
  // Throughput counts the whole text once per iteration.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  ts_tree_delete(tree);
  ts_parser_delete(parser);
}

void BM_ModuleChecksManyFunctions(benchmark::State& state) {
  run_checks(state, many_functions(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ModuleChecksManyFunctions)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ModuleChecksNestedInitialiser(benchmark::State& state) {
  run_checks(state, nested_initialiser(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ModuleChecksNestedInitialiser)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

#endif
