#pragma once

// Checks that the names and numbers written where the text refers to a
// function, global, local, label, table, memory, type, tag, data segment or
// element segment exist in the module's symbol table. Every finding is an
// Error without a code.

#include <tree_sitter/api.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "diagnostics_core/diagnostic.h"
#include "parser/symbol_table.h"
#include "utils/index_kind.h"

namespace quarnel {

// Every check takes `function`, the function the node lies in when the
// caller knows it (locals and labels are that function's); without it the
// function is found in the table by the node's position.

// Every identifier and index number at or below the node, checked in one
// index space. Nested folded expressions ("expr") are left to the tree walk.
void check_reference(TSNode node, std::string_view text, const SymbolTable& table, IndexKind kind,
                     std::vector<DiagnosticRecord>& out, const FunctionEntry* function = nullptr);

// The node's first direct "index" child, if any.
void check_first_index(TSNode node, std::string_view text, const SymbolTable& table, IndexKind kind,
                       std::vector<DiagnosticRecord>& out, const FunctionEntry* function = nullptr);

// The type index of struct.get, struct.get_s, struct.get_u and struct.set
// (the field index is not a reference).
void check_struct_access_indices(TSNode node, std::string_view text, const SymbolTable& table, IndexKind kind,
                                 std::vector<DiagnosticRecord>& out, const FunctionEntry* function = nullptr);

// The index children of an instruction (also inside its "instr_plain" and
// "op_" children): the first in first_kind, every later one in rest_kind.
void check_indices_by_position(TSNode node, std::string_view text, const SymbolTable& table, IndexKind first_kind,
                               IndexKind rest_kind, std::vector<DiagnosticRecord>& out,
                               const FunctionEntry* function = nullptr);

// The worker of check_indices_by_position: `position` counts the index
// children met so far over the whole call.
void check_positional_indices(TSNode node, std::string_view text, const SymbolTable& table, IndexKind first_kind,
                              IndexKind rest_kind, std::uint64_t& position, std::vector<DiagnosticRecord>& out,
                              const FunctionEntry* function = nullptr);

// The number of index children found as check_indices_by_position finds them.
std::uint64_t count_index_children(TSNode node);

// table.init and memory.init: a lone index is the segment; with more, the
// first is the table or memory and the rest are segments.
void check_init_indices(TSNode node, std::string_view text, const SymbolTable& table, std::uint64_t index_count,
                        IndexKind container_kind, IndexKind segment_kind, std::vector<DiagnosticRecord>& out,
                        const FunctionEntry* function = nullptr);

}  // namespace quarnel
