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

// The type pass: every type definition and recursion group, in order. Every
// type name is bound before any named reference inside a definition is
// resolved, so a definition may name itself and any member of its group.
void collect_types(TSNode node, std::string_view text, SymbolTable& table);

TypeEntry parse_type_definition(TSNode field, std::string_view text, std::uint64_t index);

// Pushes the members of one "rec" group, their references resolved against
// the table with the group's names bound; answers (next type index, group + 1).
std::pair<std::uint64_t, std::uint64_t> parse_rec_group(TSNode field, std::string_view text, SymbolTable& table,
                                                        std::uint64_t first_index, std::uint64_t group);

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
