#include "diagnostics_core/collect_diagnostics.h"

#include "diagnostics_core/module_units.h"

namespace quarnel {

std::vector<DiagnosticRecord> collect_diagnostics(TSNode node, std::string_view text, const SymbolTable& table) {
  return module_findings_records(check_module_units(node, text, table));
}

}  // namespace quarnel
