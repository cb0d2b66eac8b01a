#include "diagnostics_core/diagnostic.h"

namespace quarnel {

DiagnosticRecord new_diagnostic(std::string_view message, Range range) {
  DiagnosticRecord record;
  record.message = std::string(message);
  record.range = range;
  return record;
}

namespace {

lsp::Diagnostic to_lsp(DiagnosticRecord&& record, const Range& range) {
  lsp::Diagnostic diagnostic;
  diagnostic.range = lsp::Range{lsp::Position{range.start_line, range.start_character},
                                lsp::Position{range.end_line, range.end_character}};
  diagnostic.severity = static_cast<int>(record.severity);
  if (record.code) diagnostic.code = std::string(*record.code);
  diagnostic.source = std::string(record.source);
  diagnostic.message = std::move(record.message);
  return diagnostic;
}

}  // namespace

lsp::Diagnostic to_lsp_diagnostic(DiagnosticRecord record, std::string_view text) {
  Range range = range_to_lsp(text, record.range);
  return to_lsp(std::move(record), range);
}

lsp::Diagnostic to_lsp_diagnostic(DiagnosticRecord record, std::string_view text, const LineStarts& lines) {
  Range range = range_to_lsp(text, lines, record.range);
  return to_lsp(std::move(record), range);
}

}  // namespace quarnel
