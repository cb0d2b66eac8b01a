#pragma once

// The operand count of folded instructions: an operator in parentheses with
// its operand expressions, compared with the operator's arity.

#include <tree_sitter/api.h>

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "diagnostics_core/diagnostic.h"
#include "parser/symbol_table.h"

namespace quarnel {

// Checks the operands written in an "expr1_plain" node: too many for a fixed
// arity, or too few where the node is itself an operand and nothing before it
// makes the stack polymorphic. Operands that nested folded instructions lack
// are subtracted from the written count.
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
// nested operand and has no polymorphic predecessor; never too many.
void report_too_few_operands(TSNode node, std::string_view mnemonic, std::size_t got, std::size_t expected,
                             std::string_view text, std::vector<DiagnosticRecord>& out);

// True for "unreachable", "return", and the br, br_table, return_call,
// br_on_null and br_on_non_null instructions, and for any node holding one.
bool is_stack_polymorphic(TSNode node, std::string_view text);

}  // namespace quarnel
