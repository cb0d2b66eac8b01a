#include "native/server/parse_pipeline.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/document_analysis.h"
#include "diagnostics_core/recovered_syntax.h"
#include "native/server/protocol_diagnostics.h"
#include "parser/module_symbols.h"
#include "parser/parentheses_index.h"
#include "tree_sitter_bindings/analysis_parse.h"
#include "tree_sitter_bindings/parser.h"
#include "utils/text_edit.h"

namespace quarnel {

namespace {

struct ParserDeleter {
  void operator()(TSParser* parser) const { ts_parser_delete(parser); }
};

// The calling thread's parser, ready for a new parse: one parse at a time
// runs on a thread, and a new parser allocates and clears its buffers again
// on every change. The grammar's tables are shared by all.
TSParser* thread_parser() {
  thread_local std::unique_ptr<TSParser, ParserDeleter> parser(create_parser());
  ts_parser_reset(parser.get());
  return parser.get();
}

static_assert(sizeof(StopFlag) == sizeof(std::size_t) && StopFlag::is_always_lock_free,
              "the parser reads the stop flag as a plain word");

// Stops the parses of `parser` once `stop` is raised, for its own lifetime
// (a parse so stopped yields no tree; the parser's next use resets it).
struct ParseStop {
  ParseStop(TSParser* parser, const StopFlag* stop) : parser(parser) {
    if (stop) ts_parser_set_cancellation_flag(parser, reinterpret_cast<const std::size_t*>(stop));
  }
  ParseStop(const ParseStop&) = delete;
  ParseStop& operator=(const ParseStop&) = delete;
  ~ParseStop() { ts_parser_set_cancellation_flag(parser, nullptr); }
  TSParser* parser;
};

// How `state`'s text differs from the text of the analysis `previous`
// holds or carries, given how it differs from `previous`'s text.
std::optional<TextDifference> since_analysis(const DocumentState& state, const DocumentState& previous,
                                             std::optional<TextDifference> change) {
  if (!change && previous.text) change = text_difference(*previous.text, *state.text);
  if (previous.analysed || !change) return change;
  if (!previous.since_analysed) return std::nullopt;
  return follow_difference(*previous.since_analysed, *change);
}

}  // namespace

void carry_analysis(DocumentState& state, const DocumentState& previous, std::optional<TextDifference> change) {
  state.analysed = false;
  state.since_analysed = since_analysis(state, previous, change);
  state.memo = previous.memo;
  state.modules = previous.modules;
  state.parentheses = previous.parentheses;
  state.reference_index = previous.reference_index;
}

void parse_document(DocumentState& state, const TreeHandle* old_tree, const DocumentState* previous,
                    std::optional<TextDifference> change, const StopFlag* stop) {
  stop_point(stop);
  state.analysed = true;
  TSParser* parser = thread_parser();
  // How the text differs from that of the analysis the previous state holds.
  const std::optional<TextDifference> since =
      previous ? since_analysis(state, *previous, change) : std::optional<TextDifference>();
  // Whether the text's parentheses balance, found from the previous text's
  // index where there is one.
  state.parentheses = std::make_shared<const ParenthesesIndex>(
      previous && previous->parentheses && since ? follow_parentheses(*previous->parentheses, *state.text, *since)
                                                 : index_parentheses(*state.text));
  // The analysis reads the document with its unclosed fields closed (the
  // document itself when nothing is unclosed); the tree carries how the two
  // texts differ.
  AnalysisParse parsed;
  {
    const ParseStop parse_stop(parser, stop);
    parsed = parse_for_analysis(parser, *state.text, old_tree ? old_tree->get() : nullptr,
                                old_tree ? old_tree->recovery() : nullptr, state.parentheses.get());
  }
  state.tree = TreeHandle(parsed.tree, parsed.recovery);
  // A parse stopped on the way may have yielded no tree, or a tree of part
  // of its steps.
  stop_point(stop);
  if (!state.tree) return;
  std::string_view source = parsed.recovery ? std::string_view(parsed.recovered_text) : std::string_view(*state.text);

  std::vector<DiagnosticRecord> syntax =
      document_syntax_diagnostics(state.tree.get(), *state.text, source, state.tree.recovery());
  PreviousAnalysis base;
  if (previous)
    base = PreviousAnalysis{previous->memo, previous->reference_index.get(), previous->modules.get(), since};
  DocumentAnalysis analysis = analyse_document(state.tree.get(), source, state.tree.recovery(), base,
                                               parsed.recovery ? nullptr : state.text, stop);
  state.modules = std::make_shared<const std::vector<ModuleSymbols>>(std::move(analysis.modules));
  state.memo = std::move(analysis.memo);
  state.reference_index = std::move(analysis.reference_index);
  state.units = analysis.units;
  state.reused_units = analysis.reused_units;
  state.resumed_units = analysis.resumed_units;
  std::vector<DiagnosticRecord> semantic = std::move(analysis.semantic);
  drop_repair_findings(semantic, source, state.tree.recovery());

  // The published form, converted once for the state.
  stop_point(stop);
  if (syntax.empty() && semantic.empty()) return;
  // The state's line starts when the findings are of the document's own text.
  std::optional<LineStarts> analysis_lines;
  const LineStarts& lines = parsed.recovery || !state.lines ? analysis_lines.emplace(build_line_starts(source))
                                                            : *state.lines;
  append_lsp_diagnostics(std::move(syntax), source, lines, state.syntax);
  append_lsp_diagnostics(std::move(semantic), source, lines, state.semantic);
}

}  // namespace quarnel
