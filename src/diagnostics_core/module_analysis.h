#pragma once

// Every semantic check of one module, unit by unit: the units' declarations
// make the module's signature with its symbol table; each unit is checked
// against the signature alone (unit_checks.h), the module-wide checks read
// the declarations, and what the tree walk meets outside the units is
// checked apart. A change of the document can keep any of these pieces
// where what they read is the same (analysis/), and the published list
// (module_findings.h) is the same either way.

#include <tree_sitter/api.h>

#include <optional>
#include <string_view>
#include <vector>

#include "diagnostics_core/diagnostic.h"
#include "diagnostics_core/module_signature.h"
#include "diagnostics_core/unit_checks.h"
#include "parser/symbol_table.h"

namespace quarnel {

// Where a module's checks start and its units lie.
struct ModuleLayout {
  // Where the walk of what lies outside the units starts: the root for a
  // document with one module, or the module's node.
  TSNode walk_start{};
  // The node whose children are the units: a "module" node, or the root
  // when the fields stand at the top; none when there are no fields.
  std::optional<TSNode> container;
  std::vector<TSNode> units;
  std::vector<TSNode> ancestors;  // the units' ancestors: root first, the container last
};
ModuleLayout module_layout(TSNode walk_start);

// What the walk finds outside the units (positions as they are), and how it
// enters the units.
struct OutsideFindings {
  UnitFindings before;
  UnitFindings after;
  UnitLevel level;
};
OutsideFindings check_outside_units(const ModuleLayout& layout, std::string_view text,
                                    const ModuleSignature& signature);

// What the checks of each unit count by position: the globals, tables and
// types that the units before it declare.
struct UnitCounts {
  std::uint64_t globals = 0;
  std::uint64_t tables = 0;
  std::uint64_t types = 0;
  friend bool operator==(const UnitCounts&, const UnitCounts&) = default;
};
std::vector<UnitCounts> counts_before(std::span<const UnitDeclarations* const> declarations);

// The input of unit i's checks: its entries in `table` (the module's own
// table, positions included) and what it counts by position.
UnitInput unit_input(const ModuleLayout& layout, std::size_t i, std::string_view text, const UnitLevel& level,
                     const SymbolTable& table, const UnitEntries& entries, const UnitCounts& counts);

// Every finding of the module below `walk_start` (the root or a "module"
// node) against its table, in the published order.
std::vector<DiagnosticRecord> analyse_module(TSNode walk_start, std::string_view text, const SymbolTable& table);

// The module checks only: every family but the walk and the subtypes.
void check_module(TSNode node, std::string_view text, const SymbolTable& table, std::vector<DiagnosticRecord>& out);

}  // namespace quarnel
