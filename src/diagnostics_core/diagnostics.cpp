#include "diagnostics_core/diagnostics.h"

#include <algorithm>
#include <iterator>

#include "utils/node.h"

namespace quarnel {

std::vector<DiagnosticRecord> compute_diagnostics(const TSTree* tree, std::string_view text,
                                                  const ModuleSymbols& module) {
  if (!tree) return {};
  return collect_diagnostics(ts_tree_root_node(tree), text, module.table);
}

std::vector<DiagnosticRecord> compute_module_diagnostics(const TSTree* tree, std::string_view text,
                                                         const std::vector<ModuleSymbols>& modules) {
  std::vector<DiagnosticRecord> diagnostics;
  if (!tree) return diagnostics;
  std::vector<TSNode> module_nodes;
  for_each_child(ts_tree_root_node(tree), [&](TSNode child) {
    if (node_kind(child) == "module") module_nodes.push_back(child);
  });
  std::size_t count = std::min(modules.size(), module_nodes.size());
  for (std::size_t i = 0; i < count; ++i) {
    std::vector<DiagnosticRecord> records = collect_diagnostics(module_nodes[i], text, modules[i].table);
    diagnostics.insert(diagnostics.end(), std::make_move_iterator(records.begin()),
                       std::make_move_iterator(records.end()));
  }
  return diagnostics;
}

std::vector<DiagnosticRecord> compute_semantic_diagnostics(const TSTree* tree, std::string_view text,
                                                           const std::vector<ModuleSymbols>& modules) {
  if (modules.size() >= 2) return compute_module_diagnostics(tree, text, modules);
  if (modules.size() == 1) return compute_diagnostics(tree, text, modules.front());
  return {};
}

}  // namespace quarnel
