#pragma once

#include <tree_sitter/api.h>

#include <string_view>
#include <vector>

#include "diagnostics_core/diagnostic.h"
#include "native/lsp/types.h"
#include "parser/symbol_table.h"

namespace quarnel {

// All semantic checks of one module, `node` being the node below which its
// fields lie (the root or a "module" node): the tree walk's findings, then
// the subtype checks', then the module checks', each in its own order.
std::vector<DiagnosticRecord> collect_diagnostics(TSNode node, std::string_view text, const SymbolTable& table);

// Semantic diagnostics of a document with exactly one module table, checked
// from the root.
std::vector<lsp::Diagnostic> compute_diagnostics(const TSTree* tree, std::string_view text,
                                                 const ModuleSymbols& module);

// Semantic diagnostics of a document with two or more module tables: the
// i-th "module" child of the root is checked against the i-th table.
std::vector<lsp::Diagnostic> compute_module_diagnostics(const TSTree* tree, std::string_view text,
                                                        const std::vector<ModuleSymbols>& modules);

// Converts records in order, each range into UTF-16 code units of `text`.
void append_lsp_diagnostics(std::vector<DiagnosticRecord> records, std::string_view text, const LineStarts& lines,
                            std::vector<lsp::Diagnostic>& out);

}  // namespace quarnel
