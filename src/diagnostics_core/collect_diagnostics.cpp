/*
 * Runs every semantic check of one module through analyse_module and returns its findings
 * unchanged.
 */
#include "diagnostics_core/collect_diagnostics.h"

#include "diagnostics_core/module_analysis.h"

namespace quarnel {

std::vector<DiagnosticRecord> collect_diagnostics(TSNode node, std::string_view text, const SymbolTable& table) {
  return analyse_module(node, text, table);
}

}  // namespace quarnel
