#pragma once

#include <tree_sitter/api.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "parser/symbol_table.h"

namespace quarnel {

// The type pass reads every type definition and recursion group in order,
// then resolves their named references: every type name is bound before any
// named reference inside a definition is resolved, so a definition may name
// itself and any member of its group.

// The next type's index and group.
struct TypeCounters {
  std::uint64_t index = 0;
  std::uint64_t group = 0;
};
// A definition read but not resolved yet: its position in the types, and
// the node of its body.
using TypeBody = std::pair<std::size_t, TSNode>;

// Pushes the definitions of a "module_field_type" or "module_field_rec"
// field, their named references unresolved, and appends their bodies.
void read_type_field(TSNode field, std::string_view text, SymbolTable& table, TypeCounters& next,
                     std::vector<TypeBody>& bodies);
// Resolves the named references of the bodies, every type being read.
void resolve_type_bodies(std::string_view text, SymbolTable& table, const std::vector<TypeBody>& bodies);

TypeEntry parse_type_definition(TSNode field, std::string_view text, std::uint64_t index);


TypeEntry parse_rec_member(TSNode body, std::string_view text, std::uint64_t index, std::optional<std::string> name,
                           std::optional<Range> name_range);

CompositeType::Struct parse_struct_type(TSNode node, std::string_view text);
CompositeType::Array parse_array_type(TSNode node, std::string_view text);
std::vector<FieldType> parse_field(TSNode node, std::string_view text);
std::pair<ValType, bool> parse_storage_type(TSNode node, std::string_view text);

// Replaces the Structref placeholders of one definition by the named types
// visible in `table`.
void resolve_composite_placeholders(TSNode node, std::string_view text, const SymbolTable& table,
                                    CompositeType& composite);
void resolve_placeholder_at(TSNode node, std::string_view text, const SymbolTable& table, std::vector<ValType>& list,
                            std::size_t& counter);

}  // namespace quarnel
