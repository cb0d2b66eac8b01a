#pragma once

// The oracle of the change path: what a full analysis of a document's text
// and tree publishes, and what a document state publishes, both as the body
// of the publication, so that two lists compare byte for byte.

#include <tree_sitter/api.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "diagnostics_core/diagnostics.h"
#include "diagnostics_core/recovered_syntax.h"
#include "features/reference_index.h"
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
  const std::vector<ModuleSymbols> modules = collect_module_symbols(tree, analysed, recovery);
  const LineStarts lines = build_line_starts(analysed);
  std::vector<lsp::Diagnostic> all;
  append_lsp_diagnostics(document_syntax_diagnostics(tree, text, analysed, recovery), analysed, lines, all);
  std::vector<DiagnosticRecord> semantic = compute_semantic_diagnostics(tree, analysed, modules);
  drop_repair_findings(semantic, analysed, recovery);
  append_lsp_diagnostics(std::move(semantic), analysed, lines, all);
  return lsp::ClientHandle::publication_body(uri, all);
}

// The state's immediate lists.
inline std::string published_body(const std::string& uri, const DocumentState& state) {
  std::vector<lsp::Diagnostic> all = state.syntax;
  all.insert(all.end(), state.semantic.begin(), state.semantic.end());
  return lsp::ClientHandle::publication_body(uri, all);
}

// Every site of a reference index made ready on `root` (the tree of
// `text`), with what a search reads of it, one line each in document order:
// a state's index, with pieces carried from earlier states, must describe
// exactly what an index of the whole tree does.
inline std::string indexed_sites(const ReferenceIndex& index, TSNode root, std::string_view text) {
  std::vector<std::string> lines;
  index.ready(root, text).every(text, [&](const SiteView& view) {
    const IndexedSite& s = view.site;
    std::string line = fmt::format("{:>10} {}:{}-{}:{} [{},{}) kind {} field {} type '{}'", s.start_byte,
                                   s.range.start_line, s.range.start_character, s.range.end_line,
                                   s.range.end_character, s.start_byte, s.end_byte, static_cast<int>(s.kind), s.field,
                                   view.field_type);
    if (view.label)
      line += fmt::format(" label '{}' {} {}", view.label->name.value_or("-"), view.label->row, view.label->start_byte);
    lines.push_back(std::move(line));
  });
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

// The state's index against one of its whole tree.
inline bool same_reference_sites(const DocumentState& state) {
  const TSNode root = state.tree.root_node();
  return indexed_sites(*state.reference_index, root, *state.text) == indexed_sites(ReferenceIndex(), root, *state.text);
}

}  // namespace quarnel::testing_support
