// The requests about a whole document: references (and with them rename) of
// a function called from every other function and of a local, the index of
// reference sites they search, the folding ranges and the outline, on modules
// of many small functions (the tree and the symbol table are built once; only
// the requests are measured).

#include <benchmark/benchmark.h>

#if __has_include("features/references_core.h")

#include <string>
#include <vector>

#include "features/document_symbols.h"
#include "features/folding.h"
#include "features/references_core.h"
#include "native/server/outline_json.h"
#include "native/server/request_frame.h"
#include "parser/module_symbols.h"
#include "tree_sitter_bindings/parser.h"

namespace {

using namespace quarnel;

std::string many_functions(int n) {
  std::string text = "(module (memory 1) (global $g (mut i32) (i32.const 0))\n(func $target (param i32) (result i32) local.get 0)\n";
  for (int i = 0; i < n; ++i) {
    std::string id = std::to_string(i);
    text += "(func $f" + id + " (param $x i32) (result i32) (local $y i32)\n";
    text += "  (local.set $y (call $target (local.get $x)))\n";
    text += "  block $b (result i32) local.get $y call 0 br $b end\n";
    text += "  (global.set $g (i32.load (local.get $y))) drop local.get $y)\n";
  }
  return text + ")";
}

struct Parsed {
  std::string text;
  TSTree* tree;
  std::vector<ModuleSymbols> modules;
  explicit Parsed(std::string source) : text(std::move(source)) {
    TSParser* parser = create_parser();
    tree = ts_parser_parse_string(parser, nullptr, text.data(), static_cast<std::uint32_t>(text.size()));
    ts_parser_delete(parser);
    modules = collect_module_symbols(tree, text);
  }
  ~Parsed() { ts_tree_delete(tree); }
};

// The first search of a document builds its index of reference sites.
void BM_ReferenceIndexBuild(benchmark::State& state) {
  Parsed doc(many_functions(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    std::shared_ptr<const ReferenceIndex> index = build_reference_index(ts_tree_root_node(doc.tree), doc.text);
    benchmark::DoNotOptimize(index);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.text.size()));
}
BENCHMARK(BM_ReferenceIndexBuild)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The searches after it, with the index kept as the document's state keeps it.
RequestContext indexed_at(const Parsed& doc, const ReferenceIndex& index, lsp::Position position) {
  RequestContext context = context_at(doc.text, doc.tree, doc.modules, position);
  context.reference_index = &index;
  return context;
}

void BM_ReferencesOfAFunction(benchmark::State& state) {
  Parsed doc(many_functions(static_cast<int>(state.range(0))));
  const ReferenceIndex index;
  for (auto _ : state) {
    // On "$target" in its definition (line 1).
    auto ranges = references(indexed_at(doc, index, {1, 8}), true);
    benchmark::DoNotOptimize(ranges);
  }
}
BENCHMARK(BM_ReferencesOfAFunction)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ReferencesOfALocal(benchmark::State& state) {
  Parsed doc(many_functions(static_cast<int>(state.range(0))));
  const ReferenceIndex index;
  for (auto _ : state) {
    // On "$y" of the last function's local.set.
    const auto line = static_cast<std::uint32_t>(2 + 4 * (state.range(0) - 1) + 1);
    auto ranges = references(indexed_at(doc, index, {line, 14}), true);
    benchmark::DoNotOptimize(ranges);
  }
}
BENCHMARK(BM_ReferencesOfALocal)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_Folding(benchmark::State& state) {
  Parsed doc(many_functions(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    auto folds = folding_ranges(document_context(doc.text, doc.tree, doc.modules));
    benchmark::DoNotOptimize(folds);
  }
}
BENCHMARK(BM_Folding)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The outline from the symbol tables, and the same written as the answer's
// JSON text.
void BM_Outline(benchmark::State& state) {
  Parsed doc(many_functions(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    auto outline = document_symbols(document_context(doc.text, doc.tree, doc.modules));
    benchmark::DoNotOptimize(outline);
  }
}
BENCHMARK(BM_Outline)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_OutlineAnswer(benchmark::State& state) {
  Parsed doc(many_functions(static_cast<int>(state.range(0))));
  const std::vector<SymbolNode> outline = document_symbols(document_context(doc.text, doc.tree, doc.modules));
  for (auto _ : state) {
    RangeConverter convert(doc.text);
    std::string answer = document_symbols_json(outline, convert);
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_OutlineAnswer)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_OutlineWhole(benchmark::State& state) {
  Parsed doc(many_functions(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    RangeConverter convert(doc.text);
    std::string answer = document_symbols_json(document_symbols(document_context(doc.text, doc.tree, doc.modules)), convert);
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_OutlineWhole)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

#endif
