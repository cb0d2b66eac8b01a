#pragma once

// Struct fields as symbols: a field belongs to one struct type and is named
// by its type's index and its own position among the type's fields. Its
// declaration is an "identifier" in a "field" clause of the type definition;
// its uses are the field immediates of "struct.get", "struct.get_s",
// "struct.get_u" and "struct.set".

#include <tree_sitter/api.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "parser/symbol_table.h"

namespace quarnel {

// A field of a struct type: the type's index and the field's index.
struct FieldPosition {
  std::uint64_t type_index = 0;
  std::uint64_t field_index = 0;
};

// The bodies of the type definitions of a container (a "module" node or the
// root), in type-index order: one per "(type ...)" group, also inside "rec".
std::vector<TSNode> type_definition_bodies(TSNode container);

// The field an "identifier" names when it is the name of a "field" clause.
std::optional<FieldPosition> field_declared_by(TSNode identifier);

// The name identifier of a field's declaration in the first container whose
// range lies within `module_range` (any container when none is given).
std::optional<TSNode> field_declaration_name(TSNode root, const FieldPosition& field,
                                             const std::optional<Range>& module_range);

// The type index that a type immediate (an "index" node) names in `table`.
std::optional<std::uint64_t> type_immediate_index(TSNode index, std::string_view text, const SymbolTable& table);
// The same for the immediate's text.
std::optional<std::uint64_t> type_immediate_index(std::string_view immediate, const SymbolTable& table);

// The field of a struct type named by a "$" name (as written) or a decimal
// index; none for a type that is not a struct or a field it lacks.
std::optional<std::uint64_t> struct_field_index(const TypeEntry& type, std::string_view word);

// The name of a struct type's field, as written.
std::optional<std::string> struct_field_name(const TypeEntry& type, std::uint64_t field_index);

}  // namespace quarnel
