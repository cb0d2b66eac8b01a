/*
 * Builds a finding that owns a copy of the message; severity, source and code keep their defaults.
 */
#include "diagnostics_core/diagnostic.h"

namespace quarnel {

DiagnosticRecord new_diagnostic(std::string_view message, Range range) {
  DiagnosticRecord record;
  record.message = std::string(message);
  record.range = range;
  return record;
}

}  // namespace quarnel
