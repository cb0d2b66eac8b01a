#pragma once

// The drivers of the semantic checks of a document: every check of each
// module, in the order the checks run. The findings keep their byte ranges.

#include <tree_sitter/api.h>

#include <string_view>
#include <vector>

#include "diagnostics_core/collect_diagnostics.h"
#include "diagnostics_core/diagnostic.h"
#include "parser/symbol_table.h"

namespace quarnel {

// Semantic findings of a document with exactly one module table, checked
// from the root.
std::vector<DiagnosticRecord> compute_diagnostics(const TSTree* tree, std::string_view text,
                                                  const ModuleSymbols& module);

// Semantic findings of a document with two or more module tables, or of a
// test script: the i-th module node (parser/script_modules.h) is checked
// against the i-th table, but for the modules whose findings a script does
// not publish.
std::vector<DiagnosticRecord> compute_module_diagnostics(const TSTree* tree, std::string_view text,
                                                         const std::vector<ModuleSymbols>& modules);

// Semantic findings of a document by its module tables, as the server
// publishes them: none without a table, compute_diagnostics for one (of a
// document that is not a script), compute_module_diagnostics otherwise.
std::vector<DiagnosticRecord> compute_semantic_diagnostics(const TSTree* tree, std::string_view text,
                                                           const std::vector<ModuleSymbols>& modules);

}  // namespace quarnel
