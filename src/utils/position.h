#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace quarnel {

// An LSP range. Inside the server its characters are byte columns, exactly as
// the syntax tree counts them; only range_to_lsp produces ranges whose
// characters count UTF-16 code units.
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

// Byte length of the shortest prefix of `piece` that holds at least `n`
// UTF-16 code units, or the piece's length. A count that ends inside a
// surrogate pair lands after that character.
std::size_t utf16_to_byte_offset(std::string_view piece, std::uint64_t n);

// Byte offset of an LSP position (character in UTF-16 code units). A line
// beyond the text gives the text's length; a character beyond its line's end
// gives the line's end (the byte that ends the line is not part of it).
std::uint64_t position_to_offset(std::string_view text, std::uint32_t line, std::uint32_t character);

// Start offsets of the lines of a text, and whether the text
// is ASCII only, so that many ranges of one text convert without rescanning it.
struct LineStarts {
  std::vector<std::uint64_t> starts;
  bool ascii = true;
};

LineStarts build_line_starts(std::string_view text);

// The range with each byte column turned into the UTF-16 code units of the
// characters of its line before that column; lines unchanged. A text of ASCII
// characters gives back the same range. Points the text does not contain keep
// one unit per byte beyond the line's end, and a column inside a character
// counts that character.
Range range_to_lsp(std::string_view text, const Range& range);
Range range_to_lsp(std::string_view text, const LineStarts& lines, const Range& range);

}  // namespace quarnel
