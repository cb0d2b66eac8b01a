// The instruction walk of a function body: plain instructions, flat blocks,
// folded expressions and the call_indirect forms are typed in execution
// order on a TypeChecker.
#pragma once

#include <tree_sitter/api.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics_core/diagnostic.h"
#include "diagnostics_core/semantic_types.h"
#include "diagnostics_core/type_check.h"
#include "parser/symbol_table.h"

namespace quarnel {

// The operand-stack type check of one function: when the "module_field_func"
// node has an instruction list, its body is typed against the declared
// results and the findings are appended to `out` in the order they were made.
// `function`, when given, is the function's entry (its locals); otherwise
// the entry is found in the table by position.
void check_function_body(TSNode function_node, std::string_view text, const SymbolTable& table,
                         const std::vector<ValType>& results, std::vector<DiagnosticRecord>& out,
                         const FunctionEntry* function = nullptr);
// The same check of a function's "instr_list" node, already found.
void check_function_instructions(TSNode body, std::string_view text, const SymbolTable& table,
                                 const std::vector<ValType>& results, std::vector<DiagnosticRecord>& out,
                                 const FunctionEntry* function = nullptr);

// The same check one item of the body (a child of its "instr_list") at a
// time, for a caller that keeps the checker between items
// (function_checks.h): the function's frame opened, each item typed in turn,
// then the frame closed at the body's end. check_function_instructions is
// these over every item, its findings those the checker gathers.
void begin_function_typing(TypeChecker& checker, const std::vector<ValType>& results, const SymbolTable& table);
void type_body_item(TypeChecker& checker, const TypingContext& ctx, TSNode item);
void end_function_typing(TypeChecker& checker, TSNode body);

// Dispatch of instruction nodes by kind. Each runs the walk from that node on a
// stack of its own, so the depth of the nesting costs no call stack.
void check_instruction_list(TypeChecker& checker, const TypingContext& ctx, TSNode node);
void check_instruction_node(TypeChecker& checker, const TypingContext& ctx, TSNode node);
void check_block(TypeChecker& checker, const TypingContext& ctx, TSNode node);
void check_block_body(TypeChecker& checker, const TypingContext& ctx, TSNode node);
void check_folded_expression(TypeChecker& checker, const TypingContext& ctx, TSNode node);
void check_call_node(TypeChecker& checker, const TypingContext& ctx, TSNode node);
void check_list_call(TypeChecker& checker, const TypingContext& ctx, TSNode node);

// The mnemonic of an "instr_plain" node.
std::optional<std::string_view> instruction_name(TSNode node, std::string_view text);

// A block's label (normalised), parameter and result types.
std::optional<std::string> block_label(const TypingContext& ctx, TSNode node);
std::vector<ValType> block_params(const TypingContext& ctx, TSNode node);
std::vector<ValType> block_results(const TypingContext& ctx, TSNode node);

bool is_block_body_kind(std::string_view kind);

}  // namespace quarnel
