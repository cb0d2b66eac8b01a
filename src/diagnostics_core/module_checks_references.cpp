// Module checks of what function bodies refer to at module level: functions
// taken by ref.func must be declared outside the bodies, memory instructions
// need a memory, and indirect calls a table of functions.

#include <fmt/format.h>

#include <unordered_set>

#include "diagnostics_core/module_checks.h"
#include "diagnostics_core/module_checks_steps.h"
#include "diagnostics_core/subtype.h"
#include "parser/literals.h"
#include "utils/instruction_catalogue.h"
#include "utils/node.h"
#include "utils/text.h"

namespace quarnel {

namespace {

// These are the child kinds that can hold the function index of a ref.func.
bool is_index_kind(std::string_view kind) { return kind == "identifier" || kind == "index" || kind == "nat"; }

bool is_memory_instruction(std::string_view mnemonic) {
  const InstructionFacts* facts = find_instruction(mnemonic);
  // The catalogue's USES_MEMORY flag decides this; a mnemonic with no entry counts as not touching
  // memory.
  return facts && facts->has(USES_MEMORY);
}

bool is_indirect_call(std::string_view mnemonic) {
  return mnemonic == "call_indirect" || mnemonic == "return_call_indirect";
}

}  // namespace

std::optional<std::uint64_t> resolve_func_index(std::string_view text, const SymbolTable& table) {
  // A "$" name is resolved through the function names and not range-checked here. A number is
  // accepted only below the function count, so "5" with five functions gives nothing.
  if (!text.empty() && text.front() == '$') return function_index(table, text);
  std::optional<std::uint64_t> number = parse_decimal_u64(text);
  if (number && *number < table.functions.size()) return number;
  return std::nullopt;
}

void declare_elem_funcs(TSNode node, std::string_view text, std::vector<std::string>& words) {
  // Each identifier, index or nat below node is recorded by its trimmed text. Returning false
  // keeps an index's inner identifier from being recorded a second time.
  visit_subtree(node, [&](TSNode current) {
    std::string_view kind = node_kind(current);
    // The root itself is never recorded; only its descendants are.
    if (ts_node_eq(current, node)) return true;
    if (kind == "identifier" || kind == "index" || kind == "nat") {
      words.emplace_back(trim(node_text(current, text)));
      return false;
    }
    return true;
  });
}

void declare_ref_funcs(TSNode node, std::string_view text, std::vector<std::string>& words) {
  visit_subtree(node, [&](TSNode current) {
    if (node_kind(current) != "instr_plain") return true;
    // Only plain instructions whose text starts with "ref.func" contribute. Returning false below
    // means nothing inside any plain instruction is visited.
    if (trim(node_text(current, text)).starts_with("ref.func")) {
      for_each_child(current, [&](TSNode child) {
        if (is_index_kind(node_kind(child))) words.emplace_back(trim(node_text(child, text)));
      });
    }
    return false;
  });
}

void declare_export_funcs(TSNode node, std::string_view text, std::vector<std::string>& words) {
  visit_subtree(node, [&](TSNode current) {
    if (node_kind(current) != "export_desc_func") return true;
    for_each_child(current, [&](TSNode child) {
      // Only "index" children of a function export description count as declarations.
      if (node_kind(child) == "index") words.emplace_back(trim(node_text(child, text)));
    });
    return false;
  });
}

bool ref_func_at(TSNode node, std::string_view kind, std::string_view text, const SymbolTable& table,
                 const IndexSet& declared, std::vector<DiagnosticRecord>& out) {
  // Plain instructions and the op_ forms are matched by their leading text.
  if ((kind == "instr_plain" || kind == "op_index" || kind == "op_nullary") &&
      trim(node_text(node, text)).starts_with("ref.func")) {
    auto check = [&](TSNode child) {
      if (is_index_kind(node_kind(child)))
        check_ref_func_declared(child, trim(node_text(child, text)), table, declared, out);
    };
    for_each_child(node, [&](TSNode child) {
      check(child);
      // Indices one level down inside op_ children are checked too.
      if (node_kind(child).starts_with("op_")) for_each_child(child, check);
    });
  }
  // The walk never descends into element segments, so references written there are not checked
  // against the declarations.
  return kind != "module_field_elem";
}

void check_ref_funcs(TSNode node, std::string_view text, const SymbolTable& table, const IndexSet& declared,
                     std::vector<DiagnosticRecord>& out) {
  visit_subtree(node,
                [&](TSNode current) { return ref_func_at(current, node_kind(current), text, table, declared, out); });
}

void check_ref_func_declared(TSNode node, std::string_view ref_text, const SymbolTable& table, const IndexSet& declared,
                             std::vector<DiagnosticRecord>& out) {
  std::optional<std::uint64_t> index = resolve_func_index(ref_text, table);
  // A reference that cannot be resolved is left to other checks. The finding quotes the text as
  // written, e.g. "$f".
  if (!index || declared.contains(*index)) return;
  out.push_back(module_finding(fmt::format("undeclared function reference {}", ref_text), node_range(node),
                               "undeclared-func-ref"));
}

bool memory_instruction_at(TSNode node, std::string_view kind, std::string_view text,
                           std::vector<DiagnosticRecord>& out) {
  // Every plain memory instruction is reported without consulting the module's memories. The walk
  // always continues.
  if (kind == "instr_plain" && is_memory_instruction(node_first_word(node, text)))
    out.push_back(module_finding("unknown memory 0", node_range(node), "unknown-memory"));
  return true;
}

void check_memory_instructions(TSNode node, std::string_view text, std::vector<DiagnosticRecord>& out) {
  visit_subtree(node, [&](TSNode current) { return memory_instruction_at(current, node_kind(current), text, out); });
}

bool indirect_call_at(TSNode node, std::string_view kind, std::string_view text, const SymbolTable& table,
                      std::vector<DiagnosticRecord>& out) {
  if (kind == "instr_plain" || kind == "instr_call" || kind == "expr1_call" || kind == "instr_list_call") {
    // A plain instruction that is not an indirect call has no children to search. Call forms are
    // descended into, so indirect calls nested in them are still found.
    if (!is_indirect_call(node_first_word(node, text))) return kind != "instr_plain";
    check_indirect_table(node, node, text, table, out);
    return false;
  }
  if (kind == "expr1_plain") {
    std::optional<TSNode> instr = find_child_by_kind(node, "instr_plain");
    // For the folded form, the finding spans the whole expression.
    if (instr && is_indirect_call(node_first_word(*instr, text))) {
      check_indirect_table(*instr, node, text, table, out);
      return false;
    }
  }
  return true;
}

void check_call_indirect(TSNode node, std::string_view text, const SymbolTable& table,
                         std::vector<DiagnosticRecord>& out) {
  visit_subtree(node, [&](TSNode current) { return indirect_call_at(current, node_kind(current), text, table, out); });
}

void check_indirect_table(TSNode instr, TSNode report, std::string_view text, const SymbolTable& table,
                          std::vector<DiagnosticRecord>& out) {
  // With no table at all, the element-type and type-use checks are skipped.
  if (table.tables.empty()) {
    out.push_back(module_finding("unknown table", node_range(report), "unknown-table"));
    return;
  }
  std::optional<std::uint64_t> selected;
  for_each_child(instr, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (kind != "index" && kind != "identifier") return true;
    std::string_view written = trim(node_text(child, text));
    if (!written.empty() && written.front() == '$') {
      selected = table_index(table, written);
    } else if (std::optional<std::uint64_t> number = parse_int_literal(written);
               number && *number < table.tables.size() && table.tables.size() > 1) {
      selected = number;
    }
    return !selected;
  });
  // The table holds functions: its element type lies under funcref.
  if (!is_subtype(table.tables[selected.value_or(0)].element_type, ValType::Funcref, table))
    out.push_back(module_finding("type mismatch", node_range(report), "type-mismatch"));
  // A written type use is checked in addition to the table's element type.
  if (std::optional<TSNode> type_use = find_child_by_kind(instr, "type_use"))
    check_function_type_use(*type_use, text, table, out);
}

}  // namespace quarnel
