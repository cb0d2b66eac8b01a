#pragma once

// The semantic findings of one module kept per unit, a child of the node
// that holds the module's fields, so that a change inside one unit re-checks
// that unit only and reuses the others' findings where they moved. A unit's
// findings are those the tree walk and the body checks make while they are
// below it; they are kept relative to the unit's start. Everything else
// (what the walk finds outside the units, the subtype and module steps) is
// module-wide and kept as found.

#include <tree_sitter/api.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "diagnostics_core/diagnostic.h"
#include "diagnostics_core/function_checks.h"
#include "diagnostics_core/module_checks_steps.h"
#include "diagnostics_core/tree_walk.h"
#include "parser/symbol_table.h"

namespace quarnel {

struct ModuleUnit {
  std::uint32_t start_byte = 0;
  std::uint32_t end_byte = 0;
  TSPoint start{};
  TSPoint end{};
  // The unit's node: its subtree (TSNode::id, equal for the same subtree in
  // an edited tree), its symbol and its number of descendants.
  const void* id = nullptr;
  TSSymbol symbol = 0;
  std::uint32_t descendants = 0;
  // Rows counted from the unit's row, columns from its column on that row;
  // null when the unit has no finding.
  std::shared_ptr<const FindingLists> findings;
  // The unit's checks with the checkpoints of its function's body, when it
  // was checked alone and kept some (`findings` points into them).
  std::shared_ptr<const FunctionChecks> checks;
};

struct ModuleFindings {
  std::vector<ModuleUnit> units;  // in document order
  // What the walk and the body checks find outside the units: before the
  // first one (the nodes that hold them) and after the last.
  FindingLists before;
  FindingLists after;
  // The subtype checks' findings lead `steps.head`.
  ModuleStepFindings steps;
  // What the walk of one unit needs of the module.
  UnitLevel level;
  IndexSet declared;
  std::uint64_t bound = 0;
  bool atomics_note = false;
  bool memory64_checks = false;
  // Whether a unit can be re-checked alone: the walk entered every unit
  // alike, every function met its body checks, and every unit's findings lie
  // inside it.
  bool per_unit = false;
};

// Every semantic check of the module below `node` (the root or a "module"
// node), kept per unit.
ModuleFindings check_module_units(TSNode node, std::string_view text, const SymbolTable& table);

// The module's findings in check order, as collect_diagnostics gives them.
std::vector<DiagnosticRecord> module_findings_records(const ModuleFindings& module);

// An edit inside one unit: the edit (its start and old end in the old text,
// its new end in the new one) and where the new tree differs from the old
// (recheck_function_field).
struct UnitEdit {
  TSInputEdit edit{};
  std::span<const TSRange> changed;
};

// What the walk of one unit reads of the module besides `table`.
FieldContext unit_context(const ModuleFindings& module, const SymbolTable& table);

// Re-checks unit `i` (of a module with per_unit), now `unit` of the text's
// tree, against the text's table, in which nothing the unit reads differs
// from the table the other units were checked with. With `edit`, the unit
// is the old one edited, and a function's body is checked again from the
// unit's checkpoints. False when a finding lies outside the unit, which the
// unit can then no longer carry.
bool recheck_unit(ModuleFindings& module, std::size_t i, TSNode unit, std::string_view text, const SymbolTable& table,
                  const UnitEdit* edit = nullptr);

}  // namespace quarnel
