/*
 * Checks whether an edit stays within one top-level unit of the document's single module, and
 * carries the previous analysis over it. unit_change compares the old and new trees unit by unit,
 * difference_edit turns the text difference into a tree-sitter edit, move_findings and
 * shift_records shift the module-wide findings and describe the untouched units anew, and
 * publish_carried stores the table, the findings and a reference index that reuses the previous
 * pieces. Any failed check gives false or none, and the caller then analyses the whole document.
 */
#include "native/server/carried_units.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "parser/fields.h"
#include "utils/node.h"

namespace quarnel {

std::optional<TSNode> only_module(TSNode root) {
  std::optional<TSNode> found;
  std::size_t count = 0;
  for_each_child(root, [&](TSNode child) {
    // Other top-level nodes are skipped; zero or several modules give none.
    if (node_kind(child) != "module") return;
    found = child;
    ++count;
  });
  if (count != 1) return std::nullopt;
  return found;
}

std::optional<TSNode> defined_function(TSNode unit) {
  if (node_kind(unit) != "module_field") return std::nullopt;
  std::optional<TSNode> field;
  std::size_t fields = 0;
  for_each_child(unit, [&](TSNode child) {
    // Unnamed tokens such as parentheses, and extras such as comments, are not counted, so a
    // function field next to a comment still qualifies.
    if (!ts_node_is_named(child) || ts_node_is_extra(child)) return;
    field = child;
    ++fields;
  });
  if (fields != 1 || node_kind(*field) != "module_field_func" || has_import_child(*field)) return std::nullopt;
  return field;
}

std::optional<FunctionShape> function_shape(TSNode function) {
  std::vector<TSNode> header;  // the tokens and nodes before the body, extras left out
  std::optional<TSNode> last;
  bool in_header = true;
  for_each_child(function, [&](TSNode child) {
    last = child;
    // Children from the instr_list on are the body; extras are kept out of the header so a
    // trailing comment does not move header_end.
    if (node_kind(child) == "instr_list") in_header = false;
    if (in_header && !ts_node_is_extra(child)) header.push_back(child);
  });
  // The last child must be the closing parenthesis; a function the parser could not close gives
  // none.
  if (!last || node_kind(*last) != ")") return std::nullopt;
  // Without a body the closing parenthesis ends the list.
  if (!header.empty() && ts_node_eq(header.back(), *last)) header.pop_back();
  if (header.empty()) return std::nullopt;
  FunctionShape shape;
  shape.header_end = ts_node_end_byte(header.back());
  shape.header_end_point = ts_node_end_point(header.back());
  shape.close_start = ts_node_start_byte(*last);
  shape.close_start_point = ts_node_start_point(*last);
  return shape;
}

bool shift_records(std::vector<DiagnosticRecord>& records, const TSInputEdit& edit, TSPoint low, TSPoint high) {
  auto movable = [&](std::uint32_t row, std::uint32_t column) {
    const TSPoint p{row, column};
    // A point at or before low, or at or after high, can be moved: with low (3,5) and high (7,0),
    // a record at (5,2) fails, and when low equals high no point fails.
    return !point_before(low, p) || !point_before(p, high);
  };
  for (DiagnosticRecord& record : records) {
    const Range& r = record.range;
    if (!movable(r.start_line, r.start_character) || !movable(r.end_line, r.end_character)) return false;
    // Records are shifted in place as they are checked, so after a false the list is partly moved.
    shift_range(record.range, edit);
  }
  return true;
}

bool same_unit(TSNode node, const ModuleUnit& unit, std::uint32_t delta) {
  // Both ends must sit where the old ones land after the shift; for a shrinking edit delta wraps,
  // and the unsigned sum wraps back to the smaller offset.
  if (ts_node_start_byte(node) != unit.start_byte + delta || ts_node_end_byte(node) != unit.end_byte + delta)
    return false;
  // A matching node id means the node was reused; otherwise a node of the same symbol with the
  // same count of descendants is taken as the same unit.
  return node.id == unit.id ||
         (ts_node_symbol(node) == unit.symbol && ts_node_descendant_count(node) == unit.descendants);
}

std::optional<UnitChange> unit_change(const DocumentState& previous, const DocumentState& state,
                                      std::string_view text) {
  // A recovered (patched) tree on either side, or any error in the new tree, is left to the full
  // analysis.
  if (!previous.analysed || !previous.unit_findings || !previous.tree || previous.tree.recovery() ||
      !previous.modules || previous.modules->size() != 1 || !state.tree || state.tree.recovery())
    return std::nullopt;
  const std::string_view old_text = *previous.text;
  const TSNode root = state.tree.root_node();
  if (ts_node_has_error(root)) return std::nullopt;
  const std::optional<TSNode> module = only_module(root);
  const std::optional<TSNode> old_module = only_module(previous.tree.root_node());
  if (!module || !old_module) return std::nullopt;
  const ModuleFindings& old = *previous.unit_findings;
  if (!old.per_unit || ts_node_child_count(*module) != old.units.size()) return std::nullopt;

  UnitChange change;
  change.module = *module;
  const TextDifference& difference = change.difference = text_difference(old_text, text);
  if (difference.start == difference.old_end && difference.start == difference.new_end) return std::nullopt;
  // The last unit starting at or before the first changed byte: with units at 0, 40 and 90, a
  // change at 55 gives k = 1, and none when no unit starts that early.
  auto holder = std::upper_bound(old.units.begin(), old.units.end(), difference.start,
                                 [](std::size_t offset, const ModuleUnit& unit) { return offset < unit.start_byte; });
  if (holder == old.units.begin()) return std::nullopt;
  const std::size_t k = change.k = static_cast<std::size_t>(holder - old.units.begin()) - 1;
  const ModuleUnit& old_unit = old.units[k];
  // The change may end at the unit's end byte, but not beyond it.
  if (difference.old_end > old_unit.end_byte) return std::nullopt;

  const std::uint32_t delta = static_cast<std::uint32_t>(difference.new_end - difference.old_end);
  std::vector<TSNode>& units = change.units;
  units.reserve(old.units.size());
  bool same = true;
  for_each_child(*module, [&](TSNode child) {
    const std::size_t i = units.size();
    units.push_back(child);
    // Units before k must be unmoved and those after moved by delta; unit k keeps its start and
    // symbol, and only its end moves.
    if (i != k) same = same_unit(child, old.units[i], i < k ? 0 : delta);
    else same = ts_node_start_byte(child) == old_unit.start_byte && ts_node_symbol(child) == old_unit.symbol &&
                ts_node_end_byte(child) == old_unit.end_byte + delta;
    return same;
  });
  if (!same || units.size() != old.units.size()) return std::nullopt;
  change.old_unit = ts_node_first_child_for_byte(*old_module, old_unit.start_byte);
  // The old tree's unit k must span exactly the bytes recorded for it.
  if (ts_node_is_null(change.old_unit) || ts_node_start_byte(change.old_unit) != old_unit.start_byte ||
      ts_node_end_byte(change.old_unit) != old_unit.end_byte)
    return std::nullopt;

  change.edit = difference_edit(old_text, text, difference, old_unit);
  return change;
}

TSInputEdit difference_edit(std::string_view old_text, std::string_view text, const TextDifference& difference,
                            const ModuleUnit& holder) {
  TSInputEdit edit{};
  edit.start_byte = static_cast<std::uint32_t>(difference.start);
  edit.old_end_byte = static_cast<std::uint32_t>(difference.old_end);
  edit.new_end_byte = static_cast<std::uint32_t>(difference.new_end);
  // Points are counted from the holder's known start instead of the text's beginning: the start
  // and old end are walked through the old text, the new end through the new text from that same
  // start.
  const TextPoint start = advance_point(old_text, TextPoint{holder.start.row, holder.start.column}, holder.start_byte,
                                        difference.start);
  const TextPoint old_end = advance_point(old_text, start, difference.start, difference.old_end);
  const TextPoint new_end = advance_point(text, start, difference.start, difference.new_end);
  edit.start_point = TSPoint{start.line, start.column};
  edit.old_end_point = TSPoint{old_end.line, old_end.column};
  edit.new_end_point = TSPoint{new_end.line, new_end.column};
  return edit;
}

bool move_findings(ModuleFindings& findings, const TSInputEdit& edit, TSPoint low, TSPoint high,
                   const std::vector<TSNode>& units, std::optional<std::size_t> skipped) {
  // The first list that cannot be moved stops the whole move; earlier lists are already shifted,
  // so the copy is only usable when true is returned.
  for (FindingLists* lists : {&findings.before, &findings.after})
    for (std::vector<DiagnosticRecord>& list : *lists)
      if (!shift_records(list, edit, low, high)) return false;
  ModuleStepFindings& steps = findings.steps;
  for (std::vector<DiagnosticRecord>* list :
       {&steps.head, &steps.type_definitions, &steps.non_nullable_tables, &steps.inline_table_elems})
    if (!shift_records(*list, edit, low, high)) return false;
  for (std::size_t i = 0; i < units.size(); ++i) {
    // The skipped unit keeps the description copied from the previous findings.
    if (skipped && i == *skipped) continue;
    ModuleUnit& unit = findings.units[i];
    const TSNode node = units[i];
    unit.start_byte = ts_node_start_byte(node);
    unit.end_byte = ts_node_end_byte(node);
    unit.start = ts_node_start_point(node);
    unit.end = ts_node_end_point(node);
    // Storing the new id lets the next same_unit comparison match by id.
    unit.id = node.id;
  }
  return true;
}

bool carry_findings(ModuleFindings& findings, const UnitChange& change, TSPoint low, TSPoint high,
                    std::string_view text, const SymbolTable& table) {
  // Moves first, then checks unit k; when moving fails the recheck never runs.
  return move_findings(findings, change.edit, low, high, change.units, change.k) &&
         recheck_unit(findings, change.k, change.units[change.k], text, table);
}

std::vector<PiecePlace> unit_places(const ModuleFindings& findings) {
  std::vector<PiecePlace> places;
  places.reserve(findings.units.size());
  for (const ModuleUnit& unit : findings.units) places.push_back(PiecePlace{unit.start_byte, unit.start});
  return places;
}

void publish_carried(const DocumentState& previous, DocumentState& state, TSNode module, SymbolTable table,
                     std::shared_ptr<ModuleFindings> findings, std::vector<bool> changed,
                     std::vector<DiagnosticRecord>& semantic) {
  // Built before the findings are moved into the state below.
  semantic = module_findings_records(*findings);
  // Moved in: a list built from braces would copy the table.
  auto modules = std::make_shared<std::vector<ModuleSymbols>>();
  modules->push_back(ModuleSymbols{std::move(table), node_range(module)});
  state.modules = std::move(modules);
  // The previous index must exist; the new one shares its pieces for units whose changed flag is
  // false, placed at the units' new starts.
  state.reference_index =
      std::make_shared<const ReferenceIndex>(*previous.reference_index, unit_places(*findings), changed);
  state.unit_findings = std::move(findings);
  state.reused_analysis = true;
}

void publish_carried(const DocumentState& previous, DocumentState& state, const UnitChange& change,
                     SymbolTable table, std::shared_ptr<ModuleFindings> findings,
                     std::vector<DiagnosticRecord>& semantic) {
  std::vector<bool> changed(change.units.size(), false);
  // Only the edited unit gets its reference sites found again.
  changed[change.k] = true;
  publish_carried(previous, state, change.module, std::move(table), std::move(findings), std::move(changed),
                  semantic);
}

}  // namespace quarnel
