/*
 * Runs every semantic check of a module once while marking where each unit's findings begin, so
 * they can be kept per unit, relative to its start, and later rebuilt or replaced one unit at a
 * time. check_module_units drives the tree walk with an observer that snapshots the length of
 * every finding list on entering each unit. It then slices the lists between snapshots into
 * before, per-unit and after parts. module_findings_records joins them again with absolute
 * positions, and recheck_unit replaces one unit's findings and reports whether they still lie
 * inside it.
 */
#include "diagnostics_core/module_units.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "diagnostics_core/module_checks.h"
#include "diagnostics_core/subtype.h"
#include "utils/node.h"
#include "utils/text_edit.h"

namespace quarnel {

namespace {

// Both bounds are inclusive: a range equal to the unit's span is inside.
bool inside(const Range& r, TSPoint start, TSPoint end) {
  const TSPoint from{r.start_line, r.start_character};
  const TSPoint to{r.end_line, r.end_character};
  return !point_before(from, start) && !point_before(end, to);
}

// Called on the first check and on each re-check, so a unit that moved gets its new positions and
// node identity.
void describe_unit(TSNode node, ModuleUnit& unit) {
  unit.start_byte = ts_node_start_byte(node);
  unit.end_byte = ts_node_end_byte(node);
  unit.start = ts_node_start_point(node);
  unit.end = ts_node_end_point(node);
  unit.id = node.id;
  unit.symbol = ts_node_symbol(node);
  unit.descendants = ts_node_descendant_count(node);
}

// Stores the unit's lists relative to its start; false when a finding lies
// outside the unit.
bool keep_findings(TSNode node, FindingLists lists, ModuleUnit& unit) {
  // `findings` is reset first so that a unit whose lists are all empty ends with null. Records are
  // still converted and kept when some lie outside, and only the result reports it.
  describe_unit(node, unit);
  unit.findings.reset();
  bool all_inside = true;
  bool any = false;
  for (std::vector<DiagnosticRecord>& list : lists) {
    for (DiagnosticRecord& record : list) {
      all_inside = all_inside && inside(record.range, unit.start, unit.end);
      // Only a unit that moves needs its findings inside it.
      to_unit_relative(record.range, unit.start);
    }
    any = any || !list.empty();
  }
  if (any) unit.findings = std::make_shared<const FindingLists>(std::move(lists));
  return all_inside;
}

// Moves elements [begin, end) onto the end of `to`; the source keeps its length, holding
// moved-from records.
template <typename Source>
void move_slice(Source& from, std::size_t begin, std::size_t end, std::vector<DiagnosticRecord>& to) {
  to.insert(to.end(), std::make_move_iterator(from.begin() + static_cast<std::ptrdiff_t>(begin)),
            std::make_move_iterator(from.begin() + static_cast<std::ptrdiff_t>(end)));
}

}  // namespace

ModuleFindings check_module_units(TSNode node, std::string_view text, const SymbolTable& table) {
  ModuleFindings module;
  const auto& memories = table.memories;
  module.atomics_note =
      !memories.empty() && std::none_of(memories.begin(), memories.end(), [](const MemoryEntry& m) { return m.shared; });
  module.memory64_checks =
      std::any_of(memories.begin(), memories.end(), [](const MemoryEntry& m) { return m.memory64; });

  // The module checks that look at every instruction ride on the tree walk.
  std::unique_ptr<ModuleCheckRun> run = begin_module_checks(node, text, table);
  std::optional<SubtreeVisitor> visitor = module_checks_visitor(*run);
  FindingLists found;
  // Index 0 is the walk's list and 1 on are the body lists; without body checks those stay 0.
  auto sizes = [&] {
    std::array<std::size_t, FINDING_LIST_COUNT> at{};
    at[0] = found[0].size();
    if (run->bodies)
      for (std::size_t j = 0; j < BODY_LIST_COUNT; ++j) at[1 + j] = run->bodies->list(BodyList(j)).size();
    return at;
  };
  // Where each unit's findings begin in every list, then where the last ends.
  std::vector<std::array<std::size_t, FINDING_LIST_COUNT>> marks;
  std::vector<TSNode> units;
  bool alike = true;
  bool ended = false;
  // The observer pushes a mark before each unit and one at the null node that ends the walk, so a
  // completed walk leaves units.size() + 1 marks.
  std::optional<UnitObserver> observer;
  if (run->fields) {
    observer = UnitObserver{run->fields->module, [&](TSNode unit, const UnitLevel& level) {
                              marks.push_back(sizes());
                              if (ts_node_is_null(unit)) {
                                ended = true;
                                return;
                              }
                              // Each unit's level is compared with the one before it; the first
                              // unit only sets module.level.
                              if (!units.empty())
                                alike = alike && level.checked == module.level.checked &&
                                        level.also == module.level.also && level.state == module.level.state;
                              module.level = level;
                              units.push_back(unit);
                            }};
  }
  walk_tree(node, text, table, module.atomics_note, module.memory64_checks, found[0], visitor ? &*visitor : nullptr,
            observer ? &*observer : nullptr);
  if (run->bodies)
    for (std::size_t j = 0; j < BODY_LIST_COUNT; ++j) found[1 + j] = std::move(run->bodies->list(BodyList(j)));
  if (!ended) marks.push_back(sizes());

  bool all_inside = true;
  module.units.resize(units.size());
  // With a walk list of 5 records and marks 1, 3 and 4 for two units, before gets record 0, unit 0
  // records 1 and 2, unit 1 record 3 and after record 4.
  for (std::size_t j = 0; j < FINDING_LIST_COUNT; ++j) {
    move_slice(found[j], 0, marks.front()[j], module.before[j]);
    move_slice(found[j], marks.back()[j], found[j].size(), module.after[j]);
  }
  for (std::size_t i = 0; i < units.size(); ++i) {
    FindingLists lists;
    for (std::size_t j = 0; j < FINDING_LIST_COUNT; ++j) move_slice(found[j], marks[i][j], marks[i + 1][j], lists[j]);
    // keep_findings comes first in the && so every unit is stored even after one fails.
    all_inside = keep_findings(units[i], std::move(lists), module.units[i]) && all_inside;
  }

  // The subtype findings go into steps.head before the module steps add theirs.
  check_subtypes(table, module.steps.head);
  module_step_findings(*run, module.steps);
  if (run->bodies) {
    module.declared = run->bodies->declared;
    module.bound = run->bodies->bound;
  }
  // Per-unit re-checks need body checks, a walk that reached its end, at least one unit, every
  // unit at the same checked level, all findings inside their units, and every function having met
  // its body checks.
  module.per_unit = run->bodies && ended && alike && !units.empty() && module.level.checked && all_inside &&
                    run->bodies->next_function == run->bodies->functions.size();
  return module;
}

// Each list gives before, then each unit's records with positions made absolute from the unit's
// current start, then after; list 0 leads, and the body lists follow in the order
// append_module_findings asks for them. Records are copied, so `module` is unchanged.
std::vector<DiagnosticRecord> module_findings_records(const ModuleFindings& module) {
  std::vector<DiagnosticRecord> out;
  auto append_list = [&](std::size_t j) {
    out.insert(out.end(), module.before[j].begin(), module.before[j].end());
    for (const ModuleUnit& unit : module.units) {
      if (!unit.findings) continue;
      for (DiagnosticRecord record : (*unit.findings)[j]) {
        to_unit_absolute(record.range, unit.start);
        out.push_back(std::move(record));
      }
    }
    out.insert(out.end(), module.after[j].begin(), module.after[j].end());
  };
  append_list(0);
  ModuleStepFindings steps = module.steps;
  append_module_findings(steps, [&](BodyList list) { append_list(1 + static_cast<std::size_t>(list)); }, out);
  return out;
}

FieldContext unit_context(const ModuleFindings& module, const SymbolTable& table) {
  return FieldContext{table, module.atomics_note, module.memory64_checks, module.level, module.declared, module.bound};
}

// Uses the kept checkpoints only with an edit; the edit is made relative with the kept start,
// which stays valid because the edit lies inside the unit. Each record is copied to test it in
// absolute positions, so the stored ones stay relative. `findings` aliases into `checks` and keeps
// it alive; `checks` itself is kept only when it holds checkpoints.
bool recheck_unit(ModuleFindings& module, std::size_t i, TSNode unit, std::string_view text, const SymbolTable& table,
                  const UnitEdit* edit) {
  ModuleUnit& kept = module.units[i];
  const FieldContext context = unit_context(module, table);
  // The edit lies inside the unit, which therefore starts where it started.
  auto checks = std::make_shared<FunctionChecks>(
      edit && kept.checks
          ? recheck_function_field(*kept.checks, unit_relative_edit(edit->edit, kept.start_byte, kept.start),
                                   edit->changed, unit, text, context)
          : check_function_field(unit, text, context));
  describe_unit(unit, kept);
  bool all_inside = true;
  bool any = false;
  for (const std::vector<DiagnosticRecord>& list : checks->findings) {
    for (DiagnosticRecord record : list) {
      to_unit_absolute(record.range, kept.start);
      all_inside = all_inside && inside(record.range, kept.start, kept.end);
    }
    any = any || !list.empty();
  }
  kept.findings = any ? std::shared_ptr<const FindingLists>(checks, &checks->findings) : nullptr;
  kept.checks = checks->checkpoints.empty() ? nullptr : std::move(checks);
  return all_inside;
}

}  // namespace quarnel
