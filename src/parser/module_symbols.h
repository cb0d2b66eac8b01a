#pragma once

#include <tree_sitter/api.h>

#include <string_view>
#include <vector>

#include "parser/symbol_table.h"

namespace quarnel {

// Runs every collection pass, in order, over the module fields below `node`
// (a "module" node or the root).
SymbolTable build_symbol_table(TSNode node, std::string_view text);

// One ModuleSymbols per "module" child of the root, in document order, or
// one for the root itself when it has none. Never empty.
std::vector<ModuleSymbols> collect_module_symbols(const TSTree* tree, std::string_view text);

}  // namespace quarnel
