// What one open document's memory is made of, part by part, in bytes per
// byte of its text: the text, its line starts, the syntax tree, the symbol
// tables, the findings (kept in their published form), and what the requests
// keep or make: the index of reference sites (kept with the state once a
// search has asked for it) and the outline answer (made per request, not
// kept). Each part is the growth of the heap in use (mallinfo2) while it is
// built and held; "analysis" is the whole of what the server's analysis of
// the text keeps (tree, tables and findings together, as parse_document
// leaves them). The time column means nothing here; read the counters.
//
// On the generated module (bench/generator/wat_generator.h) at 1 MB and
// 10 MB and on the five shapes of bench/generator/shapes.h at 1 MB.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <string>
#include <vector>

#include "features/document_symbols.h"
#include "features/reference_index.h"
#include "generator/shapes.h"
#include "generator/wat_generator.h"
#include "native/server/document_state.h"
#include "native/server/outline_json.h"
#include "native/server/parse_pipeline.h"
#include "native/server/request_frame.h"
#include "parser/module_symbols.h"
#include "tree_sitter_bindings/analysis_parse.h"
#include "tree_sitter_bindings/parser.h"

namespace {

using namespace quarnel;

std::size_t heap_in_use() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

void report(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
  }
  const double size = static_cast<double>(text.size());
  auto per_byte = [&](std::size_t bytes) { return benchmark::Counter(static_cast<double>(bytes) / size); };
  state.counters["MB"] = size / (1 << 20);

  std::size_t before = heap_in_use();
  auto lines = std::make_shared<const LineStarts>(build_line_starts(text));
  state.counters["lines"] = per_byte(heap_in_use() - before);

  // The tree alone, the parser gone.
  before = heap_in_use();
  TSParser* parser = create_parser();
  AnalysisParse parsed = parse_for_analysis(parser, text, nullptr, nullptr);
  ts_parser_delete(parser);
  state.counters["tree"] = per_byte(heap_in_use() - before);
  state.counters["tree_nodes_per_byte"] =
      benchmark::Counter(static_cast<double>(ts_node_descendant_count(ts_tree_root_node(parsed.tree))) / size);

  before = heap_in_use();
  std::vector<ModuleSymbols> modules = collect_module_symbols(parsed.tree, text);
  state.counters["tables"] = per_byte(heap_in_use() - before);
  modules.clear();
  modules.shrink_to_fit();
  ts_tree_delete(parsed.tree);

  // What the server's analysis keeps: tree, tables and findings.
  DocumentState document{"file:///memory.wat", "file:///memory.wat", std::nullopt, 1,
                         std::make_shared<const std::string>(text)};
  document.lines = lines;
  before = heap_in_use();
  parse_document(document, nullptr);
  state.counters["analysis"] = per_byte(heap_in_use() - before);
  state.counters["findings"] = static_cast<double>(document.syntax.size() + document.semantic.size());

  // The requests: the index of reference sites the state keeps after the
  // first search, and one outline answer.
  TreeHandle tree = document.tree;
  before = heap_in_use();
  std::size_t sites = 0;
  document.reference_index->ready(tree.root_node(), *document.text).every(*document.text, [&](const SiteView&) {
    ++sites;
  });
  state.counters["sites"] = per_byte(heap_in_use() - before);
  state.counters["sites_per_byte"] = benchmark::Counter(static_cast<double>(sites) / size);
  RangeConverter convert(*document.text, *document.lines);
  const std::string outline = document_symbols_json(
      document_symbols(document_context(*document.text, tree.get(), *document.modules)), convert);
  state.counters["outline_answer"] = per_byte(outline.size());
}

void BM_GeneratedModule(benchmark::State& state) {
  report(state, bench::generate_wat_module(static_cast<std::size_t>(state.range(0)) << 20));
}
BENCHMARK(BM_GeneratedModule)->Arg(1)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Shape(benchmark::State& state) {
  const auto shape = bench::ALL_SHAPES.at(static_cast<std::size_t>(state.range(0)));
  state.SetLabel(std::string(bench::shape_name(shape)));
  report(state, bench::generate_shape(shape, 1 << 20));
}
BENCHMARK(BM_Shape)->DenseRange(0, 4)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
