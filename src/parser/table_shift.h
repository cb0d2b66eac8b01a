#pragma once

// A symbol table carried over an edit that leaves every entry's reading
// unchanged, such as one inside a function body: the entries move with the
// text, and the edited function's body facts are read again.

#include <tree_sitter/api.h>

#include <string_view>

#include "parser/symbol_table.h"

namespace quarnel {

// Moves every position of the table at or after the edit's old end to where
// the edit puts it; positions before the edit's start stay. No position may
// lie within the edited bytes.
void shift_symbol_table(SymbolTable& table, const TSInputEdit& edit);

// The defined function whose definition spanned the bytes [start, end), or null.
FunctionEntry* function_spanning(SymbolTable& table, std::uint64_t start, std::uint64_t end);

}  // namespace quarnel
