#include "diagnostics_core/collect_diagnostics.h"

#include <algorithm>

#include "diagnostics_core/module_checks.h"
#include "diagnostics_core/module_checks_steps.h"
#include "diagnostics_core/subtype.h"
#include "diagnostics_core/tree_walk.h"

namespace quarnel {

std::vector<DiagnosticRecord> collect_diagnostics(TSNode node, std::string_view text, const SymbolTable& table) {
  const auto& memories = table.memories;
  const bool atomics_note =
      !memories.empty() && std::none_of(memories.begin(), memories.end(), [](const MemoryEntry& m) { return m.shared; });
  const bool memory64_checks =
      std::any_of(memories.begin(), memories.end(), [](const MemoryEntry& m) { return m.memory64; });

  std::vector<DiagnosticRecord> out;
  // The module checks that look at every instruction ride on the tree walk.
  std::unique_ptr<ModuleCheckRun> module = begin_module_checks(node, text, table);
  std::optional<SubtreeVisitor> module_visitor = module_checks_visitor(*module);
  walk_tree(node, text, table, atomics_note, memory64_checks, out, module_visitor ? &*module_visitor : nullptr);
  check_subtypes(table, out);
  finish_module_checks(*module, out);
  return out;
}

}  // namespace quarnel
