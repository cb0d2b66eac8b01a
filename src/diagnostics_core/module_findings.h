#pragma once

// The published order of a module's findings, the same whether each unit
// was checked now or its findings were kept from an earlier version of the
// document: the families in the order of Family (unit_checks.h), and within
// a family what the walk finds before the units, the units in document
// order (a module-wide check's findings of a unit before the unit's own),
// then what it finds after them. Memory limits, table limits and duplicate
// locals take the units in the order of their entries' indices.

#include <span>
#include <vector>

#include "diagnostics_core/diagnostic.h"
#include "diagnostics_core/module_signature.h"
#include "diagnostics_core/unit_checks.h"
#include "utils/origin.h"

namespace quarnel {

struct ModuleFindingsView {
  std::span<const Origin> origins;                 // where each unit starts
  std::span<const UnitFindings* const> units;      // each unit's findings (null: none)
  std::span<const UnitEntries> entries;            // each unit's entries
  std::span<const ModuleWideFindings> module_wide;  // relative to their units
  const UnitFindings* before = nullptr;            // positions as they are
  const UnitFindings* after = nullptr;
  std::span<const Family> left_out = {};           // families not published
};

// Appends the module's findings, in document positions, to `out`.
void append_module_findings(const ModuleFindingsView& view, std::vector<DiagnosticRecord>& out);

}  // namespace quarnel
