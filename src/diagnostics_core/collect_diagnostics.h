#pragma once

// All semantic checks of one module.

#include <tree_sitter/api.h>

#include <string_view>
#include <vector>

#include "diagnostics_core/diagnostic.h"
#include "parser/symbol_table.h"

namespace quarnel {

// The findings of one module, `node` being the node its fields lie below (the
// root or a "module" node): the tree walk's first, then the subtype checks',
// then the module checks', each in its own order; nothing sorted or removed.
std::vector<DiagnosticRecord> collect_diagnostics(TSNode node, std::string_view text, const SymbolTable& table);

}  // namespace quarnel
