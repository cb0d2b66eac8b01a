#pragma once

// The operand count of folded instructions: an operator in parentheses with
// its operand expressions, compared with the operator's arity.

#include <tree_sitter/api.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "diagnostics_core/diagnostic.h"
#include "parser/symbol_table.h"

namespace quarnel {

// Checks the operands written in an "expr1_plain" node: too few where the
// node is itself an operand, nothing before it makes the stack polymorphic
// and no value can be on the stack before the instruction of its
// instruction list that holds it (an earlier instruction may leave one, so
// may a block's parameters). Operands that nested folded instructions lack
// are subtracted from the written count. More operands than the arity are
// no finding: they unfold in order, the first ones staying on the stack.
void check_folded_operand_count(TSNode node, std::string_view text, const SymbolTable& table,
                                std::vector<DiagnosticRecord>& out);

// The text of the first index or identifier of the folded node's operator
// (the called function, the type, the tag), trimmed.
std::optional<std::string_view> folded_target_immediate(TSNode node, std::string_view text);

// True when an enclosing folded expression takes the node, through any depth
// of blocks, as an operand.
bool is_nested_operand(TSNode node);

// True when one of the node's operands, or something that starts before it in
// an enclosing expression or instruction list of its function, makes the
// stack polymorphic.
bool has_polymorphic_predecessor(TSNode node, std::string_view text);

// Reports `got` operands of `expected` when 0 < got < expected, the node is a
// nested operand, has no polymorphic predecessor and no value can precede it
// on the stack; never too many.
void report_too_few_operands(TSNode node, std::string_view mnemonic, std::size_t got, std::size_t expected,
                             std::string_view text, const SymbolTable& table, std::vector<DiagnosticRecord>& out);

// True for "unreachable", "return", and the br, br_table, return_call,
// br_on_null and br_on_non_null instructions, and for any node holding one.
bool is_stack_polymorphic(TSNode node, std::string_view text);

// What the folded checks know of the items of one function body (the
// children of its "instr_list"), read only as far as a check asks, and kept
// by the checks of a function field from one walk of the body to the next
// (function_checks.h). Two questions are asked of the items that start before
// a position: does one make the stack polymorphic, may one leave a value.
// Each is answered from the first item that does, once it is read, and from
// how far the items have been read.
struct ItemScan {
  static constexpr std::uint32_t NONE = UINT32_MAX;
  std::uint32_t found = NONE;  // the start byte of the first item that does; NONE: none read
  // The start of the first item not read (never one of no width, which is
  // read with the item before it); NONE once every item is read.
  std::uint32_t next = 0;
  bool started = false;  // whether any item was read
  friend bool operator==(const ItemScan&, const ItemScan&) = default;
};
struct BodyItemFacts {
  TSNode list{};  // the body's "instr_list" in the tree being walked
  ItemScan polymorphic;
  ItemScan values;
  std::uint32_t asked = 0;  // the furthest position a question was asked about; 0: none
};

// What a scan knows, without reading, of the items before `position`: true
// or false, or none when it has not read that far.
std::optional<bool> known_before(const ItemScan& scan, std::uint32_t position);

// What the folded checks of one walk remember about the one tree it walks, so
// that a deep or long body is not examined again for each folded instruction
// in it: facts about the ancestors along the walk's path, and which subtrees
// hold a stack-polymorphic instruction. With `body` given, the questions
// about that body's items go to it.
struct FoldedCheckCache {
  struct PathFacts {
    const void* id = nullptr;  // the ancestor these facts are about
    int stop = -1;             // depth of the nearest "module_field_func", "func" or "module" at or above it
    bool nested = false;       // is_nested_operand of a child of it
    int list = -1;             // depth of the nearest "instr_list" or stop at or above it
  };
  std::vector<PathFacts> path;  // by depth
  std::unordered_map<const void*, bool> polymorphic;
  std::unordered_map<const void*, std::uint32_t> first_polymorphic_child;  // start byte; UINT32_MAX: none
  BodyItemFacts* body = nullptr;
};

// Whether an item of the body of `facts` that starts before `position` makes
// the stack polymorphic, or may leave a value (values_before's test of an
// instruction list, for the body of a function); the items are read as far
// as the question needs.
bool body_polymorphic_before(BodyItemFacts& facts, std::uint32_t position, std::string_view text,
                             FoldedCheckCache& cache);
bool body_values_before(BodyItemFacts& facts, std::uint32_t position, std::string_view text,
                        const SymbolTable& table, FoldedCheckCache& cache);

// The same checks and answers for a walk that knows the node's ancestors
// (the root first, the parent last) and keeps one cache for the whole tree.
void check_folded_operand_count(TSNode node, std::span<const TSNode> ancestors, std::string_view text,
                                const SymbolTable& table, FoldedCheckCache& cache,
                                std::vector<DiagnosticRecord>& out);
bool is_nested_operand(std::span<const TSNode> ancestors, FoldedCheckCache& cache);
bool has_polymorphic_predecessor(TSNode node, std::span<const TSNode> ancestors, std::string_view text,
                                 FoldedCheckCache& cache);

}  // namespace quarnel
