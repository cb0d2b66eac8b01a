#include "native/server/parse_pipeline.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "diagnostics_core/diagnostics.h"
#include "diagnostics_core/module_units.h"
#include "diagnostics_core/recovered_syntax.h"
#include "native/server/body_edit.h"
#include "native/server/carried_units.h"
#include "native/server/comment_edit.h"
#include "native/server/header_edit.h"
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

// The symbol tables and the semantic findings of the whole text; a
// document with one module keeps its findings per unit for the next change.
void analyse_whole(DocumentState& state, std::string_view source, std::vector<DiagnosticRecord>& semantic) {
  state.modules = std::make_shared<const std::vector<ModuleSymbols>>(
      collect_module_symbols(state.tree.get(), source, state.tree.recovery()));
  const TSNode root = state.tree.root_node();
  if (state.modules->size() != 1) {
    semantic = compute_semantic_diagnostics(state.tree.get(), source, *state.modules);
    return;
  }
  // Checked from the root, as compute_semantic_diagnostics checks one module.
  auto findings = std::make_shared<ModuleFindings>(check_module_units(root, source, state.modules->front().table));
  semantic = module_findings_records(*findings);
  if (findings->per_unit) {
    state.reference_index = std::make_shared<const ReferenceIndex>(unit_places(*findings));
    state.unit_findings = std::move(findings);
  }
}

// The analysis carried over from the previous state, when the change allows
// it: a change inside one function's body, in the white space between two
// fields, in a function's header that no other field sees, or inside a
// comment between fields.
bool follow_edit(const DocumentState& previous, DocumentState& state, std::string_view source,
                 std::vector<DiagnosticRecord>& semantic) {
  // A field closed before its body began gives its functions an open
  // signature, which the checks of every caller read.
  for (const FieldRecovery* recovery : {previous.tree.recovery(), state.tree.recovery()})
    if (recovery && std::any_of(recovery->fields.begin(), recovery->fields.end(),
                                [](const RepairedField& field) { return field.open_header; }))
      return false;
  // The text the previous state was analysed on.
  std::optional<std::string> previous_recovered;
  if (const FieldRecovery* recovery = previous.tree.recovery())
    previous_recovered = apply_patches(*previous.text, recovery->patches);
  const std::string_view previous_source = previous_recovered ? *previous_recovered : std::string_view(*previous.text);
  if (follow_body_edit(previous, previous_source, state, source, semantic)) return true;
  const std::optional<UnitChange> change = unit_change(previous, state, source);
  return change && (follow_header_edit(previous, *change, state, source, semantic) ||
                    follow_comment_edit(previous, *change, state, source, semantic));
}

}  // namespace

void parse_document(DocumentState& state, const TreeHandle* old_tree, const DocumentState* previous) {
  state.analysed = true;
  TSParser* parser = thread_parser();
  // Whether the text's parentheses balance, found from the previous text's
  // index where there is one.
  state.parentheses = std::make_shared<const ParenthesesIndex>(
      previous && previous->parentheses
          ? follow_parentheses(*previous->parentheses, *state.text, text_difference(*previous->text, *state.text))
          : index_parentheses(*state.text));
  // The analysis reads the document with its unclosed fields closed (the
  // document itself when nothing is unclosed); the tree carries how the two
  // texts differ.
  AnalysisParse parsed = parse_for_analysis(parser, *state.text, old_tree ? old_tree->get() : nullptr,
                                            old_tree ? old_tree->recovery() : nullptr, state.parentheses.get());
  state.tree = TreeHandle(parsed.tree, parsed.recovery);
  if (!state.tree) return;
  std::string_view source = parsed.recovery ? std::string_view(parsed.recovered_text) : std::string_view(*state.text);

  std::vector<DiagnosticRecord> syntax =
      document_syntax_diagnostics(state.tree.get(), *state.text, source, state.tree.recovery());
  std::vector<DiagnosticRecord> semantic;
  if (!previous || !old_tree || !previous->text || !follow_edit(*previous, state, source, semantic))
    analyse_whole(state, source, semantic);
  drop_repair_findings(semantic, source, state.tree.recovery());

  // The published form, converted once for the state.
  if (syntax.empty() && semantic.empty()) return;
  // The state's line starts when the findings are of the document's own text.
  std::optional<LineStarts> analysis_lines;
  const LineStarts& lines = parsed.recovery || !state.lines ? analysis_lines.emplace(build_line_starts(source))
                                                            : *state.lines;
  append_lsp_diagnostics(std::move(syntax), source, lines, state.syntax);
  append_lsp_diagnostics(std::move(semantic), source, lines, state.semantic);
}

}  // namespace quarnel
