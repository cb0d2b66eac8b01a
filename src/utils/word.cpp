/*
 * Finds a line of a text and the identifier-like word around a position on it. text_line skips
 * lines one by one with line_break_from. word_at_position takes that line, clamps the column and
 * widens from it in both directions over identifier characters, stepping with the UTF-8 helpers.
 * Non-ASCII characters are classified by a binary search over ALNUM_RANGES.
 */
#include "utils/word.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "utils/position.h"
#include "utils/utf8.h"

namespace quarnel {
namespace {

struct CodePointRange {
  char32_t first;
  char32_t last;
};

// The search in is_alphanumeric_char needs these ranges sorted by first and not overlapping.
constexpr CodePointRange ALNUM_RANGES[] = {
#include "utils/unicode_alnum_ranges.inc"
};

}  // namespace

std::optional<std::string_view> text_line(std::string_view text, std::uint32_t line) {
  std::size_t start = 0;
  for (std::uint32_t i = 0; i < line; ++i) {
    std::size_t end = line_break_from(text, start);
    if (end >= text.size()) return std::nullopt;
    start = end + 1;
  }
  // The text ended with a line end just before this line, which therefore does not exist.
  if (start >= text.size()) return std::nullopt;
  std::size_t end = line_break_from(text, start);
  if (end > start && text[end - 1] == '\r') --end;  // of "\r\n"
  return text.substr(start, end - start);
}

bool is_alphanumeric_char(char32_t c) {
  if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  // upper_bound finds the first range that starts after c; only the range before it can hold c.
  auto it = std::upper_bound(std::begin(ALNUM_RANGES), std::end(ALNUM_RANGES), c,
                             [](char32_t value, const CodePointRange& r) { return value < r.first; });
  return it != std::begin(ALNUM_RANGES) && c <= std::prev(it)->last;
}

bool is_identifier_char(char32_t c) {
  return c == '$' || c == '-' || c == '.' || c == '_' || is_alphanumeric_char(c);
}

std::optional<std::string> word_at_position(std::string_view text, std::uint32_t line, std::uint32_t column) {
  std::optional<std::string_view> line_text = text_line(text, line);
  if (!line_text) return std::nullopt;
  std::string_view s = *line_text;
  std::size_t pos = std::min<std::size_t>(column, s.size());

  // Both walks start at the same pos, so a cursor right after "i32.add" in "i32.add x" (column 7)
  // still gives "i32.add".
  std::size_t start = pos;
  while (start > 0) {
    std::size_t prev = utf8_previous_start(s, start);
    if (!is_identifier_char(decode_utf8_at(s, prev).code_point)) break;
    start = prev;
  }
  std::size_t end = pos;
  while (end < s.size()) {
    DecodedChar c = decode_utf8_at(s, end);
    if (!is_identifier_char(c.code_point)) break;
    end += c.length;
  }
  if (start >= end) return std::nullopt;
  return std::string(s.substr(start, end - start));
}

}  // namespace quarnel
