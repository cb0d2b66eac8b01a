#pragma once

// Go to definition: the range of the name that defines the word under the
// cursor, resolved in one module's symbol table.

#include <tree_sitter/api.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "parser/symbol_table.h"
#include "utils/position.h"

namespace quarnel {

// The name range (byte columns) of the definition of the word at an LSP
// position (character in UTF-16 code units), or none. A struct field's
// declaration is looked for in the container within `module_range` when it
// is given.
std::optional<Range> find_definition(std::string_view text, const SymbolTable& table, const TSTree* tree,
                                     std::uint32_t line, std::uint32_t character,
                                     const std::optional<Range>& module_range);

}  // namespace quarnel
