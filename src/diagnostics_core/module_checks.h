#pragma once

// Module-level checks: the rules of one module that neither the tree walk nor
// the type checker covers. They read the symbol table and the module's
// top-level fields, in a fixed order:
//   structure    limits, duplicate locals, start, export names, import order,
//                duplicate identifiers and struct fields, tag results, inline
//                function types;
//   constants    constant expressions, initialiser types, global references
//                of global initialisers;
//   segments     segment targets and element types, declared function
//                references, type indices, block type uses, non-nullable
//                tables, memory and indirect-call instructions, inline table
//                elements.

#include <tree_sitter/api.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "diagnostics_core/diagnostic.h"
#include "diagnostics_core/tree_walk.h"
#include "parser/symbol_table.h"
#include "parser/value_type.h"

namespace quarnel {

// Every module check of the module below `node` (the root or a "module"
// node), appending findings in the order of the checks.
void check_module(TSNode node, std::string_view text, const SymbolTable& table, std::vector<DiagnosticRecord>& out);

// ------------------------------------------------------------------ structure

// Text form of a "$" identifier or export name to the range it was first
// met at.
using FirstUses = std::unordered_map<std::string, Range, NameHash, std::equal_to<>>;
using TextSet = std::unordered_set<std::string, NameHash, std::equal_to<>>;

// The text of the node's first "name" child, without its quotes.
std::optional<std::string_view> export_name(TSNode node, std::string_view text);

// Field names repeated within one type definition.
void check_struct_fields(TSNode node, std::string_view text, std::vector<DiagnosticRecord>& out);
void check_duplicate_fields(TSNode struct_type, std::string_view text, TextSet& fields,
                            std::vector<DiagnosticRecord>& out);

// A tag declared with results.
void check_tag_type(TSNode node, std::vector<DiagnosticRecord>& out);

// The type definition a "type_use" node names, or null.
const TypeEntry* resolve_type_use(TSNode type_use, std::string_view text, const SymbolTable& table);

// The value types written below the node: the value-type keywords and the
// references to a type definition (by name or number, resolved in the
// table); `Unknown` for every other form.
void collect_value_types(TSNode node, std::string_view text, const SymbolTable& table, std::vector<ValType>& list);

// Same length, same variants, and the same index for references (no
// subtyping).
bool same_value_types(const std::vector<ValType>& a, const std::vector<ValType>& b);

// ------------------------------------------------------------------ constants

// How many instructions an initialiser holds (a folded expression counts
// once) and the type of the last one that has a known type; `height` is the
// number of values the instructions leave on the stack together, when the
// stack effect of each is known (an extended constant expression written
// flat, such as "i32.const 1 i32.const 2 i32.add", is three instructions
// that leave one value).
struct ConstExprType {
  std::uint64_t count = 0;
  std::optional<ValType> type;
  std::optional<std::int64_t> height = 0;
};

// Reports what is no constant expression below the node; `limit` bounds the
// global indices that global.get may read.
void check_const_expr(TSNode node, std::string_view text, const SymbolTable& table, std::uint64_t limit,
                      std::vector<DiagnosticRecord>& out);
void check_const_instr(TSNode instr, TSNode report, std::string_view text, const SymbolTable& table,
                       std::uint64_t limit, std::vector<DiagnosticRecord>& out);
void check_offset_expr(TSNode segment, std::string_view text, const SymbolTable& table,
                       std::vector<DiagnosticRecord>& out);

ConstExprType const_expr_type(TSNode node, std::string_view text, const SymbolTable& table);
std::optional<ValType> const_instr_type(std::string_view mnemonic, TSNode instr, std::string_view text,
                                        const SymbolTable& table);

// global.get of a global at or beyond `limit` inside a global initialiser.
void check_global_init_refs(TSNode node, std::string_view text, const SymbolTable& table, std::uint64_t limit,
                            std::vector<DiagnosticRecord>& out);
std::optional<std::uint64_t> resolve_global_index(TSNode node, std::string_view text, const SymbolTable& table);

// ------------------------------------------------------------------ segments

// The index of the entry of that name in one namespace, or none.
using NameLookup = std::optional<std::uint64_t> (*)(const SymbolTable& table, std::string_view name);

// An active segment of kind `field_kind` whose target (named by its
// `use_kind` child, else 0) is not below `count`.
void check_segment_target(TSNode field, std::string_view text, const SymbolTable& table, std::uint64_t count,
                          std::string_view field_kind, std::string_view use_kind, NameLookup lookup,
                          std::string_view word, std::vector<DiagnosticRecord>& out);

// The function indices that a segment, table, global or export declares:
// each reference as written ("$" name or number), resolved by
// resolve_func_index.
using IndexSet = std::unordered_set<std::uint64_t>;
std::optional<std::uint64_t> resolve_func_index(std::string_view text, const SymbolTable& table);
void declare_elem_funcs(TSNode node, std::string_view text, std::vector<std::string>& words);
void declare_ref_funcs(TSNode node, std::string_view text, std::vector<std::string>& words);
void declare_export_funcs(TSNode node, std::string_view text, std::vector<std::string>& words);
// ref.func of a function that is not declared.
void check_ref_funcs(TSNode node, std::string_view text, const SymbolTable& table, const IndexSet& declared,
                     std::vector<DiagnosticRecord>& out);
void check_ref_func_declared(TSNode node, std::string_view ref_text, const SymbolTable& table, const IndexSet& declared,
                             std::vector<DiagnosticRecord>& out);

// Type indices at or beyond `bound` in type uses and reference types.
void check_type_uses(TSNode node, std::string_view text, std::uint64_t bound, std::vector<DiagnosticRecord>& out);
void check_type_index(TSNode report, TSNode node, std::string_view text, std::uint64_t bound,
                      std::vector<DiagnosticRecord>& out);
// References of a type definition to definitions after `bound`.
void check_type_def_refs(TSNode node, std::string_view text, const SymbolTable& table, std::uint64_t bound,
                         std::vector<DiagnosticRecord>& out);
void check_type_def_ref(TSNode node, std::string_view text, const SymbolTable& table, std::uint64_t bound,
                        std::vector<DiagnosticRecord>& out);

// The written signature of a block: its last type use and its inline
// parameter and result types; `seen` when it has a parameter or result group.
struct BlockSignature {
  std::optional<TSNode> type_use;
  std::vector<ValType> params;
  std::vector<ValType> results;
  bool seen = false;
};
BlockSignature collect_block_signature(TSNode node, std::string_view text, const SymbolTable& table);
// Blocks whose inline signature differs from their type use.
void check_block_type_uses(TSNode node, std::string_view text, const SymbolTable& table,
                           std::vector<DiagnosticRecord>& out);

// Memory instructions of a module without memories.
void check_memory_instructions(TSNode node, std::string_view text, std::vector<DiagnosticRecord>& out);
// Indirect calls without a table, or through a table of external references.
void check_call_indirect(TSNode node, std::string_view text, const SymbolTable& table,
                         std::vector<DiagnosticRecord>& out);
void check_indirect_table(TSNode instr, TSNode report, std::string_view text, const SymbolTable& table,
                          std::vector<DiagnosticRecord>& out);
// Function indices of a table's inline elements beyond the functions.
void check_table_elems(TSNode node, std::string_view text, std::uint64_t function_count,
                       std::vector<DiagnosticRecord>& out);

}  // namespace quarnel
