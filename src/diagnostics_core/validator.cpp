#include "diagnostics_core/validator.h"

#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "utils/position.h"
#include "wast/error.h"

namespace quarnel {
namespace {

// Snippets are shown up to this 1-based column; errors further right get
// the one-line message.
constexpr std::uint64_t MAX_SNIPPET_COLUMN = 500;

// The reference parser names no file for a document's text.
constexpr std::string_view ANONYMOUS_FILE = "<anon>";

std::string error_message(const wast::WastError& error) {
  std::uint64_t line = std::uint64_t{error.line} + 1;
  std::uint64_t column = std::uint64_t{error.column} + 1;
  if (column > MAX_SNIPPET_COLUMN) {
    return fmt::format("{} at {}:{}:{}", error.message, ANONYMOUS_FILE, line, column);
  }
  // The snippet and the caret line both start eight characters in (while the
  // line number has at most four digits), so the caret stands under the
  // error's column.
  return fmt::format("{}\n     --> {}:{}:{}\n      |\n {:>4} | {}\n      | {:>{}}", error.message, ANONYMOUS_FILE,
                     line, column, line, error.source_line, "^", column);
}

}  // namespace

DiagnosticRecord validator_error_to_diagnostic(const wast::WastError& error, std::string_view text) {
  // Lines as the protocol counts them; an error at the end of the text lies
  // at the end of its last line (on the empty line after a final line end).
  TextPoint point = point_at_offset(text, error.offset);
  DiagnosticRecord record;
  record.message = error_message(error);
  record.source = "wast-validator";
  record.range = Range{point.line, point.column, point.line, point.column + 1};
  return record;
}

}  // namespace quarnel
