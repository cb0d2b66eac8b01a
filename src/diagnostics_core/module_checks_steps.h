#pragma once

// The module checks of one field, and the readers they share. The checks of
// a unit (unit_checks.h) run them on its fields.

#include <tree_sitter/api.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "diagnostics_core/diagnostic.h"
#include "diagnostics_core/module_checks.h"
#include "diagnostics_core/tree_walk.h"
#include "parser/symbol_table.h"
#include "utils/node.h"

namespace quarnel {

// A pre-order walk of the node and everything below it, in document order,
// with one tree cursor. Each node receives the state its parent handed down
// (`state` for `node` itself) in `visit`(node, state&); the visitor leaves
// in it what the node's children receive and returns whether to look below
// the node. Iterative, since the document decides the depth.
template <typename State, typename Visit>
void walk_subtree(TSNode node, State state, Visit&& visit) {
  ScopedCursor cursor(node);
  std::vector<State> states{state};  // states[d]: what the children of the node at depth d receive
  bool descend = visit(node, states.back());
  while (true) {
    if (descend && ts_tree_cursor_goto_first_child(cursor.get())) {
      states.push_back(states.back());
    } else {
      while (!ts_tree_cursor_goto_next_sibling(cursor.get())) {
        if (states.size() == 1 || !ts_tree_cursor_goto_parent(cursor.get())) return;
        states.pop_back();
      }
      if (states.size() == 1) return;  // a sibling of `node` is not below it
      states.back() = states[states.size() - 2];
    }
    descend = visit(ts_tree_cursor_current_node(cursor.get()), states.back());
  }
}

// Calls `visit` on the node and on every node below it, in document order;
// when `visit` returns false nothing below that node is visited. A visitor
// may also take the kind of the node's parent (empty for `node` itself).
template <typename Visit>
void visit_subtree(TSNode node, Visit&& visit) {
  walk_subtree(node, std::string_view(), [&](TSNode current, std::string_view& kind) {
    std::string_view parent_kind = kind;
    kind = node_kind(current);
    if constexpr (std::is_invocable_v<Visit&, TSNode, std::string_view>)
      return visit(current, parent_kind);
    else
      return visit(current);
  });
}

// The first white-space-separated word of the node's text.
std::string_view node_first_word(TSNode node, std::string_view text);
// The second one; empty when there is none.
std::string_view node_second_word(TSNode node, std::string_view text);

// A finding with a formatted message and an optional code, severity Error.
DiagnosticRecord module_finding(std::string message, Range range, std::optional<std::string_view> code = std::nullopt);

// Index of the entry of a "$" name in one namespace, or none.
std::optional<std::uint64_t> function_index(const SymbolTable& table, std::string_view name);
std::optional<std::uint64_t> global_index(const SymbolTable& table, std::string_view name);
std::optional<std::uint64_t> table_index(const SymbolTable& table, std::string_view name);
std::optional<std::uint64_t> memory_index(const SymbolTable& table, std::string_view name);
std::optional<std::uint64_t> type_index(const SymbolTable& table, std::string_view name);

inline constexpr std::uint64_t NO_BOUND = UINT64_MAX;

// An index as written: a "$" text looked up with `lookup`, else a decimal
// number below `count`; when the node's own text reads as neither, its
// "identifier" and "nat" children are read the same way.
std::optional<std::uint64_t> read_index_node(TSNode node, std::string_view text, const SymbolTable& table,
                                             std::uint64_t count, NameLookup lookup);

// The first direct child of kind "index" or "identifier".
std::optional<TSNode> first_index_child(TSNode node);

// "Inline function type does not match the type reference" when the
// signature has a type use naming a function type and inline groups that
// differ from it.
void report_signature_mismatch(const BlockSignature& signature, std::string_view text, const SymbolTable& table,
                               std::vector<DiagnosticRecord>& out);
// The function type a "type_use" node names; a type of another kind is
// reported ("type {} is not a function type"), and null returned, as for a
// type that is not found.
const CompositeType::Func* check_function_type_use(TSNode type_use, std::string_view text, const SymbolTable& table,
                                                   std::vector<DiagnosticRecord>& out);

// The checks of one field, `field` a child of its "module_field" node.
// Structure.
void check_memory_limits(const MemoryEntry& memory, std::vector<DiagnosticRecord>& out);
void check_table_limits(const TableEntry& table, std::vector<DiagnosticRecord>& out);
// The parameters and locals of one function named twice.
void check_duplicate_locals(const FunctionEntry& function, std::vector<DiagnosticRecord>& out);
// A start function that takes parameters or returns results.
void check_start_function(TSNode field, std::string_view text, const SymbolTable& table,
                          std::vector<DiagnosticRecord>& out);
// The struct fields of a type definition named twice, a tag with results.
void check_definition_parts(TSNode field, std::string_view text, std::vector<DiagnosticRecord>& out);
void check_inline_func_types(TSNode field, std::string_view text, const SymbolTable& table,
                             std::vector<DiagnosticRecord>& out);

// Constant expressions and initialisers.
// The initial value of a table field as written: the "instr" children of its
// "table_fields_type" after the "table_type" (flat, folded or both). Empty
// for a table written without one, with an inline element list, or imported.
std::vector<TSNode> table_initialiser(TSNode table_field);
// `globals_before`: the globals the fields before this one add to the index
// space; `imported_globals`: those the module imports.
void check_field_const_exprs(TSNode field, std::string_view text, const SymbolTable& table,
                             std::uint64_t globals_before, std::uint64_t imported_globals,
                             std::vector<DiagnosticRecord>& out);
// `global_at` and `table_at`: the global and the table the field is, counted
// over the fields before it.
void check_field_initialiser_type(TSNode field, std::string_view text, const SymbolTable& table,
                                  std::uint64_t global_at, std::uint64_t table_at, std::vector<DiagnosticRecord>& out);
void check_field_global_inits(TSNode field, std::string_view text, const SymbolTable& table,
                              std::uint64_t globals_before, std::vector<DiagnosticRecord>& out);

// Segments, references and type indices.
void check_data_target(TSNode field, std::string_view text, const SymbolTable& table,
                       std::vector<DiagnosticRecord>& out);
void check_elem_target(TSNode field, std::string_view text, const SymbolTable& table,
                       std::vector<DiagnosticRecord>& out);
void check_elem_segment_type(TSNode field, std::string_view text, const SymbolTable& table,
                             std::vector<DiagnosticRecord>& out);
void check_non_nullable_table(TSNode field, std::string_view text, std::vector<DiagnosticRecord>& out);
void check_inline_table_elems(TSNode field, std::string_view text, const SymbolTable& table,
                              std::vector<DiagnosticRecord>& out);
// References of a type definition to later definitions; `position` is the
// index of its (first) type.
void check_type_definition(TSNode field, std::string_view text, const SymbolTable& table, std::uint64_t position,
                           std::vector<DiagnosticRecord>& out);

// The checks that look at every instruction: function references, type
// indices, block type uses, memory and indirect-call instructions. They are
// one visitor of a unit's nodes, run by the tree walk, each keeping its
// findings in a list of its own.
enum class BodyList { REF_FUNCS, TYPE_USES, BLOCK_TYPES, MEMORY, INDIRECT };
inline constexpr std::size_t BODY_LIST_COUNT = 5;

struct ModuleBodyChecks {
  static constexpr unsigned REF_FUNCS = 1, TYPE_USES = 2, BLOCK_TYPES = 4, MEMORY = 8, INDIRECT = 16;
  static constexpr unsigned START = REF_FUNCS | TYPE_USES | BLOCK_TYPES;  // what the module node gets

  // The checks of the nodes below a module node or a unit; `functions` are
  // the function fields there, which the walk meets in this order.
  ModuleBodyChecks(std::string_view text, const SymbolTable& table, const IndexSet& declared, std::uint64_t bound,
                   std::vector<TSNode> functions);
  // The checks `checks` at one node of the kind; leaves in it those its children get.
  bool visit(TSNode node, std::string_view kind, unsigned& checks);
  std::vector<DiagnosticRecord>& list(BodyList which);

  std::string_view text;
  const SymbolTable& table;
  const IndexSet& declared;
  std::uint64_t bound;
  unsigned function_checks;   // what a function's nodes get besides
  std::vector<TSNode> functions;
  std::size_t next_function = 0;
  std::vector<DiagnosticRecord> refs, type_uses, blocks, memory, indirect;
};

// The number of type definitions plus the implicit function types of the
// functions without a type use.
std::uint64_t type_index_bound(const SymbolTable& table);

// The checks of ModuleBodyChecks at one node; each returns whether it looks
// below the node.
bool ref_func_at(TSNode node, std::string_view kind, std::string_view text, const SymbolTable& table,
                 const IndexSet& declared, std::vector<DiagnosticRecord>& out);
bool type_use_at(TSNode node, std::string_view kind, std::string_view text, std::uint64_t bound,
                 std::vector<DiagnosticRecord>& out);
bool block_type_use_at(TSNode node, std::string_view kind, std::string_view text, const SymbolTable& table,
                       std::vector<DiagnosticRecord>& out);
bool memory_instruction_at(TSNode node, std::string_view kind, std::string_view text,
                           std::vector<DiagnosticRecord>& out);
bool indirect_call_at(TSNode node, std::string_view kind, std::string_view text, const SymbolTable& table,
                      std::vector<DiagnosticRecord>& out);

}  // namespace quarnel
