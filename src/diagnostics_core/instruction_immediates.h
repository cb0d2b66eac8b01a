#pragma once

// The immediates of one plain instruction: lane indices, then the memory
// argument's offset and alignment, then the struct field.

#include <tree_sitter/api.h>

#include <string_view>
#include <vector>

#include "diagnostics_core/diagnostic.h"
#include "parser/symbol_table.h"

namespace quarnel {

// Runs the lane, offset, alignment and struct-field checks on an
// "instr_plain" node (plain, or the operator of a folded instruction).
void check_instruction_immediates(TSNode instr_plain, std::string_view text, const SymbolTable& table,
                                  std::vector<DiagnosticRecord>& out);

}  // namespace quarnel
