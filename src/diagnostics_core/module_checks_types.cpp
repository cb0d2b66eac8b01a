// Module checks of type indices: type uses and reference types naming no
// type, type definitions referring to later definitions, and blocks whose
// inline signature differs from their type use.

#include <fmt/format.h>

#include "diagnostics_core/module_checks.h"
#include "diagnostics_core/module_checks_steps.h"
#include "parser/literals.h"
#include "utils/node.h"
#include "utils/text.h"

namespace quarnel {

namespace {

// Grammar kinds that carry a number literal.
bool is_number_kind(std::string_view kind) { return kind == "nat" || kind == "dec_nat" || kind == "hex_nat"; }

bool is_ref_type_kind(std::string_view kind) { return kind == "ref_type" || kind == "value_type_ref_type"; }

void report_unknown_type(std::string_view shown, Range range, std::vector<DiagnosticRecord>& out) {
  out.push_back(module_finding(fmt::format("unknown type {}", shown), range, "unknown-type"));
}

void check_type_use_indices(TSNode type_use, std::string_view text, std::uint64_t bound,
                            std::vector<DiagnosticRecord>& out) {
  // A number equal to or above the bound names no type: with a bound of 3, the index 3 is reported
  // and 2 is not. Text that parse_int_literal cannot read is ignored.
  auto check_number = [&](std::string_view written) {
    std::optional<std::uint64_t> number = parse_int_literal(written);
    if (number && *number >= bound) report_unknown_type(std::to_string(*number), node_range(type_use), out);
  };
  for_each_child(type_use, [&](TSNode index) {
    if (node_kind(index) != "index") return true;
    // An identifier child settles the index without a check, because names are not compared with
    // the bound here. A number child is checked. When neither is found, the index's whole text is
    // parsed instead.
    bool decided = false;
    for_each_child(index, [&](TSNode child) {
      std::string_view kind = node_kind(child);
      if (kind == "identifier") {
        decided = true;
      } else if (is_number_kind(kind)) {
        check_number(node_text(child, text));
        decided = true;
      }
      return !decided;
    });
    if (decided) return false;
    check_number(node_text(index, text));
    return true;
  });
}

// A type name or number inside a definition, checked against the last
// index the definition may refer to.
void check_def_ref_part(TSNode part, std::string_view text, const SymbolTable& table, std::uint64_t bound,
                        std::vector<DiagnosticRecord>& out) {
  // Here `bound` is the last allowed index itself, so the test is > rather than >=. A name that is
  // not in the table is not reported here.
  std::string_view written = node_text(part, text);
  if (node_kind(part) == "identifier") {
    const TypeEntry* type = type_by_name(table, written);
    if (type && type->index > bound) report_unknown_type(written, node_range(part), out);
    return;
  }
  std::optional<std::uint64_t> number = parse_int_literal(written);
  if (number && *number > bound) report_unknown_type(std::to_string(*number), node_range(part), out);
}

}  // namespace

bool type_use_at(TSNode node, std::string_view kind, std::string_view text, std::uint64_t bound,
                 std::vector<DiagnosticRecord>& out) {
  // Always returns true, so the walk keeps going below every node, including nested reference
  // types.
  if (is_ref_type_kind(kind))
    check_type_index(node, node, text, bound, out);
  else if (kind == "type_use")
    check_type_use_indices(node, text, bound, out);
  return true;
}

void check_type_uses(TSNode node, std::string_view text, std::uint64_t bound, std::vector<DiagnosticRecord>& out) {
  visit_subtree(node, [&](TSNode current) { return type_use_at(current, node_kind(current), text, bound, out); });
}

// Findings are placed at `report`, the outer node, while the recursion goes down through `node`'s
// children. Identifiers are skipped, and numbers at or above `bound` are reported.
void check_type_index(TSNode report, TSNode node, std::string_view text, std::uint64_t bound,
                      std::vector<DiagnosticRecord>& out) {
  for_each_child(node, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (kind == "identifier") return false;
    if (is_number_kind(kind)) {
      std::optional<std::uint64_t> number = parse_int_literal(node_text(child, text));
      if (number && *number >= bound) report_unknown_type(std::to_string(*number), node_range(report), out);
      return false;
    }
    check_type_index(report, child, text, bound, out);
    return true;
  });
}

// Each outermost reference type is checked once by check_type_def_ref; the walk does not look
// below it again.
void check_type_def_refs(TSNode node, std::string_view text, const SymbolTable& table, std::uint64_t bound,
                         std::vector<DiagnosticRecord>& out) {
  visit_subtree(node, [&](TSNode current) {
    if (!is_ref_type_kind(node_kind(current))) return true;
    check_type_def_ref(current, text, table, bound, out);
    return false;
  });
}

void check_type_def_ref(TSNode node, std::string_view text, const SymbolTable& table, std::uint64_t bound,
                        std::vector<DiagnosticRecord>& out) {
  // Both a bare identifier and the parts of an "index" child are checked against the last allowed
  // index; other children are searched recursively.
  for_each_child(node, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (kind == "identifier") {
      check_def_ref_part(child, text, table, bound, out);
      return false;
    }
    if (kind == "index") {
      for_each_child(child, [&](TSNode part) {
        std::string_view part_kind = node_kind(part);
        if (part_kind == "identifier" || is_number_kind(part_kind)) check_def_ref_part(part, text, table, bound, out);
      });
      return false;
    }
    check_type_def_ref(child, text, table, bound, out);
    return true;
  });
}

// The type use and inline groups are gathered from the block node and from the listed block kinds
// nested in it. A later type_use overwrites an earlier one, and params and results are appended in
// order.
BlockSignature collect_block_signature(TSNode node, std::string_view text, const SymbolTable& table) {
  BlockSignature signature;
  auto collect = [&](auto&& self, TSNode block) -> void {
    for_each_child(block, [&](TSNode child) {
      std::string_view kind = node_kind(child);
      if (kind == "type_use") {
        signature.type_use = child;
      } else if (kind == "func_type_params" || kind == "func_type_params_many") {
        collect_value_types(child, text, table, signature.params);
        signature.seen = true;
      } else if (kind == "func_type_results") {
        collect_value_types(child, text, table, signature.results);
        signature.seen = true;
      } else if (kind == "block_block" || kind == "block_loop" || kind == "block_if" || kind == "if_block" ||
                 kind == "block_try_table" || kind == "block_try") {
        self(self, child);
      }
    });
  };
  collect(collect, node);
  return signature;
}

bool block_type_use_at(TSNode node, std::string_view kind, std::string_view text, const SymbolTable& table,
                       std::vector<DiagnosticRecord>& out) {
  // A flat block is its "block_block" (or loop, if, ...) node, not the
  // "instr_block" around it, which would report it again.
  if (kind == "block_block" || kind == "block_loop" || kind == "block_if" || kind == "if_block" ||
      kind == "block_try_table" || kind == "block_try" || kind == "expr1_block" || kind == "expr1_loop")
    report_signature_mismatch(collect_block_signature(node, text, table), text, table, out);
  return true;
}

void check_block_type_uses(TSNode node, std::string_view text, const SymbolTable& table,
                           std::vector<DiagnosticRecord>& out) {
  visit_subtree(node, [&](TSNode current) { return block_type_use_at(current, node_kind(current), text, table, out); });
}

// Example: 4 definitions and 2 functions with implicit signatures give 6, so indices 0 through 5
// are accepted.
std::uint64_t type_index_bound(const SymbolTable& table) {
  return table.types.size() + implicit_signature_count(table);
}

void check_type_definition(TSNode field, std::string_view text, const SymbolTable& table, std::uint64_t position,
                           std::vector<DiagnosticRecord>& out) {
  std::string_view kind = node_kind(field);
  if (kind == "module_field_type") {
    // A plain definition may refer to itself and to earlier definitions: at position 2, index 2
    // passes and index 3 is reported.
    check_type_def_refs(field, text, table, position, out);
  } else if (kind == "module_field_rec") {
    std::vector<TSNode> members;
    for_each_child(field, [&](TSNode child) {
      if (node_kind(child) == "type_field") members.push_back(child);
    });
    // Members of a recursion group may refer to one another. With the group starting at 3 and
    // holding 2 members, each member may refer to indices up to 4.
    position += members.size();
    const std::uint64_t last = position == 0 ? 0 : position - 1;
    for (TSNode member : members) check_type_def_refs(member, text, table, last, out);
  }
}

}  // namespace quarnel
