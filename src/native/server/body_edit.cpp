#include "native/server/body_edit.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "diagnostics_core/module_units.h"
#include "native/server/carried_units.h"
#include "parser/field_recovery.h"
#include "parser/fields.h"
#include "parser/functions.h"
#include "parser/module_symbols.h"
#include "parser/table_shift.h"
#include "utils/node.h"
#include "utils/text_edit.h"

namespace quarnel {

bool follow_body_edit(const DocumentState& previous, std::string_view old_text, DocumentState& state,
                      std::string_view text, std::vector<DiagnosticRecord>& semantic) {
  if (!previous.analysed || !previous.unit_findings || !previous.tree || !previous.modules ||
      previous.modules->size() != 1 || !state.tree)
    return false;
  const TSNode root = state.tree.root_node();
  const std::optional<TSNode> module = only_module(root);
  const std::optional<TSNode> old_module = only_module(previous.tree.root_node());
  if (!module || !old_module) return false;
  const ModuleFindings& old = *previous.unit_findings;
  if (!old.per_unit || ts_node_child_count(*module) != old.units.size()) return false;

  // The unit that holds every changed byte, or after which they all lie
  // in the white space before the next unit.
  TextDifference difference = text_difference(old_text, text);
  if (difference.start == difference.old_end && difference.start == difference.new_end) return false;
  auto holder = std::upper_bound(old.units.begin(), old.units.end(), difference.start,
                                 [](std::size_t offset, const ModuleUnit& unit) { return offset < unit.start_byte; });
  if (holder == old.units.begin()) return false;
  std::size_t k = static_cast<std::size_t>(holder - old.units.begin()) - 1;
  // Bytes inserted right before a unit lie between it and the one before.
  if (k > 0 && difference.start == old.units[k].start_byte && difference.old_end == difference.start) --k;
  const ModuleUnit& old_unit = old.units[k];
  const bool in_unit = difference.old_end < old_unit.end_byte;
  const bool between_units = old_unit.end_byte < difference.start && k + 1 < old.units.size() &&
                             difference.old_end <= old.units[k + 1].start_byte;
  if (!in_unit && !between_units) return false;

  // The same units before and after it, those after moved by the edit.
  const std::uint32_t delta = static_cast<std::uint32_t>(difference.new_end - difference.old_end);
  std::vector<TSNode> units;
  units.reserve(old.units.size());
  bool same = true;
  for_each_child(*module, [&](TSNode child) {
    const std::size_t i = units.size();
    units.push_back(child);
    if (i != k || between_units) same = same_unit(child, old.units[i], i <= k ? 0 : delta);
    return same;
  });
  if (!same || units.size() != old.units.size()) return false;

  const TSInputEdit edit = difference_edit(old_text, text, difference, old_unit);

  // Positions strictly between these two (old ones) cannot be followed.
  TSPoint low = old_unit.end;
  TSPoint high = between_units ? old.units[k + 1].start : old_unit.end;
  // White space between units: its rows place the doc comments above the
  // functions, so only an edit that keeps them is followed.
  if (between_units && edit.old_end_point.row != edit.new_end_point.row) return false;
  std::optional<TSNode> old_function;
  std::optional<TSNode> function;
  TSNode old_unit_node{};
  if (in_unit) {
    // The edited unit: a defined function, with the same header, edited
    // strictly inside its body.
    old_unit_node = ts_node_first_child_for_byte(*old_module, old_unit.start_byte);
    if (ts_node_is_null(old_unit_node) || ts_node_start_byte(old_unit_node) != old_unit.start_byte ||
        ts_node_start_byte(units[k]) != old_unit.start_byte || ts_node_symbol(units[k]) != old_unit.symbol)
      return false;
    old_function = defined_function(old_unit_node);
    function = defined_function(units[k]);
    if (!old_function || !function) return false;
    const std::optional<FunctionShape> old_shape = function_shape(*old_function);
    const std::optional<FunctionShape> shape = function_shape(*function);
    if (!old_shape || !shape || old_shape->header_end != shape->header_end ||
        ts_node_start_byte(*old_function) != ts_node_start_byte(*function))
      return false;
    const std::uint32_t function_start = ts_node_start_byte(*function);
    if (old_text.substr(function_start, old_shape->header_end - function_start) !=
        text.substr(function_start, shape->header_end - function_start))
      return false;
    if (difference.start <= old_shape->header_end || difference.old_end > old_shape->close_start ||
        difference.new_end > shape->close_start)
      return false;
    low = old_shape->header_end_point;
    high = old_shape->close_start_point;
  }

  // The symbol table, moved; an edited function's body facts read again.
  SymbolTable table = previous.modules->front().table;
  FunctionEntry* entry =
      old_function ? function_spanning(table, ts_node_start_byte(*old_function), ts_node_end_byte(*old_function))
                   : nullptr;
  shift_symbol_table(table, edit);
  if (entry) read_function_body(*function, text, *entry);

  // The findings: the module-wide lists moved, the units described anew,
  // an edited one checked again.
  auto findings = std::make_shared<ModuleFindings>(old);
  if (!move_findings(*findings, edit, low, high, units, in_unit ? std::optional<std::size_t>(k) : std::nullopt))
    return false;
  // The edited function is checked again from its checkpoints, if it kept some.
  TSRange reparsed{};
  if (in_unit && old.units[k].checks) reparsed = changed_body_items(old_unit_node, units[k], edit);
  const UnitEdit unit_edit{edit, std::span<const TSRange>(&reparsed, old.units[k].checks ? 1 : 0)};
  if (in_unit && !recheck_unit(*findings, k, units[k], text, table, &unit_edit)) return false;

  // The reference sites: the edited unit's found again, and those of any
  // unit in which the document and the analysed text differ.
  std::vector<bool> changed(units.size(), false);
  if (in_unit) changed[k] = true;
  auto mark_patched = [&](const TreeHandle& tree, auto&& span_of) {
    if (!tree.recovery()) return;
    for (const TextPatch& patch : tree.recovery()->patches)
      for (std::size_t i = 0; i < units.size(); ++i) {
        const auto [start, end] = span_of(i);
        if (patch.start < end && start < patch.start + patch.bytes.size()) changed[i] = true;
      }
  };
  mark_patched(previous.tree, [&](std::size_t i) { return std::pair(old.units[i].start_byte, old.units[i].end_byte); });
  mark_patched(state.tree, [&](std::size_t i) { return std::pair(findings->units[i].start_byte, findings->units[i].end_byte); });
  publish_carried(previous, state, *module, std::move(table), std::move(findings), std::move(changed), semantic);
  return true;
}

}  // namespace quarnel
