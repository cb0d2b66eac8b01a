#pragma once

// The type immediates of the struct and array instructions against the
// types they name, and the field immediate of the struct field accesses.

#include <tree_sitter/api.h>

#include <string_view>
#include <vector>

#include "diagnostics_core/diagnostic.h"
#include "parser/symbol_table.h"

namespace quarnel {

// The type named is a struct type (an array type for the array
// instructions, a function type for call_ref), the field exists, the signed and unsigned gets read a
// packed field or element and the plain gets an unpacked one, and
// struct.set writes a mutable field. Types that do not resolve are left to
// the reference checks.
void check_struct_field(TSNode instr_plain, std::string_view text, const SymbolTable& table,
                        std::vector<DiagnosticRecord>& out);

}  // namespace quarnel
