// Module checks of segments and table contents: the memory or table an
// active segment writes to, the element types of element segments, tables
// of non-nullable references without an initial value, and the function
// indices of a table's inline elements.

#include <fmt/format.h>

#include "diagnostics_core/module_checks.h"
#include "diagnostics_core/module_checks_steps.h"
#include "parser/literals.h"
#include "parser/value_type.h"
#include "utils/node.h"
#include "utils/text.h"

namespace quarnel {

namespace {

bool is_value_type_node(std::string_view kind) { return kind == "value_type" || kind == "ref_type"; }

// The element type an element segment declares, and whether it admits null.
struct ElemType {
  ValType type = ValType::Funcref;
  bool nullable = true;
};

bool reads_nullable_shorthand(TSNode node, std::string_view text) {
  auto is_shorthand = [&](TSNode n) {
    std::string_view written = trim(node_text(n, text));
    return written == "funcref" || written == "externref";
  };
  bool found = false;
  for_each_child(node, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (!is_value_type_node(kind)) return true;
    found = is_shorthand(child);
    if (!found) {
      for_each_child(child, [&](TSNode inner) {
        std::string_view inner_kind = node_kind(inner);
        if (inner_kind == "ref_type" || inner_kind == "ref_type_funcref" || inner_kind == "ref_type_externref")
          found = found || is_shorthand(inner);
      });
    }
    return !found;
  });
  return found;
}

ElemType segment_elem_type(TSNode segment, std::string_view text) {
  std::optional<TSNode> written;
  std::vector<TSNode> lists;
  for_each_child(segment, [&](TSNode child) {
    if (node_kind(child) != "elem_list") return;
    lists.push_back(child);
    for_each_child(child, [&](TSNode part) {
      if (is_value_type_node(node_kind(part))) written = part;
    });
  });
  if (!written) written = find_child_by_kind(segment, "ref_type");
  ElemType result;
  if (written) {
    // A "(ref ...)" form is no keyword; it is read as a reference type so
    // that, say, "(ref null extern)" is not taken for a function reference.
    std::optional<ValType> keyword = parse_value_type(trim(node_text(*written, text)));
    result.type = keyword ? *keyword : ref_type_from_node(*written, text);
    result.nullable = !is_non_nullable_ref(*written, text);
  }
  if (result.type.kind == ValType::Funcref) {
    bool shorthand = reads_nullable_shorthand(segment, text);
    for (TSNode list : lists) shorthand = shorthand || reads_nullable_shorthand(list, text);
    result.nullable = shorthand;
  }
  return result;
}

bool is_one_of(ValType type, std::initializer_list<ValType::Kind> kinds) {
  for (ValType::Kind kind : kinds)
    if (type.kind == kind) return true;
  return false;
}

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
  return target.value_or(UINT64_MAX);
}

// The first type found at or below an element expression's child.
std::optional<ValType> first_type_inside(TSNode node, std::string_view text) {
  if (std::optional<ValType> own = elem_expr_type(node, text)) return own;
  std::optional<ValType> found;
  for_each_child(node, [&](TSNode child) {
    found = elem_expr_type(child, text);
    return !found;
  });
  return found;
}

void check_elem_exprs(TSNode list, ValType element, std::string_view text, const SymbolTable& table,
                      std::vector<DiagnosticRecord>& out) {
  for_each_child(list, [&](TSNode expr) {
    if (node_kind(expr) != "elem_expr") return;
    bool mismatch = false;
    if (std::optional<TSNode> item = find_child_by_kind(expr, "elem_expr_item")) {
      // The element is the value the item's last instruction leaves; the
      // instructions before it are its operands ("i32.const 7 ref.i31").
      std::optional<TSNode> last;
      for_each_child(*item, [&](TSNode child) {
        if (node_kind(child) == "instr") last = child;
      });
      const ConstExprType init = const_expr_type(*item, text, table);
      const bool one_value = init.count <= 1 || !init.height || *init.height == 1;
      std::optional<ValType> type;
      if (last) {
        type = elem_expr_type(*last, text);
        std::optional<TSNode> instr = find_child_by_kind(*last, "instr_plain");
        if (!type && instr) type = const_instr_type(node_first_word(*instr, text), *instr, text, table);
      }
      mismatch = !one_value || (type && !elem_type_compatible(*type, element));
    } else {
      std::uint64_t count = 0;
      std::optional<ValType> last;
      for_each_child(expr, [&](TSNode child) {
        std::string_view kind = node_kind(child);
        if (kind != "elem_expr_expr" && kind != "expr") return;
        ++count;
        last = first_type_inside(child, text);
      });
      mismatch = count > 1 || (last && !elem_type_compatible(*last, element));
    }
    if (mismatch) out.push_back(module_finding("type mismatch", node_range(expr), "type-mismatch"));
  });
}

// An expression whose own instruction (not an operand's) is ref.null: the
// first instruction met going down through first children.
bool is_ref_null_expr(TSNode expr, std::string_view text) {
  TSNode node = expr;
  while (node_kind(node) != "instr_plain") {
    std::optional<TSNode> first;
    for_each_child(node, [&](TSNode child) {
      if (ts_node_is_named(child) && !ts_node_is_extra(child)) first = child;
      return !first;
    });
    if (!first) return false;
    node = *first;
  }
  return node_first_word(node, text) == "ref.null";
}

}  // namespace

void check_segment_target(TSNode field, std::string_view text, const SymbolTable& table, std::uint64_t count,
                          std::string_view field_kind, std::string_view use_kind, NameLookup lookup,
                          std::string_view word, std::vector<DiagnosticRecord>& out) {
  if (node_kind(field) != field_kind || !find_child_by_kind(field, "offset")) return;
  std::optional<TSNode> use = find_child_by_kind(field, use_kind);
  std::uint64_t target = 0;
  bool unknown_name = false;
  if (use) {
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
  if (target < count) return;
  out.push_back(module_finding(fmt::format("unknown {} {}", word, target), node_range(use ? *use : field)));
}

void check_data_target(TSNode field, std::string_view text, const SymbolTable& table,
                       std::vector<DiagnosticRecord>& out) {
  check_segment_target(field, text, table, table.memories.size(), "module_field_data", "memory_use", memory_index,
                       "memory", out);
}

void check_elem_target(TSNode field, std::string_view text, const SymbolTable& table,
                       std::vector<DiagnosticRecord>& out) {
  check_segment_target(field, text, table, table.tables.size(), "module_field_elem", "table_use", table_index,
                       "table", out);
}

std::optional<ValType> elem_expr_type(TSNode node, std::string_view text) {
  std::string_view kind = node_kind(node);
  if (kind == "instr_plain" || kind == "expr1_plain") {
    std::string_view mnemonic = node_first_word(node, text);
    if (mnemonic == "ref.func") return ValType::Funcref;
    if (mnemonic == "ref.null") {
      std::string_view heap = node_second_word(node, text);
      return heap == "extern" || heap == "noextern" ? ValType::Externref : ValType::Funcref;
    }
    if (mnemonic == "i32.const") return ValType::I32;
    if (mnemonic == "i64.const") return ValType::I64;
    if (mnemonic == "f32.const") return ValType::F32;
    if (mnemonic == "f64.const") return ValType::F64;
    return std::nullopt;
  }
  if (kind == "expr" || kind == "expr1" || kind == "instr") {
    std::optional<ValType> found;
    for_each_child(node, [&](TSNode child) {
      found = elem_expr_type(child, text);
      return !found;
    });
    return found;
  }
  return std::nullopt;
}

bool elem_type_compatible(ValType t, ValType e) {
  if (t == e) return true;
  if (t.kind == ValType::NullFuncref || t.kind == ValType::NullExternref) return true;
  if (t.kind == ValType::Funcref) return e.kind != ValType::Externref;
  if (t.kind == ValType::Externref) return e.kind != ValType::Funcref;
  if (e.kind == ValType::Funcref)
    return t.kind == ValType::I8 || t.kind == ValType::I16 || t.kind == ValType::Funcref ||
           (t.kind > ValType::Externref && t.kind != ValType::Unknown);
  if (t.kind <= ValType::V128) return false;
  return true;
}

void check_elem_segment_type(TSNode field, std::string_view text, const SymbolTable& table,
                             std::vector<DiagnosticRecord>& out) {
  {
    if (node_kind(field) != "module_field_elem") return;
    const ElemType element = segment_elem_type(field, text);
    if (find_child_by_kind(field, "offset")) {
      std::uint64_t target = segment_table(field, text, table);
      if (target < table.tables.size()) {
        const TableEntry& entry = table.tables[target];
        const ValType t = entry.element_type;
        const ValType e = element.type;
        bool mismatch = entry.non_nullable && element.nullable;
        if (!(e == t)) {
          using K = ValType::Kind;
          mismatch = mismatch ||
                     (t.kind == K::Externref && is_one_of(e, {K::Funcref, K::NullFuncref, K::Ref, K::RefNull})) ||
                     (is_one_of(e, {K::Externref, K::NullExternref}) && is_one_of(t, {K::Funcref, K::Ref, K::RefNull}));
        }
        if (mismatch) out.push_back(module_finding("type mismatch", node_range(field), "type-mismatch"));
      }
    }
    for_each_child(field, [&](TSNode list) {
      if (node_kind(list) == "elem_list") check_elem_exprs(list, element.type, text, table, out);
    });
  }
}

void check_non_nullable_table(TSNode field, std::string_view text, std::vector<DiagnosticRecord>& out) {
  {
    if (node_kind(field) != "module_field_table" || has_inline_import(field)) return;
    std::optional<TSNode> fields = find_child_by_kind(field, "table_fields_type");
    std::optional<TSNode> type = fields ? find_child_by_kind(*fields, "table_type") : std::nullopt;
    std::optional<TSNode> element = type ? find_child_by_kind(*type, "ref_type") : std::nullopt;
    if (!element || !ref_type_is_non_nullable(*element, text)) return;
    // Only a null initial value is reported, not one that merely holds a
    // ref.null among the operands of its instruction.
    std::vector<TSNode> init = table_initialiser(field);
    if (init.empty() || (init.size() == 1 && is_ref_null_expr(init.front(), text)))
      out.push_back(module_finding("type mismatch", node_range(field), "type-mismatch"));
  }
}

void check_table_elems(TSNode node, std::string_view text, std::uint64_t function_count,
                       std::vector<DiagnosticRecord>& out) {
  for_each_child(node, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (kind == "nat" || kind == "index") {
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
  if (node_kind(field) != "module_field_table") return;
  for_each_child(field, [&](TSNode child) {
    if (node_kind(child) == "table_fields_elem") check_table_elems(child, text, table.functions.size(), out);
  });
}

}  // namespace quarnel
