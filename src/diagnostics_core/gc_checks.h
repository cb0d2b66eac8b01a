#pragma once

// The field immediate of struct.get, struct.get_s, struct.get_u and
// struct.set against the struct type they name.

#include <tree_sitter/api.h>

#include <string_view>
#include <vector>

#include "diagnostics_core/diagnostic.h"
#include "parser/symbol_table.h"

namespace quarnel {

// The type named is a struct type, the field exists, the signed and unsigned
// gets read a packed field and struct.set writes a mutable one. Types that do
// not resolve are left to the reference checks.
void check_struct_field(TSNode instr_plain, std::string_view text, const SymbolTable& table,
                        std::vector<DiagnosticRecord>& out);

}  // namespace quarnel
