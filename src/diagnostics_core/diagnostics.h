#pragma once

#include <tree_sitter/api.h>

#include <string_view>
#include <vector>

#include "diagnostics_core/collect_diagnostics.h"
#include "diagnostics_core/diagnostic.h"
#include "native/lsp/types.h"
#include "parser/symbol_table.h"

namespace quarnel {

// Semantic diagnostics of a document with exactly one module table, checked
// from the root.
std::vector<lsp::Diagnostic> compute_diagnostics(const TSTree* tree, std::string_view text,
                                                 const ModuleSymbols& module);

// Semantic diagnostics of a document with two or more module tables: the
// i-th "module" child of the root is checked against the i-th table.
std::vector<lsp::Diagnostic> compute_module_diagnostics(const TSTree* tree, std::string_view text,
                                                        const std::vector<ModuleSymbols>& modules);

// Semantic diagnostics of a document by its module tables, as the server
// publishes them: none without a table, compute_diagnostics for one,
// compute_module_diagnostics for two or more.
std::vector<lsp::Diagnostic> compute_semantic_diagnostics(const TSTree* tree, std::string_view text,
                                                          const std::vector<ModuleSymbols>& modules);

// Converts records in order, each range into UTF-16 code units of `text`.
void append_lsp_diagnostics(std::vector<DiagnosticRecord> records, std::string_view text, const LineStarts& lines,
                            std::vector<lsp::Diagnostic>& out);

}  // namespace quarnel
