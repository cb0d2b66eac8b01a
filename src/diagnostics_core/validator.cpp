#include "diagnostics_core/validator.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include <fmt/format.h>

namespace quarnel {
namespace {

// Snippets are shown up to this 1-based column; errors further right get
// the one-line message.
constexpr std::uint64_t MAX_SNIPPET_COLUMN = 500;

// The reference parser names no file for a document's text.
constexpr std::string_view ANONYMOUS_FILE = "<anon>";

// The line and byte column of an offset, lines split after each line feed
// (a line owns its line feed, and a carriage return before it). An offset at
// or past the end of the last line lies on the line after it, column 0.
lsp::Position error_position(std::string_view text, std::size_t offset) {
  std::size_t line_count = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  if (!text.empty() && text.back() != '\n') ++line_count;
  if (offset >= text.size()) return lsp::Position{static_cast<std::uint32_t>(line_count), 0};
  std::string_view before = text.substr(0, offset);
  auto line = static_cast<std::uint32_t>(std::count(before.begin(), before.end(), '\n'));
  std::size_t last_feed = before.rfind('\n');
  std::size_t line_start = last_feed == std::string_view::npos ? 0 : last_feed + 1;
  return lsp::Position{line, static_cast<std::uint32_t>(offset - line_start)};
}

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

lsp::Diagnostic validator_error_to_diagnostic(const wast::WastError& error, std::string_view text) {
  lsp::Position start = error_position(text, error.offset);
  lsp::Diagnostic diagnostic;
  diagnostic.range = lsp::Range{start, lsp::Position{start.line, start.character + 1}};
  diagnostic.severity = 1;
  diagnostic.source = "wast-validator";
  diagnostic.message = error_message(error);
  return diagnostic;
}

}  // namespace quarnel
