#pragma once

// The memory argument of load, store and atomic instructions: "offset="
// within the 32-bit range of a 32-bit memory, "align=" a power of two no
// larger than the access's natural alignment.

#include <tree_sitter/api.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "diagnostics_core/diagnostic.h"
#include "parser/symbol_table.h"

namespace quarnel {

// The natural alignment in bytes of a memory operator ("i32.load8_s" 1,
// "v128.load" 16, "i64.atomic.rmw32.add_u" 4), as the instruction catalogue
// gives it; none when it is not known.
std::optional<std::uint64_t> natural_alignment(std::string_view op);

// The offset and alignment findings of an "instr_plain" node, in that order.
// The offset range depends on the module's first memory only.
void check_memory_argument(TSNode instr_plain, std::string_view text, const SymbolTable& table,
                           std::vector<DiagnosticRecord>& out);

}  // namespace quarnel
