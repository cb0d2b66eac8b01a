#pragma once

// Notes on the memory an instruction uses: atomic instructions in a module
// without shared memory, and the 64-bit operand forms of memory64.

#include <tree_sitter/api.h>

#include <string_view>
#include <vector>

#include "diagnostics_core/diagnostic.h"
#include "parser/symbol_table.h"

namespace quarnel {

// The memory an instruction addresses: the first "index" child that is a "$"
// name or a decimal number decides; without one, the module's first memory.
// Null when the index does not resolve or the module has no memory.
const MemoryEntry* instruction_memory(TSNode node, std::string_view text, const SymbolTable& table);

// A warning on an atomic instruction (not "atomic.fence"); the caller asks
// only for modules whose memories are all unshared.
void check_atomic_needs_shared(TSNode node, std::string_view mnemonic, std::vector<DiagnosticRecord>& out);

// Hints on memory.size, memory.grow, loads, stores, memory.copy and
// memory.fill whose memory is 64-bit: they take and give i64 addresses.
void check_memory64_operands(TSNode node, std::string_view text, const SymbolTable& table,
                             std::string_view mnemonic, std::vector<DiagnosticRecord>& out);

}  // namespace quarnel
