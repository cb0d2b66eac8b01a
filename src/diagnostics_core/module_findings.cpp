/*
 * Gathers the findings of the module checks from before the units, from each unit, from the
 * module-wide checks and from after the units. It orders them by family, then by the unit's place
 * in that family, with module-wide findings ahead of a unit's own. Families in `left_out` are
 * dropped. Each record is copied, its range made absolute against its unit's origin, and it is
 * appended to `out`.
 */
#include "diagnostics_core/module_findings.h"

#include <algorithm>
#include <cstdint>

namespace quarnel {

namespace {

struct Placed {
  Family family;
  // Example: a unit whose unit_key is 2 gets key 3, so it sorts after key 0 (before the units) and
  // before UINT64_MAX (after them).
  std::uint64_t key;   // 0 before the units, 1 + the unit's key, UINT64_MAX after them
  std::uint8_t sub;    // a module-wide check's findings before the unit's own
  const Origin* origin;
  const std::vector<DiagnosticRecord>* records;
};

// The unit's place within a family: its first entry of the space that
// family goes by, else its place in the document.
std::uint64_t unit_key(Family family, std::size_t unit, std::span<const UnitEntries> entries) {
  // `first` holds one entry per Space, indexed by the enum's value.
  auto first = [&](Space space) { return entries[unit].first[static_cast<std::size_t>(space)]; };
  // Only the limit and duplicate-local families are ordered by their first entry in a space; every
  // other family keeps the unit's position in the document.
  switch (family) {
    case Family::MemoryLimits:
      return first(Space::Memories);
    case Family::TableLimits:
      return first(Space::Tables);
    case Family::DuplicateLocals:
      return first(Space::Functions);
    default:
      return unit;
  }
}

}  // namespace

void append_module_findings(const ModuleFindingsView& view, std::vector<DiagnosticRecord>& out) {
  // Default origin for findings outside any unit; their ranges are passed to to_absolute with it.
  static const Origin DOCUMENT{};
  std::vector<Placed> placed;
  auto place_all = [&](const UnitFindings* findings, std::uint64_t key, const Origin* origin) {
    if (!findings) return;
    for (const FamilyFindings& f : *findings) placed.push_back({f.family, key, 1, origin, &f.records});
  };
  place_all(view.before, 0, &DOCUMENT);
  for (std::size_t i = 0; i < view.units.size(); ++i) {
    if (!view.units[i]) continue;
    for (const FamilyFindings& f : *view.units[i])
      placed.push_back({f.family, 1 + unit_key(f.family, i, view.entries), 1, &view.origins[i], &f.records});
  }
  for (const ModuleWideFindings& m : view.module_wide) {
    placed.push_back({m.findings.family, 1 + unit_key(m.findings.family, m.unit, view.entries), 0,
                      &view.origins[m.unit], &m.findings.records});
  }
  place_all(view.after, UINT64_MAX, &DOCUMENT);
  // stable_sort keeps insertion order among equal (family, key, sub) triples, so findings from one
  // source keep their order.
  std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
    if (a.family != b.family) return a.family < b.family;
    if (a.key != b.key) return a.key < b.key;
    return a.sub < b.sub;
  });
  for (const Placed& p : placed) {
    if (std::find(view.left_out.begin(), view.left_out.end(), p.family) != view.left_out.end()) continue;
    // The record is taken by value so its range can be made absolute without changing the stored
    // findings.
    for (DiagnosticRecord record : *p.records) {
      to_absolute(record.range, *p.origin);
      out.push_back(std::move(record));
    }
  }
}

}  // namespace quarnel
