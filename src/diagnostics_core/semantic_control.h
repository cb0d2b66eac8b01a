// The stack effect of one plain instruction: branches, returns, tail calls,
// throws, select, the cast branches, and the default pop-then-push rule with
// the extra checks of global.set, table.init, table.copy and the array
// instructions. Also the result check of tail calls and the try_table catch
// clauses.
#pragma once

#include <tree_sitter/api.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics_core/diagnostic.h"
#include "diagnostics_core/semantic_types.h"
#include "diagnostics_core/type_check.h"

namespace quarnel {

void check_instruction(TypeChecker& checker, const TypingContext& ctx, TSNode node, std::string_view mnemonic);

// True for the instructions after which the rest of the frame is unreachable.
bool ends_reachability(std::string_view mnemonic);

// The depth of the label the instruction's first immediate names; a number
// at or past the open frames is reported as an unknown label.
std::optional<std::size_t> resolve_branch_label(TypeChecker& checker, const TypingContext& ctx, TSNode node);

// Compares the results of a tail-called function with the enclosing function's.
std::optional<DiagnosticRecord> check_tail_call_results(const TypingContext& ctx, TSNode node,
                                                        std::string_view mnemonic);

// A catch clause of a try_table, against the label it branches to.
void check_catch_clause(TypeChecker& checker, const TypingContext& ctx, TSNode node);

// Starts the arm of a flat legacy try at its "catch" or "catch_all" token:
// the arm before it is checked and the arm starts with the tag's params.
void begin_legacy_catch(TypeChecker& checker, const TypingContext& ctx, TSNode token);

// "(none)" or "(i32, (ref $t))", defined types by name where they have one.
std::string format_type_list(const std::vector<ValType>& types, const SymbolTable& table);

}  // namespace quarnel
