// The module checks across fields, read from the units' declarations alone:
// a second start field, an export name used twice, an import after a
// definition, a "$" identifier defined twice in one space.

#include <fmt/format.h>

#include <string>
#include <unordered_map>

#include "diagnostics_core/module_checks.h"
#include "diagnostics_core/module_checks_steps.h"
#include "diagnostics_core/unit_checks.h"

namespace quarnel {

namespace {

// Consecutive records of one unit and family share one entry; a change of either starts a new one,
// so a unit can appear in several entries.
struct Collector {
  std::vector<ModuleWideFindings>& out;

  void add(std::size_t unit, Family family, DiagnosticRecord record) {
    if (out.empty() || out.back().unit != unit || out.back().findings.family != family)
      out.push_back(ModuleWideFindings{unit, FamilyFindings{family, {}}});
    out.back().findings.records.push_back(std::move(record));
  }
};

}  // namespace

// Four passes, one per family, each over the units in order, so entries come grouped by pass. Only
// a repeat is reported: three start fields give two findings.
std::vector<ModuleWideFindings> check_declarations(std::span<const UnitDeclarations* const> units) {
  std::vector<ModuleWideFindings> found;
  Collector collect{found};

  bool start_seen = false;
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (!units[i]) continue;
    for (const UnitDeclarations::Field& field : units[i]->fields) {
      if (!field.start) continue;
      if (start_seen) collect.add(i, Family::MultipleStarts, new_diagnostic("Multiple start sections", field.range));
      start_seen = true;
    }
  }

  TextSet export_names;
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (!units[i]) continue;
    for (const UnitDeclarations::Export& e : units[i]->exports) {
      if (export_names.insert(e.name).second) continue;
      collect.add(i, Family::ExportNames, module_finding(fmt::format("Duplicate export name \"{}\"", e.name), e.range));
    }
  }

  static constexpr std::string_view IMPORT_ORDER = "Imports must occur before all non-import definitions";
  bool defined = false;
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (!units[i]) continue;
    for (const UnitDeclarations::Field& field : units[i]->fields) {
      using Order = UnitDeclarations::Order;
      // An import, plain or inline, counts against order only after a plain definition; imported
      // definitions never set `defined`.
      if (field.order == Order::Import || field.order == Order::ImportedDefinition) {
        if (defined) collect.add(i, Family::ImportOrder, new_diagnostic(IMPORT_ORDER, field.range));
      } else if (field.order == Order::Definition) {
        defined = true;
      }
    }
  }

  // One set of first definitions per space.
  std::unordered_map<std::string_view, TextSet> identifiers;
  // Keys are compared per space, so one name may be defined once in each space without a finding.
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (!units[i]) continue;
    for (const UnitDeclarations::Identifier& id : units[i]->identifiers) {
      if (identifiers[id.space].insert(id.key).second) continue;
      collect.add(i, Family::Identifiers,
                  module_finding(fmt::format("Duplicate {} identifier {}", id.space, id.written), id.range));
    }
  }
  return found;
}

}  // namespace quarnel
