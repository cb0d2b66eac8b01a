#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace quarnel {

// Positions inside the server count bytes: a column is a byte offset within
// its line, exactly as the syntax tree counts it. The editor's positions and
// ranges, which count UTF-16 code units, are other types (lsp::Position,
// lsp::Range), converted at the protocol edge (native/server/positions.h).

// A range of a document: start line, start column, end line, end column,
// the columns in bytes.
struct Range {
  std::uint32_t start_line = 0;
  std::uint32_t start_character = 0;
  std::uint32_t end_line = 0;
  std::uint32_t end_character = 0;

  friend bool operator==(const Range&, const Range&) = default;
};

// Lines end at "\n", at "\r\n" and at a lone "\r", as the protocol counts
// them; the "\r" of a "\r\n" is a byte of its line. The syntax tree counts
// its rows the same way (parse_text).

// Whether the byte at `at` ends its line: a "\n", or a "\r" that no "\n"
// follows.
inline bool ends_line(std::string_view text, std::size_t at) {
  return text[at] == '\n' || (text[at] == '\r' && (at + 1 == text.size() || text[at + 1] != '\n'));
}

// Offset of the byte that ends the line holding offset `from`: its "\n" or its
// lone "\r"; the text's length on the last line.
std::size_t line_break_from(std::string_view text, std::size_t from);

// Line and byte column of a byte offset. An offset past the end is taken as
// the end, which lies on the line after a final line end.
struct TextPoint {
  std::uint32_t line = 0;
  std::uint32_t column = 0;
};

TextPoint point_at_offset(std::string_view text, std::size_t offset);

// Start of the line that holds the byte at `offset` (its line end included).
std::size_t line_start_at(std::string_view text, std::size_t offset);

// The point of offset `to`, given the point `at` of offset `from` (from <= to).
TextPoint advance_point(std::string_view text, TextPoint at, std::size_t from, std::size_t to);

// Start offsets of the lines of a text, and whether the text is ASCII only,
// so that many positions of one text are found without rescanning it.
struct LineStarts {
  std::vector<std::uint64_t> starts;
  bool ascii = true;
};

LineStarts build_line_starts(std::string_view text);

}  // namespace quarnel
