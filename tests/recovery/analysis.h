#pragma once

// A document analysed as the parse pipeline analyses it, without the server:
// parsed for analysis (with its unclosed fields closed), its symbol tables,
// syntax and semantic diagnostics; and edits that re-analyse it
// incrementally, as a change notification does.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/serialize.hpp>

#include "diagnostics_core/diagnostics.h"
#include "diagnostics_core/recovered_syntax.h"
#include "diagnostics_core/tree_sitter.h"
#include "native/lsp/types.h"
#include "native/server/protocol_diagnostics.h"
#include "native/server/syntax_tree.h"
#include "parser/module_symbols.h"
#include "tree_sitter_bindings/analysis_parse.h"
#include "tree_sitter_bindings/parser.h"
#include "utils/position.h"

namespace quarnel::recovery_test {

struct Analysis {
  std::string text;
  TreeHandle tree;
  std::string analysed;  // the text the tree was parsed from
  std::vector<ModuleSymbols> modules;
  std::vector<lsp::Diagnostic> syntax;
  std::vector<lsp::Diagnostic> semantic;
};

// With `recover` false the text is parsed as it stands, as before the
// recovery existed (for comparisons).
inline Analysis analyse(std::string text, const TreeHandle* old = nullptr, bool recover = true) {
  Analysis a;
  a.text = std::move(text);
  std::unique_ptr<TSParser, decltype(&ts_parser_delete)> parser(create_parser(), ts_parser_delete);
  if (recover) {
    AnalysisParse parsed =
        parse_for_analysis(parser.get(), a.text, old ? old->get() : nullptr, old ? old->recovery() : nullptr);
    a.tree = TreeHandle(parsed.tree, parsed.recovery);
    a.analysed = parsed.recovery ? parsed.recovered_text : a.text;
  } else {
    a.tree = TreeHandle(parse_text(parser.get(), old ? old->get() : nullptr, a.text));
    a.analysed = a.text;
  }
  a.modules = collect_module_symbols(a.tree.get(), a.analysed, a.tree.recovery());
  // As the server publishes them.
  const LineStarts lines = build_line_starts(a.analysed);
  append_lsp_diagnostics(document_syntax_diagnostics(a.tree.get(), a.text, a.analysed, a.tree.recovery()), a.analysed,
                         lines, a.syntax);
  std::vector<DiagnosticRecord> semantic = compute_semantic_diagnostics(a.tree.get(), a.analysed, a.modules);
  drop_repair_findings(semantic, a.analysed, a.tree.recovery());
  append_lsp_diagnostics(std::move(semantic), a.analysed, lines, a.semantic);
  return a;
}

inline TSPoint tree_point(std::string_view text, std::size_t offset) {
  TextPoint point = point_at_offset(text, offset);
  return TSPoint{point.line, point.column};
}

// Replaces `removed` bytes at `offset` with `inserted` and re-analyses the
// text from the edited tree.
inline Analysis edit(const Analysis& before, std::size_t offset, std::size_t removed, std::string_view inserted,
                     bool recover = true) {
  std::string text = before.text;
  TSInputEdit change{};
  change.start_byte = static_cast<std::uint32_t>(offset);
  change.old_end_byte = static_cast<std::uint32_t>(offset + removed);
  change.new_end_byte = static_cast<std::uint32_t>(offset + inserted.size());
  change.start_point = tree_point(text, offset);
  change.old_end_point = tree_point(text, offset + removed);
  text = text.substr(0, offset) + std::string(inserted) + text.substr(offset + removed);
  change.new_end_point = tree_point(text, offset + inserted.size());
  TreeHandle old = before.tree;
  old.edit(change);
  return analyse(std::move(text), &old, recover);
}

// The names of a module's functions, in index order.
inline std::vector<std::string> function_names(const ModuleSymbols& module) {
  std::vector<std::string> names;
  for (const FunctionEntry& f : module.table.functions)
    if (f.name) names.push_back(*f.name);
  return names;
}

// Diagnostics as their JSON text, for comparisons.
inline std::vector<std::string> printed(const std::vector<lsp::Diagnostic>& diagnostics) {
  std::vector<std::string> out;
  for (const lsp::Diagnostic& d : diagnostics) out.push_back(boost::json::serialize(lsp::to_json(d)));
  return out;
}

}  // namespace quarnel::recovery_test
