/*
 * Runs every check of one module in a fixed order. module_layout finds the node holding the units
 * and their ancestors. The units' declarations yield per-unit entries and the signature.
 * check_outside_units runs the tree walk once and splits its findings where the walk first enters
 * a unit. counts_before and unit_input prepare each unit's separate check. append_module_findings
 * merges everything with the module-wide declaration checks, leaving out the requested families.
 */
#include "diagnostics_core/module_analysis.h"

#include <algorithm>
#include <array>
#include <memory>

#include "diagnostics_core/module_checks_steps.h"
#include "diagnostics_core/module_findings.h"
#include "utils/node.h"

namespace quarnel {

namespace {

// The node that holds a module's fields: the node itself when it is a
// "module" node, else its first "module" child, else the node itself when
// it holds a "module_field" child.
std::optional<TSNode> field_holder(TSNode node) {
  if (node_kind(node) == "module") return node;
  if (std::optional<TSNode> module = find_child_by_kind(node, "module")) return module;
  if (find_child_by_kind(node, "module_field")) return node;
  return std::nullopt;
}

// The family of each list in check_outside_units, in the same order as its lists array. The two
// must stay aligned or findings are filed under the wrong family.
constexpr std::array<Family, 6> WALK_LISTS = {Family::Walk,       Family::RefFuncs,           Family::TypeUses,
                                              Family::BlockTypes, Family::MemoryInstructions, Family::IndirectCalls};

}  // namespace

ModuleLayout module_layout(TSNode walk_start) {
  ModuleLayout layout;
  layout.walk_start = walk_start;
  layout.container = field_holder(walk_start);
  // Without a container, units and ancestors stay empty, so analyse checks no units.
  if (!layout.container) return layout;
  layout.units.reserve(ts_node_child_count(*layout.container));
  for_each_child(*layout.container, [&](TSNode child) { layout.units.push_back(child); });
  // Collected from the container upward, then reversed so the root comes first and the container
  // is appended last.
  for (TSNode p = ts_node_parent(*layout.container); !ts_node_is_null(p); p = ts_node_parent(p))
    layout.ancestors.push_back(p);
  std::reverse(layout.ancestors.begin(), layout.ancestors.end());
  layout.ancestors.push_back(*layout.container);
  return layout;
}

OutsideFindings check_outside_units(const ModuleLayout& layout, std::string_view text,
                                    const ModuleSignature& signature) {
  OutsideFindings outside;
  std::vector<DiagnosticRecord> walk;
  // With no units to split at, the whole plain walk is reported before, under the Walk family.
  if (!layout.container) {
    walk_tree(layout.walk_start, text, signature.table, signature.atomics_note, signature.memory64_checks, walk);
    if (!walk.empty()) outside.before.push_back(FamilyFindings{Family::Walk, std::move(walk)});
    return outside;
  }
  // The empty function list means visit never matches a function node here, so function_checks is
  // never added during this walk.
  ModuleBodyChecks bodies(text, signature.table, signature.declared, signature.type_bound, {});
  const SubtreeVisitor visitor{*layout.container, ModuleBodyChecks::START,
                               [&bodies](TSNode node, std::string_view kind, unsigned& checks) {
                                 return bodies.visit(node, kind, checks);
                               }};
  std::array<std::vector<DiagnosticRecord>*, WALK_LISTS.size()> lists = {
      &walk, &bodies.refs, &bodies.type_uses, &bodies.blocks, &bodies.memory, &bodies.indirect};
  // Where the lists stood when the walk met the first unit.
  std::optional<std::array<std::size_t, WALK_LISTS.size()>> marks;
  auto sizes = [&] {
    std::array<std::size_t, WALK_LISTS.size()> at{};
    for (std::size_t j = 0; j < lists.size(); ++j) at[j] = lists[j]->size();
    return at;
  };
  const UnitObserver observer{*layout.container,
                              [&](TSNode unit, const UnitLevel& level) {
                                // Only the first non-null unit the walk enters records the marks
                                // and the entry level; later units change nothing.
                                if (ts_node_is_null(unit) || marks) return;
                                marks = sizes();
                                outside.level = level;
                              },
                              true};
  walk_tree(layout.walk_start, text, signature.table, signature.atomics_note, signature.memory64_checks, walk,
            &visitor, &observer);
  // If the walk never entered a unit, every finding counts as before.
  if (!marks) marks = sizes();
  for (std::size_t j = 0; j < lists.size(); ++j) {
    std::vector<DiagnosticRecord>& list = *lists[j];
    // Example: a list of 3 records marked at 1 gives 1 record before and 2 after. An empty side is
    // not pushed.
    const auto split = list.begin() + static_cast<std::ptrdiff_t>((*marks)[j]);
    if (split != list.begin())
      outside.before.push_back(FamilyFindings{WALK_LISTS[j], std::vector<DiagnosticRecord>(list.begin(), split)});
    if (split != list.end())
      outside.after.push_back(FamilyFindings{WALK_LISTS[j], std::vector<DiagnosticRecord>(split, list.end())});
  }
  return outside;
}

std::vector<UnitCounts> counts_before(std::span<const UnitDeclarations* const> declarations) {
  // Exclusive running sums: for units declaring 2, 0 and 3 globals the result is 0, 2, 2. A null
  // entry adds nothing but still receives the running count.
  std::vector<UnitCounts> counts(declarations.size());
  UnitCounts next;
  for (std::size_t i = 0; i < declarations.size(); ++i) {
    counts[i] = next;
    if (!declarations[i]) continue;
    next.globals += declarations[i]->globals;
    next.tables += declarations[i]->tables;
    next.types += declarations[i]->types;
  }
  return counts;
}

UnitInput unit_input(const ModuleLayout& layout, std::size_t i, std::string_view text, const UnitLevel& level,
                     const SymbolTable& table, const UnitEntries& entries, const UnitCounts& counts) {
  UnitInput input;
  input.node = layout.units[i];
  input.ancestors = layout.ancestors;
  input.text = text;
  input.level = level;
  std::span<const FunctionEntry> functions = entries_of(table.functions, entries, Space::Functions);
  // Only the first of the unit's functions is passed; with none, function keeps UnitInput's
  // default.
  if (!functions.empty()) input.function = &functions.front();
  input.memories = entries_of(table.memories, entries, Space::Memories);
  input.tables = entries_of(table.tables, entries, Space::Tables);
  input.types = entries_of(table.types, entries, Space::Types);
  input.globals_before = counts.globals;
  input.tables_before = counts.tables;
  input.types_before = counts.types;
  return input;
}

namespace {

std::vector<DiagnosticRecord> analyse(TSNode walk_start, std::string_view text, const SymbolTable& table,
                                      std::span<const Family> left_out) {
  const ModuleLayout layout = module_layout(walk_start);
  const std::size_t n = layout.units.size();
  std::vector<UnitDeclarations> declarations;
  declarations.reserve(n);
  for (TSNode unit : layout.units) declarations.push_back(read_unit_declarations(unit, text));
  std::vector<const UnitDeclarations*> declared(n);
  // These pointers stay valid because declarations is fully built before they are taken and never
  // grows afterwards.
  for (std::size_t i = 0; i < n; ++i) declared[i] = &declarations[i];
  const std::vector<UnitEntries> entries = unit_entries(declared);
  const ModuleSignature signature = make_signature(table, declared, entries);
  // Must follow make_signature, since it reads the signature. The level it records is handed to
  // every unit's input.
  const OutsideFindings outside = check_outside_units(layout, text, signature);
  const std::vector<UnitCounts> counts = counts_before(declared);

  std::vector<UnitFindings> findings(n);
  std::vector<const UnitFindings*> views(n);
  std::vector<Origin> origins(n);
  for (std::size_t i = 0; i < n; ++i) {
    findings[i] = check_unit(unit_input(layout, i, text, outside.level, table, entries[i], counts[i]), signature);
    // Each view points into findings, which is sized once to n and never resized, so the pointers
    // hold through the merge.
    views[i] = &findings[i];
    origins[i] = origin_of(layout.units[i]);
  }
  const std::vector<ModuleWideFindings> module_wide = check_declarations(declared);
  std::vector<DiagnosticRecord> out;
  append_module_findings(
      ModuleFindingsView{origins, views, entries, module_wide, &outside.before, &outside.after, left_out}, out);
  return out;
}

}  // namespace

std::vector<DiagnosticRecord> analyse_module(TSNode walk_start, std::string_view text, const SymbolTable& table) {
  // No family is left out, giving the full published list.
  return analyse(walk_start, text, table, {});
}

void check_module(TSNode node, std::string_view text, const SymbolTable& table, std::vector<DiagnosticRecord>& out) {
  // The walk and subtype families are excluded. The rest is appended after whatever out already
  // holds.
  static constexpr std::array<Family, 2> LEFT_OUT = {Family::Walk, Family::Subtypes};
  std::vector<DiagnosticRecord> found = analyse(node, text, table, LEFT_OUT);
  out.insert(out.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
}

}  // namespace quarnel
