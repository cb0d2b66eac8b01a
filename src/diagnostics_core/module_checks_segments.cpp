// Module checks of segments and table contents: the memory or table an
// active segment writes to, the element types of element segments, tables
// of non-nullable references without an initial value, and the function
// indices of a table's inline elements.

#include <fmt/format.h>

#include "diagnostics_core/module_checks.h"
#include "diagnostics_core/module_checks_steps.h"
#include "diagnostics_core/subtype.h"
#include "parser/fields.h"
#include "parser/literals.h"
#include "parser/value_type.h"
#include "utils/node.h"
#include "utils/text.h"

namespace quarnel {

namespace {

// The table an active element segment writes to: its "table_use", else 0.
std::uint64_t segment_table(TSNode segment, std::string_view text, const SymbolTable& table) {
  std::optional<TSNode> use = find_child_by_kind(segment, "table_use");
  if (!use) return 0;
  std::optional<TSNode> index = find_child_by_kind(*use, "index");
  std::string_view written = index ? trim(node_text(*index, text)) : std::string_view();
  std::optional<std::uint64_t> target;
  if (!written.empty() && written.front() == '$')
    target = table_index(table, written);
  else
    target = parse_decimal_u64(written);
  // An unresolved name or unreadable number gives UINT64_MAX. That is never below the table count,
  // so no mismatch is reported for it.
  return target.value_or(UINT64_MAX);
}

// Each element expression leaves one value of a subtype of the element type.
void check_elem_exprs(TSNode list, ValType element, std::string_view text, const SymbolTable& table,
                      std::vector<DiagnosticRecord>& out) {
  for_each_child(list, [&](TSNode expr) {
    if (node_kind(expr) != "elem_expr") return;
    const ConstExprType init = const_expr_type(expr, text, table);
    // This is looser than a single-value test: at most one item, an unknown height, or a height of
    // exactly 1 all pass. Two items with an unknown height pass.
    const bool one_value = init.count <= 1 || !init.height || *init.height == 1;
    if (!one_value || (init.type && !is_subtype(*init.type, element, table)))
      out.push_back(module_finding("type mismatch", node_range(expr), "type-mismatch"));
  });
}

}  // namespace

void check_segment_target(TSNode field, std::string_view text, const SymbolTable& table, std::uint64_t count,
                          std::string_view field_kind, std::string_view use_kind, NameLookup lookup,
                          std::string_view word, std::vector<DiagnosticRecord>& out) {
  // Only active segments are checked: those of the given field kind that have an offset.
  if (node_kind(field) != field_kind || !find_child_by_kind(field, "offset")) return;
  std::optional<TSNode> use = find_child_by_kind(field, use_kind);
  std::uint64_t target = 0;
  bool unknown_name = false;
  if (use) {
    // The first index-like child decides the target. A number that cannot be read counts as 0.
    for_each_child(*use, [&](TSNode child) {
      std::string_view kind = node_kind(child);
      if (kind != "index" && kind != "identifier" && kind != "nat") return true;
      std::string_view written = trim(node_text(child, text));
      if (!written.empty() && written.front() == '$') {
        std::optional<std::uint64_t> found = lookup(table, written);
        unknown_name = !found;
        target = found.value_or(0);
      } else {
        target = parse_decimal_u64(written).value_or(0);
      }
      return false;
    });
  }
  if (unknown_name) return;  // the reference check reports the name
  // For example, "(data (memory 2) (offset ...))" in a module with one memory gives "unknown
  // memory 2". The finding is placed on the use, or on the field when there is none.
  if (target < count) return;
  out.push_back(module_finding(fmt::format("unknown {} {}", word, target), node_range(use ? *use : field)));
}

void check_data_target(TSNode field, std::string_view text, const SymbolTable& table,
                       std::vector<DiagnosticRecord>& out) {
  // The target must be below the memory count.
  check_segment_target(field, text, table, table.memories.size(), "module_field_data", "memory_use", memory_index,
                       "memory", out);
}

void check_elem_target(TSNode field, std::string_view text, const SymbolTable& table,
                       std::vector<DiagnosticRecord>& out) {
  // The target must be below the table count.
  check_segment_target(field, text, table, table.tables.size(), "module_field_elem", "table_use", table_index,
                       "table", out);
}

void check_elem_segment_type(TSNode field, std::string_view text, const SymbolTable& table,
                             std::vector<DiagnosticRecord>& out) {
  if (node_kind(field) != "module_field_elem") return;
  // Active segments must have an element type under that of the table they write to. An
  // unresolvable table is skipped.
  const ValType element = elem_segment_type(field, text, table);
  if (find_child_by_kind(field, "offset")) {
    std::uint64_t target = segment_table(field, text, table);
    if (target < table.tables.size() && !is_subtype(element, table.tables[target].element_type, table))
      out.push_back(module_finding("type mismatch", node_range(field), "type-mismatch"));
  }
  // Each element expression is then checked against the segment's own element type.
  for_each_child(field, [&](TSNode list) {
    if (node_kind(list) == "elem_list") check_elem_exprs(list, element, text, table, out);
  });
}

void check_non_nullable_table(TSNode field, std::string_view text, std::vector<DiagnosticRecord>& out) {
  if (node_kind(field) != "module_field_table" || has_inline_import(field)) return;
  std::optional<TSNode> fields = find_child_by_kind(field, "table_fields_type");
  std::optional<TSNode> type = fields ? find_child_by_kind(*fields, "table_type") : std::nullopt;
  std::optional<TSNode> element = type ? find_child_by_kind(*type, "ref_type") : std::nullopt;
  // Only a table whose written element type is non-nullable can fail here.
  if (!element || !ref_type_is_non_nullable(*element, text)) return;
  // Without an initial value the table would hold null; an initial value
  // is checked against the element type with the other initialisers.
  if (table_initialiser(field).empty())
    out.push_back(module_finding("type mismatch", node_range(field), "type-mismatch"));
}

void check_table_elems(TSNode node, std::string_view text, std::uint64_t function_count,
                       std::vector<DiagnosticRecord>& out) {
  // Children are walked recursively through element lists and expressions.
  for_each_child(node, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (kind == "nat" || kind == "index") {
      // Only text read as a decimal number is range-checked against function_count. Names are left
      // alone.
      std::optional<std::uint64_t> number = parse_decimal_u64(trim(node_text(child, text)));
      if (number && *number >= function_count)
        out.push_back(
            module_finding(fmt::format("unknown function {}", *number), node_range(child), "unknown-function"));
    } else if (kind == "elem_list" || kind == "elem_expr" || kind == "elem_expr_item") {
      check_table_elems(child, text, function_count, out);
    }
  });
}

void check_inline_table_elems(TSNode field, std::string_view text, const SymbolTable& table,
                              std::vector<DiagnosticRecord>& out) {
  // Only the inline element children of a table field are checked, against the module's function
  // count.
  if (node_kind(field) != "module_field_table") return;
  for_each_child(field, [&](TSNode child) {
    if (node_kind(child) == "table_fields_elem") check_table_elems(child, text, table.functions.size(), out);
  });
}

}  // namespace quarnel
