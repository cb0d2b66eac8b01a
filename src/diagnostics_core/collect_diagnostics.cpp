#include "diagnostics_core/collect_diagnostics.h"

#include <algorithm>

#include "diagnostics_core/module_checks.h"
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
  walk_tree(node, text, table, atomics_note, memory64_checks, out);
  check_subtypes(table, out);
  check_module(node, text, table, out);
  return out;
}

}  // namespace quarnel
