#pragma once

// The published form of the checks' findings: each DiagnosticRecord becomes
// an LSP Diagnostic, its byte range turned into UTF-16 code units of the text
// it was computed from.

#include <string_view>
#include <vector>

#include "diagnostics_core/diagnostic.h"
#include "native/lsp/types.h"
#include "native/server/positions.h"

namespace quarnel {

// The Diagnostic of one record: its range converted, its severity always
// present, its code only when it has one, its source and message copied.
// The second form reuses the line starts of `text` when many records are
// converted.
lsp::Diagnostic to_lsp_diagnostic(DiagnosticRecord record, std::string_view text);
lsp::Diagnostic to_lsp_diagnostic(DiagnosticRecord record, std::string_view text, const LineStarts& lines);

// Converts records in order and appends them to `out`.
void append_lsp_diagnostics(std::vector<DiagnosticRecord> records, std::string_view text, const LineStarts& lines,
                            std::vector<lsp::Diagnostic>& out);

}  // namespace quarnel
