#pragma once

// The oracle of the change path: what a full analysis of a document's text
// and tree publishes, and what a document state publishes, both as the body
// of the publication, so that two lists compare byte for byte.

#include <tree_sitter/api.h>

#include <string>
#include <vector>

#include "diagnostics_core/diagnostics.h"
#include "diagnostics_core/recovered_syntax.h"
#include "native/lsp/client_handle.h"
#include "native/server/document_state.h"
#include "native/server/protocol_diagnostics.h"
#include "parser/field_recovery.h"
#include "parser/module_symbols.h"

namespace quarnel::testing_support {

// The text and tree analysed whole. A tree parsed from the text with its
// unclosed fields closed is analysed on that analysis text, as the server
// does.
inline std::string full_analysis_body(const std::string& uri, const TSTree* tree, const std::string& text,
                                      const FieldRecovery* recovery = nullptr) {
  const std::string analysed = recovery ? apply_patches(text, recovery->patches) : text;
  const std::vector<ModuleSymbols> modules = collect_module_symbols(tree, analysed);
  const LineStarts lines = build_line_starts(analysed);
  std::vector<lsp::Diagnostic> all;
  append_lsp_diagnostics(document_syntax_diagnostics(tree, analysed, recovery), analysed, lines, all);
  append_lsp_diagnostics(compute_semantic_diagnostics(tree, analysed, modules), analysed, lines, all);
  return lsp::ClientHandle::publication_body(uri, all);
}

// The state's immediate lists.
inline std::string published_body(const std::string& uri, const DocumentState& state) {
  std::vector<lsp::Diagnostic> all = state.syntax;
  all.insert(all.end(), state.semantic.begin(), state.semantic.end());
  return lsp::ClientHandle::publication_body(uri, all);
}

}  // namespace quarnel::testing_support
