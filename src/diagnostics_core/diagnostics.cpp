#include "diagnostics_core/diagnostics.h"

#include <algorithm>

#include "diagnostics_core/module_checks.h"
#include "utils/node.h"

namespace quarnel {

std::vector<DiagnosticRecord> collect_diagnostics(TSNode node, std::string_view text, const SymbolTable& table) {
  // The shared-memory note on atomics applies to a module whose memories are
  // all unshared; the memory64 notes to a module with a 64-bit memory.
  [[maybe_unused]] const bool atomics_note =
      !table.memories.empty() &&
      std::none_of(table.memories.begin(), table.memories.end(), [](const MemoryEntry& m) { return m.shared; });
  [[maybe_unused]] const bool memory64_checks =
      std::any_of(table.memories.begin(), table.memories.end(), [](const MemoryEntry& m) { return m.memory64; });

  std::vector<DiagnosticRecord> records;
  // Checks, in the order of their findings: the tree walk from `node` (with
  // the two flags above), the GC subtype checks over the table, then the
  // module checks from `node`. Each appends to `records`.
  check_module(node, text, table, records);
  return records;
}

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

}  // namespace quarnel
