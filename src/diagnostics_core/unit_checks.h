#pragma once

// The checks of one unit of a module (a child of the node that holds its
// fields), which read the unit and the module's signature and nothing
// else, and the module-wide checks, which read the units' declarations.
// Every finding belongs to a family: the tree walk's, or one of the module
// checks'. The module's list is each family in turn, in the order below,
// and within a family the units in document order (module_findings.h).

#include <tree_sitter/api.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "diagnostics_core/diagnostic.h"
#include "diagnostics_core/function_checks.h"
#include "diagnostics_core/module_signature.h"
#include "diagnostics_core/tree_walk.h"
#include "parser/symbol_table.h"

namespace quarnel {

enum class Family : std::uint8_t {
  Walk,  // the tree walk: references, instructions, the type checker, ...
  Subtypes,
  MemoryLimits,    // by memory index
  TableLimits,     // by table index
  DuplicateLocals,  // by function index
  MultipleStarts,  // module-wide
  StartFunction,
  ExportNames,  // module-wide
  ImportOrder,  // module-wide
  Identifiers,  // module-wide, then each unit's struct fields and tag results
  InlineFunctionTypes,
  ConstantExpressions,
  InitialiserTypes,
  GlobalInitialisers,
  DataTargets,
  ElemTargets,
  ElemTypes,
  RefFuncs,
  TypeUses,
  TypeDefinitions,
  BlockTypes,
  NonNullableTables,
  MemoryInstructions,
  IndirectCalls,
  InlineTableElems,
};

// A family's findings of one unit, positions relative to the unit's start.
struct FamilyFindings {
  Family family = Family::Walk;
  std::vector<DiagnosticRecord> records;
  friend bool operator==(const FamilyFindings&, const FamilyFindings&) = default;
};
using UnitFindings = std::vector<FamilyFindings>;

// One unit as its checks see it: its node, the entries it declares (in the
// module's table, positions and body facts included: they are the unit's
// own) and what the checks count by position among the fields before it.
struct UnitInput {
  TSNode node{};
  std::span<const TSNode> ancestors;  // root first, the node that holds the units last
  std::string_view text;
  UnitLevel level;  // how the module's walk enters its units
  const FunctionEntry* function = nullptr;
  std::span<const MemoryEntry> memories;
  std::span<const TableEntry> tables;
  std::span<const TypeEntry> types;
  std::uint64_t globals_before = 0;
  std::uint64_t tables_before = 0;
  std::uint64_t types_before = 0;
};

// Every check of one unit: the tree walk below it, with the body checks,
// and the module checks of its fields.
UnitFindings check_unit(const UnitInput& unit, const ModuleSignature& signature);

// The same with the walk's and the body checks' state kept at checkpoints
// along a function's body (function_checks.h), so that the unit can be
// checked again from them after an edit of its own text.
struct CheckedUnit {
  UnitFindings findings;
  // Null when the unit keeps no checkpoint (no function, or a short body).
  std::shared_ptr<const FunctionChecks> checks;
};

// The unit's previous checks, when only its text changed since (what it
// reads of the signature and of its place is the same): the edit counted
// from the unit's start (unit_relative_edit) and where the new tree differs
// from the old one (changed_body_items).
struct UnitEdit {
  const FunctionChecks* previous = nullptr;
  TSInputEdit edit{};
  std::span<const TSRange> changed;
};

CheckedUnit check_unit_kept(const UnitInput& unit, const ModuleSignature& signature, const UnitEdit* edit = nullptr);

// The module-wide checks: multiple start fields, repeated export names,
// imports after definitions, repeated identifiers. Findings by unit.
struct ModuleWideFindings {
  std::size_t unit = 0;
  FamilyFindings findings;
};
std::vector<ModuleWideFindings> check_declarations(std::span<const UnitDeclarations* const> units);

}  // namespace quarnel
