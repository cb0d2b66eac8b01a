#include "native/server/parse_pipeline.h"

#include <memory>
#include <utility>
#include <vector>

#include "diagnostics_core/diagnostics.h"
#include "diagnostics_core/tree_sitter.h"
#include "native/server/protocol_diagnostics.h"
#include "parser/module_symbols.h"
#include "tree_sitter_bindings/parser.h"

namespace quarnel {

namespace {

struct ParserDeleter {
  void operator()(TSParser* parser) const { ts_parser_delete(parser); }
};

}  // namespace

void parse_document(DocumentState& state, const TreeHandle* old_tree) {
  state.analysed = true;
  // A parser for this one parse; the grammar's tables are shared by all.
  std::unique_ptr<TSParser, ParserDeleter> parser(create_parser());
  const std::string& source = *state.text;
  state.tree = TreeHandle(parse_text(parser.get(), old_tree ? old_tree->get() : nullptr, source));
  if (!state.tree) return;

  std::vector<DiagnosticRecord> syntax = compute_syntax_diagnostics(state.tree.get(), source);
  // The symbol tables are built whole on every parse; nothing is reused.
  state.modules =
      std::make_shared<const std::vector<ModuleSymbols>>(collect_module_symbols(state.tree.get(), source));
  std::vector<DiagnosticRecord> semantic = compute_semantic_diagnostics(state.tree.get(), source, *state.modules);

  // The published form, converted once for the state.
  if (syntax.empty() && semantic.empty()) return;
  const LineStarts lines = build_line_starts(source);
  append_lsp_diagnostics(std::move(syntax), source, lines, state.syntax);
  append_lsp_diagnostics(std::move(semantic), source, lines, state.semantic);
}

}  // namespace quarnel
