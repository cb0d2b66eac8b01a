#include "diagnostics_core/validator.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "parser/field_layout.h"
#include "parser/parentheses_index.h"
#include "parser/recovery_tokens.h"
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

bool reference_error_adds_fault(std::string_view text, std::size_t offset, std::span<const std::size_t> syntax_starts) {
  if (std::none_of(syntax_starts.begin(), syntax_starts.end(), [&](std::size_t start) { return start <= offset; }))
    return true;
  // The end of the input: what stays open there is what a syntax error
  // before it tells.
  std::size_t last_end = 0;
  for_each_token(text, [&](const Token& token) { last_end = token.end; });
  if (offset >= last_end) return false;
  const FieldLayout layout = read_field_layout(text, parentheses_balance(index_parentheses(text)));
  // The end of the first token from `from` on (with the keyword after a "(").
  auto first_token_end = [&](std::size_t from) -> std::size_t {
    Token next = next_token(text, from);
    while (next.kind == TokenKind::Trivia) next = next_token(text, next.end);
    if (next.kind == TokenKind::End) return text.size() + 1;
    std::size_t end = next.end;
    if (next.kind == TokenKind::Open) keyword_after(text, next.start, &end);
    return end;
  };
  // Where the place of a syntax error at `start` ends: a field's, or a
  // module's that what follows ends, takes in the first token of what
  // follows it.
  auto place_end = [&](std::size_t start) -> std::size_t {
    if (const LayoutField* field = field_at(layout, static_cast<std::uint32_t>(start)))
      return first_token_end(std::max(field->end, field->limit));
    for (const LayoutModule& module : layout.modules)
      if (module.start == start && module.close) return first_token_end(module.close->limit);
    std::size_t next = text.size() + 1;
    for (const LayoutModule& module : layout.modules)
      for (const LayoutField& field : module.fields)
        if (field.start > start) next = std::min<std::size_t>(next, field.start);
    return next;
  };
  for (std::size_t start : syntax_starts)
    if (start <= offset && offset < place_end(start)) return false;
  return true;
}

}  // namespace quarnel
