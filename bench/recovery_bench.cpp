// A keystroke in a 1 MB generated module while an expression near its top is
// still unclosed ("(drop (call $" typed at the start of an early function's
// body): the parse for analysis (recovery scan, incremental re-parse from the
// previous analysis tree) against the plain incremental re-parse of the text
// as it stands, and the whole immediate analysis. Also the field layout of
// the broken module, which every keystroke in it reads.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <tree_sitter/api.h>

#include "diagnostics_core/diagnostics.h"
#include "diagnostics_core/recovered_syntax.h"
#include "generator/wat_generator.h"
#include "native/server/syntax_tree.h"
#include "parser/field_layout.h"
#include "parser/field_recovery.h"
#include "parser/module_symbols.h"
#include "tree_sitter_bindings/analysis_parse.h"
#include "tree_sitter_bindings/parser.h"
#include "utils/position.h"

namespace {

using namespace quarnel;

constexpr std::size_t SIZE = 1024 * 1024;

// The generated module with "(drop (call $" at the start of the body of its
// first generated function; `typing_at` is just after the "$".
struct BrokenModule {
  std::string text;
  std::size_t typing_at = 0;
};

BrokenModule broken_module() {
  BrokenModule m;
  m.text = bench::generate_wat_module(SIZE);
  // The first line after the function's header and locals.
  std::size_t body = m.text.find('\n', m.text.find("(func $f0 ")) + 1;
  while (m.text.compare(body, 10, "    (local") == 0) body = m.text.find('\n', body) + 1;
  body += 4;
  const std::string typed = "(drop (call $";
  m.text.insert(body, typed);
  m.typing_at = body + typed.size();
  return m;
}

struct Parser {
  std::unique_ptr<TSParser, decltype(&ts_parser_delete)> parser{create_parser(), ts_parser_delete};
  std::string recovered_text;  // the analysis text of the last parse, when recovered

  TreeHandle parse(const std::string& text, const TreeHandle* old, bool recover) {
    if (!recover) return TreeHandle(parse_text(parser.get(), old ? old->get() : nullptr, text));
    AnalysisParse parsed =
        parse_for_analysis(parser.get(), text, old ? old->get() : nullptr, old ? old->recovery() : nullptr);
    recovered_text = std::move(parsed.recovered_text);
    return TreeHandle(parsed.tree, parsed.recovery);
  }
};

// One keystroke: an "x" typed after the "$", or taken away again, so that
// the text stays the same from one pair of iterations to the next.
TreeHandle keystroke(std::string& text, const TreeHandle& tree, std::size_t at, bool insert) {
  TSInputEdit edit{};
  edit.start_byte = static_cast<std::uint32_t>(at);
  edit.old_end_byte = static_cast<std::uint32_t>(insert ? at : at + 1);
  edit.new_end_byte = static_cast<std::uint32_t>(insert ? at + 1 : at);
  TextPoint point = point_at_offset(text, at);
  edit.start_point = TSPoint{point.line, point.column};
  edit.old_end_point = insert ? edit.start_point : TSPoint{edit.start_point.row, edit.start_point.column + 1};
  edit.new_end_point = insert ? TSPoint{edit.start_point.row, edit.start_point.column + 1} : edit.start_point;
  if (insert) {
    text.insert(at, "x");
  } else {
    text.erase(at, 1);
  }
  TreeHandle old = tree;
  old.edit(edit);
  return old;
}

// Keystrokes after the "$": the parse (for analysis or as the text stands),
// and with `analyse` the rest of the immediate analysis too (syntax errors,
// symbol tables, checks).
void keystrokes(benchmark::State& state, bool recover, bool analyse) {
  BrokenModule m = broken_module();
  Parser parser;
  TreeHandle tree = parser.parse(m.text, nullptr, recover);
  bool insert = true;
  for (auto _ : state) {
    TreeHandle old = keystroke(m.text, tree, m.typing_at, insert);
    insert = !insert;
    tree = parser.parse(m.text, &old, recover);
    benchmark::DoNotOptimize(tree.get());
    if (!analyse) continue;
    std::string_view analysed = tree.recovery() ? std::string_view(parser.recovered_text) : std::string_view(m.text);
    auto syntax = document_syntax_diagnostics(tree.get(), m.text, analysed, tree.recovery());
    auto modules = collect_module_symbols(tree.get(), analysed, tree.recovery());
    auto semantic = compute_semantic_diagnostics(tree.get(), analysed, modules);
    drop_repair_findings(semantic, analysed, tree.recovery());
    benchmark::DoNotOptimize(syntax.size() + semantic.size());
  }
}

void BM_KeystrokeUnclosedNearTop1MB_ParseForAnalysis(benchmark::State& state) { keystrokes(state, true, false); }
BENCHMARK(BM_KeystrokeUnclosedNearTop1MB_ParseForAnalysis)->Unit(benchmark::kMillisecond);

// The text as it stands: the parser's error recovery runs over everything
// after the unclosed expression on every keystroke.
void BM_KeystrokeUnclosedNearTop1MB_ParseAsItStands(benchmark::State& state) { keystrokes(state, false, false); }
BENCHMARK(BM_KeystrokeUnclosedNearTop1MB_ParseAsItStands)->Unit(benchmark::kMillisecond)->Iterations(4);

// The whole immediate analysis of the keystroke.
void BM_KeystrokeUnclosedNearTop1MB_ImmediateAnalysis(benchmark::State& state) { keystrokes(state, true, true); }
BENCHMARK(BM_KeystrokeUnclosedNearTop1MB_ImmediateAnalysis)->Unit(benchmark::kMillisecond)->Iterations(10);

// The field layout of the broken module, which ends its unclosed field.
void BM_FieldLayoutUnclosedNearTop1MB(benchmark::State& state) {
  BrokenModule m = broken_module();
  for (auto _ : state) benchmark::DoNotOptimize(read_field_layout(m.text, false).modules.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(m.text.size()));
}
BENCHMARK(BM_FieldLayoutUnclosedNearTop1MB)->Unit(benchmark::kMillisecond);

}  // namespace
