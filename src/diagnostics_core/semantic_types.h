// Operand and result types of plain instructions, and the lookups of the
// module items an instruction names by its immediates.
#pragma once

#include <tree_sitter/api.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "parser/symbol_table.h"
#include "parser/value_type.h"
#include "utils/instruction_catalogue.h"

namespace quarnel {

// What the typing of one function body reads: the document text the tree was
// parsed from and the module's symbol table. Both are borrowed.
struct TypingContext {
  std::string_view text;
  const SymbolTable& table;
  // The function whose body is typed, when the caller has its entry; else
  // it is found in the table by the position of the node asked about.
  const FunctionEntry* function = nullptr;
};

// The function that holds the node: the context's, else the one the table
// places there.
const FunctionEntry* enclosing_function(const TypingContext& ctx, TSNode node);

// Immediates, read from the instruction node's children (a null node has none).
std::optional<std::string_view> first_immediate(const TypingContext& ctx, TSNode node);
std::vector<std::string_view> collect_immediates(const TypingContext& ctx, TSNode node);
std::uint64_t fixed_length_immediate(const TypingContext& ctx, TSNode node);

// Module items named by an immediate.
const FunctionEntry* lookup_function(const SymbolTable& table, std::string_view text);
const TypeEntry* immediate_type_entry(const TypingContext& ctx, TSNode node);
// The element type of the array type named by the first immediate; I32 for
// the packed types; Unknown when it is not an array type or not found.
ValType array_element_operand(const TypingContext& ctx, TSNode node);
const TableEntry* table_of_first_immediate(const TypingContext& ctx, TSNode node);
const TableEntry* table_of_leading_immediate(const TypingContext& ctx, TSNode node);
const TableEntry* table_by_name_or_literal(const SymbolTable& table, std::string_view text);
const ElemEntry* elem_by_name_or_literal(const SymbolTable& table, std::string_view text);
const TypeEntry* type_by_name_or_literal(const SymbolTable& table, std::string_view text);
const TagEntry* tag_by_name_or_literal(const SymbolTable& table, std::string_view text);
ValType table_index_type(const TypingContext& ctx, TSNode node);
ValType table_element_type(const TypingContext& ctx, TSNode node);
ValType memory_address_type(const TypingContext& ctx, TSNode node);
std::optional<ValType> local_type(const TypingContext& ctx, TSNode node);
std::optional<ValType> global_value_type(const TypingContext& ctx, TSNode node);

// The value type a mnemonic's "i32." (or i64, f32, f64, v128) names.
std::optional<ValType> numeric_prefix_type(std::string_view mnemonic);

// The result annotation of a "select": none without one; its types (one in
// a valid text), and the one type, Unknown when there is not exactly one.
std::optional<std::vector<ValType>> select_annotation_types(const TypingContext& ctx, TSNode node);
std::optional<ValType> select_annotation_type(const TypingContext& ctx, TSNode node);

// A reference type written as an immediate: "(ref null? ht)", a heap type
// alone (non-null) or an abbreviation such as "anyref" (nullable); none for
// a node that writes no type.
std::optional<ValType> written_ref_type(const TypingContext& ctx, TSNode node);
// The reference types an instruction writes after `skip` leading indices
// (a label), among its children and inside its "op_" children.
std::vector<ValType> written_ref_types(const TypingContext& ctx, TSNode node, std::size_t skip);
// The type a ref.test or ref.cast tests for.
std::optional<ValType> cast_target_type(const TypingContext& ctx, TSNode node);
// The type of the struct field a struct.get or struct.set names (its first
// immediate the struct type, its second the field), unpacked (i8 and i16
// read as i32).
std::optional<ValType> named_field_type(const TypingContext& ctx, TSNode node);

// Block and call signatures read from the tree.
std::vector<ValType> value_types_of_group(const TypingContext& ctx, TSNode group);
const TypeEntry* type_use_entry(const TypingContext& ctx, TSNode type_use);
// The declared function type a call_indirect names, when it names one.
const TypeEntry* call_indirect_type_entry(const TypingContext& ctx, TSNode node);
std::vector<ValType> call_indirect_operand_types(const TypingContext& ctx, TSNode node);
std::vector<ValType> call_indirect_result_types(const TypingContext& ctx, TSNode node);

// The operand and result types a catalogue row fixes (utils/
// instruction_catalogue.h): none for operands its row leaves to the
// instruction's immediates and the module, or that the checks do not know;
// `pushed` is the results made up to the row's result count with Unknown.
struct FixedTypes {
  std::optional<std::vector<ValType>> operands;
  std::vector<ValType> results;
  std::vector<ValType> pushed;
};
const FixedTypes& fixed_types(const InstructionFacts& facts);

// Operand lists, the deepest operand first. operand_types answers none when
// the catalogue has no list for the instruction; instruction_operands then
// falls back to its operand counts, as Unknown values.
std::optional<std::vector<ValType>> operand_types(const TypingContext& ctx, TSNode node, std::string_view mnemonic);
std::optional<std::vector<ValType>> operand_types(const TypingContext& ctx, TSNode node, const InstructionFacts& facts);
std::vector<ValType> instruction_operands(const TypingContext& ctx, TSNode node, std::string_view mnemonic);
std::vector<ValType> instruction_operands(const TypingContext& ctx, TSNode node, const InstructionFacts& facts);

// Result lists, the first pushed first.
std::vector<ValType> result_types(const TypingContext& ctx, TSNode node, std::string_view mnemonic);
std::vector<ValType> result_types(const TypingContext& ctx, TSNode node, const InstructionFacts& facts);
std::vector<ValType> call_result_types(const TypingContext& ctx, TSNode node);
std::vector<ValType> call_ref_result_types(const TypingContext& ctx, TSNode node);

}  // namespace quarnel
