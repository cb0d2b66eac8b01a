#pragma once

// Prepare rename and rename: where a rename can start, and the ranges it
// replaces. The handler sends the refusals to the user.

#include <tree_sitter/api.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "parser/symbol_table.h"
#include "utils/position.h"

namespace quarnel {

// The range of the name or index at an LSP position when a symbol can be
// renamed from there, or none.
std::optional<Range> prepare_rename_range(std::string_view text, const SymbolTable& table, const TSTree* tree,
                                          std::uint32_t line, std::uint32_t character);

// True when a new name is one identifier token: "$" and identifier
// characters ("$count", "$a.b/c"), or "$" and a non-empty quoted name
// ("$\"my name\""). Any other text would break the document at every place
// the rename writes it.
bool is_identifier_token(std::string_view new_name);

enum class RenameOutcome : std::uint8_t {
  Edits,          // the ranges to replace with the new name
  NoSymbol,       // nothing to rename at the position
  UnnamedSymbol,  // the symbol has no "$" name to replace
  NoReferences,   // nothing in the document names the symbol
};

struct RenamePlan {
  RenameOutcome outcome = RenameOutcome::NoSymbol;
  std::vector<Range> ranges;  // byte columns, sorted, declaration included
};

// The ranges that a rename at an LSP position replaces: every reference to
// the symbol there and its declaration, within `module_range` when given.
RenamePlan plan_rename(std::string_view text, const SymbolTable& table, const TSTree* tree, std::uint32_t line,
                       std::uint32_t character, const std::optional<Range>& module_range);

}  // namespace quarnel
