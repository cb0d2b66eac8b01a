#pragma once

#include <tree_sitter/api.h>

#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "parser/field_recovery.h"
#include "parser/symbol_table.h"
#include "parser/unit_symbols.h"

namespace quarnel {

// Runs every collection pass, in order, over the module fields below `node`
// (a "module" node or the root).
SymbolTable build_symbol_table(TSNode node, std::string_view text);

// The ModuleSymbols of one module node; `place`, when given, is where it
// stands in a test script.
ModuleSymbols module_symbols(TSNode node, std::string_view text, const ScriptPlace* place = nullptr);

// The ModuleSymbols of the module whose units are `units` (the children of
// `container`, in order), read unit by unit with the earlier `readings` as
// assemble_symbol_table reads them, marked as the recovery the tree was
// parsed through says (see collect_module_symbols).
ModuleSymbols assemble_module_symbols(TSNode container, std::span<const TSNode> units, std::string_view text,
                                      const FieldRecovery* recovery,
                                      std::vector<std::shared_ptr<const UnitSymbols>>& readings,
                                      const ScriptPlace* place = nullptr);

// One ModuleSymbols per "module" child of the root, in document order, or
// one for the root itself when it has none; in a test script one per module
// form (script_modules.h), each with its place. Never empty. With the recovery
// the tree was parsed through, the functions of a field closed before its
// body began have an open signature, and a field whose name its analysis
// text leaves out keeps it.
//
// With `readings`, a document with at most one "module" child reads its
// units as assemble_symbol_table does, taking the earlier readings it is
// given (one per unit, in order) and leaving each unit's reading there; a
// document with more modules clears them. `units`, when given, are the
// units of the one module (module_units of its node), found by the caller.
std::vector<ModuleSymbols> collect_module_symbols(const TSTree* tree, std::string_view text,
                                                  const FieldRecovery* recovery = nullptr,
                                                  std::vector<std::shared_ptr<const UnitSymbols>>* readings = nullptr,
                                                  std::span<const TSNode> units = {});

}  // namespace quarnel
