/*
 * Chooses how a document's semantic checks run from its module tables. A single table of a
 * document that is not a script is checked from the root. Otherwise, each module node is checked
 * alone against the table at the same position, and the findings are joined in module order. A
 * null tree gives no findings.
 */
#include "diagnostics_core/diagnostics.h"

#include <algorithm>
#include <iterator>

#include "parser/script_modules.h"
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
  const std::vector<TSNode> module_nodes = document_module_nodes(ts_tree_root_node(tree), text);
  // Pairs only up to the shorter list: three tables and two module nodes check two modules.
  std::size_t count = std::min(modules.size(), module_nodes.size());
  for (std::size_t i = 0; i < count; ++i) {
    if (!publishes_findings(modules[i])) continue;
    std::vector<DiagnosticRecord> records = collect_diagnostics(module_nodes[i], text, modules[i].table);
    // Moves the records instead of copying their message strings.
    diagnostics.insert(diagnostics.end(), std::make_move_iterator(records.begin()),
                       std::make_move_iterator(records.end()));
  }
  return diagnostics;
}

std::vector<DiagnosticRecord> compute_semantic_diagnostics(const TSTree* tree, std::string_view text,
                                                           const std::vector<ModuleSymbols>& modules) {
  // A script's modules are checked each from its own node, never from the
  // root, which holds the script's commands too.
  if (modules.size() >= 2 || (modules.size() == 1 && modules.front().script))
    return compute_module_diagnostics(tree, text, modules);
  // With no tables at all, the result is empty.
  if (modules.size() == 1) return compute_diagnostics(tree, text, modules.front());
  return {};
}

}  // namespace quarnel
