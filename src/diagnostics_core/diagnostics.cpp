#include "diagnostics_core/diagnostics.h"

#include <algorithm>
#include <optional>

#include "utils/node.h"

namespace quarnel {

void append_lsp_diagnostics(std::vector<DiagnosticRecord> records, std::string_view text, const LineStarts& lines,
                            std::vector<lsp::Diagnostic>& out) {
  out.reserve(out.size() + records.size());
  for (DiagnosticRecord& record : records) out.push_back(to_lsp_diagnostic(std::move(record), text, lines));
}

std::vector<lsp::Diagnostic> compute_diagnostics(const TSTree* tree, std::string_view text,
                                                 const ModuleSymbols& module) {
  std::vector<lsp::Diagnostic> diagnostics;
  if (!tree) return diagnostics;
  std::vector<DiagnosticRecord> records = collect_diagnostics(ts_tree_root_node(tree), text, module.table);
  if (!records.empty()) append_lsp_diagnostics(std::move(records), text, build_line_starts(text), diagnostics);
  return diagnostics;
}

std::vector<lsp::Diagnostic> compute_module_diagnostics(const TSTree* tree, std::string_view text,
                                                        const std::vector<ModuleSymbols>& modules) {
  std::vector<lsp::Diagnostic> diagnostics;
  if (!tree) return diagnostics;
  std::vector<TSNode> module_nodes;
  for_each_child(ts_tree_root_node(tree), [&](TSNode child) {
    if (node_kind(child) == "module") module_nodes.push_back(child);
  });
  std::optional<LineStarts> lines;
  std::size_t count = std::min(modules.size(), module_nodes.size());
  for (std::size_t i = 0; i < count; ++i) {
    std::vector<DiagnosticRecord> records = collect_diagnostics(module_nodes[i], text, modules[i].table);
    if (records.empty()) continue;
    if (!lines) lines = build_line_starts(text);
    append_lsp_diagnostics(std::move(records), text, *lines, diagnostics);
  }
  return diagnostics;
}

std::vector<lsp::Diagnostic> compute_semantic_diagnostics(const TSTree* tree, std::string_view text,
                                                          const std::vector<ModuleSymbols>& modules) {
  if (modules.size() >= 2) return compute_module_diagnostics(tree, text, modules);
  if (modules.size() == 1) return compute_diagnostics(tree, text, modules.front());
  return {};
}

}  // namespace quarnel
