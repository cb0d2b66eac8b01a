/*
 * Turns diagnostic records into LSP diagnostics. Each public form converts the record's byte range
 * first, and only then hands the record to with_range, which moves its message out, so every
 * record passed in is consumed.
 */
#include "native/server/protocol_diagnostics.h"

#include <utility>

namespace quarnel {
namespace {

// The range arrives already converted because the callers must read record.range before the record
// is moved into this call.
lsp::Diagnostic with_range(DiagnosticRecord&& record, const lsp::Range& range) {
  lsp::Diagnostic diagnostic;
  diagnostic.range = range;
  diagnostic.severity = static_cast<int>(record.severity);
  if (record.code) diagnostic.code = std::string(*record.code);
  diagnostic.source = std::string(record.source);
  diagnostic.message = std::move(record.message);
  return diagnostic;
}

}  // namespace

lsp::Diagnostic to_lsp_diagnostic(DiagnosticRecord record, std::string_view text) {
  const lsp::Range range = range_to_lsp(text, record.range);
  return with_range(std::move(record), range);
}

lsp::Diagnostic to_lsp_diagnostic(DiagnosticRecord record, std::string_view text, const LineStarts& lines) {
  const lsp::Range range = range_to_lsp(text, lines, record.range);
  return with_range(std::move(record), range);
}

void append_lsp_diagnostics(std::vector<DiagnosticRecord> records, std::string_view text, const LineStarts& lines,
                            std::vector<lsp::Diagnostic>& out) {
  // Reserves once for the whole batch, so appending many records to an already filled `out` grows
  // it at most once.
  out.reserve(out.size() + records.size());
  for (DiagnosticRecord& record : records) out.push_back(to_lsp_diagnostic(std::move(record), text, lines));
}

}  // namespace quarnel
