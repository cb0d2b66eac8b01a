#pragma once

// Hover: one markdown text for the position under the cursor. The built-in
// documentation of a keyword, type, instruction or annotation, a short
// summary of an instruction without documentation, or a description of one
// of the document's own definitions from the module's symbol table.

#include <tree_sitter/api.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "features/request_context.h"
#include "parser/symbol_table.h"

namespace quarnel {

// The hover text at the cursor, drawing on the symbol table of the module
// there; none when nothing applies.
std::optional<std::string> hover(const RequestContext& at);

// The formatters. `word` is the text under the cursor as typed ("$counter"),
// shown in place of the entry's stored name (nothing for an item without a
// name); value types are written as the text writes them, a defined type by
// its name from `table`.
std::string hover_function(const FunctionEntry& function, const SymbolTable& table, bool with_doc = true);
std::string hover_global(std::string_view word, const GlobalEntry& global, const SymbolTable& table);
std::string hover_param(std::string_view word, const Variable& param, const SymbolTable& table);
std::string hover_local(std::string_view word, const Variable& local, const SymbolTable& table);
std::string hover_label(const BlockLabel& label);
std::string hover_table(std::string_view word, const TableEntry& table, const SymbolTable& symbols);
std::string hover_memory(std::string_view word, const MemoryEntry& memory);
// The type's whole definition.
std::string hover_type(std::string_view word, const TypeEntry& type, const SymbolTable& table);
std::string hover_tag(std::string_view word, std::span<const ValType> params, const SymbolTable& table);
std::string hover_data(std::string_view word, const DataEntry& data);
std::string hover_elem(std::string_view word, std::span<const std::string> func_refs);
// A struct field, the `position`-th of the type shown as `type_name`.
std::string hover_field(const FieldType& field, std::size_t position, std::string_view type_name,
                        const SymbolTable& table);

// A struct field named like the word: the type named after a struct
// instruction on the cursor's line, else, on a field line, the type declared
// on the nearest line above that opens a "(type $name"; none when neither
// holds such a field.
std::optional<std::string> hover_struct_field(std::string_view word, const SymbolTable& table, std::string_view text,
                                              std::optional<std::string_view> line_text);

}  // namespace quarnel
