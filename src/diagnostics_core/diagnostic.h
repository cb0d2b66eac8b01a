#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "native/lsp/types.h"
#include "utils/position.h"

namespace quarnel {

// The LSP severity number of a finding; 3 (Information) is never used.
enum class DiagnosticSeverity : std::uint8_t {
  Error = 1,
  Warning = 2,
  Hint = 4,
};

// One finding of a check. Checks append records to a list their caller owns.
struct DiagnosticRecord {
  std::string message;
  std::string_view source = "quarnel";
  Range range;  // rows and byte columns of the syntax tree
  std::optional<std::string_view> code;
  DiagnosticSeverity severity = DiagnosticSeverity::Error;
};

// An Error finding with a fixed message and no code.
DiagnosticRecord new_diagnostic(std::string_view message, Range range);

// The published form of a record, its range turned into UTF-16 code units of
// `text`, the document text the range was computed from. The second form
// reuses the line starts of `text` when many records are converted.
lsp::Diagnostic to_lsp_diagnostic(DiagnosticRecord record, std::string_view text);
lsp::Diagnostic to_lsp_diagnostic(DiagnosticRecord record, std::string_view text, const LineStarts& lines);

}  // namespace quarnel
