// All semantic checks of one large module, and the tree walk alone (the tree
// and the symbol table are built once; only the checks are measured).

#include <benchmark/benchmark.h>

#if __has_include("tree_sitter_bindings/parser.h")

#include <string>
#include <vector>

#include "diagnostics_core/collect_diagnostics.h"
#include "diagnostics_core/tree_walk.h"
#include "parser/module_symbols.h"
#include "tree_sitter_bindings/parser.h"

namespace {

using namespace quarnel;

// `n` functions that name globals, locals, labels, tables, types, tags and
// other functions, among GC type definitions with parents.
std::string large_module(int n) {
  std::string text =
      "(module (type $sig (func (param i32) (result i32))) (type $base (sub (struct (field i32))))\n"
      "  (type $derived (sub $base (struct (field i32) (field i64))))\n"
      "  (memory $mem 1) (table $tab 4 funcref) (global $g (mut i32) (i32.const 0)) (tag $e (param i32))\n";
  for (int i = 0; i < n; ++i) {
    std::string f = "$f" + std::to_string(i);
    // Each function calls the one before it, and $f0 calls itself, so every call names a function
    // that exists; the header above declares the signature, the two GC types, the memory, the
    // table, the mutable global and the tag these bodies refer to.
    std::string callee = "$f" + std::to_string(i == 0 ? 0 : i - 1);
    text += "  (func " + f + " (type $sig) (param $x i32) (result i32) (local $y i32)\n";
    text += "    block $out (result i32)\n";
    text += "      (local.set $y (i32.add (global.get $g) (i32.load $mem offset=4 (local.get $x))))\n";
    text += "      (br_if $out (call " + callee + " (local.get $y)) (local.get $x))\n";
    text += "      (call_indirect $tab (type $sig) (local.get $y) (i32.const 0))\n";
    text += "    end)\n";
  }
  text += ")";
  return text;
}

// Members are initialised in declaration order, so the text is built and the parser created before
// the constructor body parses. The destructor deletes the tree before the parser that made it.
struct Prepared {
  std::string text;
  TSParser* parser = create_parser();
  TSTree* tree = nullptr;
  std::vector<ModuleSymbols> modules;

  explicit Prepared(int n) : text(large_module(n)) {
    // The tree-sitter call takes a 32-bit length, and the 10000-function module stays far below
    // that.
    tree = ts_parser_parse_string(parser, nullptr, text.data(), static_cast<std::uint32_t>(text.size()));
    modules = collect_module_symbols(tree, text);
  }
  ~Prepared() {
    ts_tree_delete(tree);
    ts_parser_delete(parser);
  }
  TSNode root() const { return ts_tree_root_node(tree); }
};

void BM_CollectDiagnostics(benchmark::State& state) {
  Prepared p(static_cast<int>(state.range(0)));
  // The generated text holds one module, so only the first entry's table is needed. DoNotOptimize
  // keeps the result in use, so the call is not dropped.
  for (auto _ : state) benchmark::DoNotOptimize(collect_diagnostics(p.root(), p.text, p.modules.front().table));
  // Bytes processed is the iterations times the text length, which turns the timing into source
  // bytes per second at each size.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * p.text.size()));
}
// Each step is ten times the functions of the last, so a linear check shows ten times the time.
BENCHMARK(BM_CollectDiagnostics)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_WalkTree(benchmark::State& state) {
  Prepared p(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::vector<DiagnosticRecord> out;
    // A fresh vector each iteration keeps records from piling up across iterations and keeps its
    // growth inside the timing.
    walk_tree(p.root(), p.text, p.modules.front().table, false, false, out);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * p.text.size()));
}
BENCHMARK(BM_WalkTree)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

#endif
