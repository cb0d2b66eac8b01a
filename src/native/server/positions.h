#pragma once

// Positions at the protocol edge. The editor counts a line's characters in
// UTF-16 code units; everything inside the server counts bytes (Range and
// Cursor, with byte columns, as the syntax tree does). Every conversion
// between the two is here: positions the editor sends become byte offsets
// and cursors, and ranges sent to the editor become lsp::Range.
//
// Lines end at "\n", "\r\n" or a lone "\r" on both sides; a "\r" that ends
// its line with a "\n" is a byte of that line.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "features/request_context.h"
#include "native/lsp/types.h"
#include "utils/position.h"

namespace quarnel {

// UTF-16 code units of the character whose UTF-8 sequence has `length` bytes.
constexpr std::uint32_t utf16_units_of_sequence(std::size_t length) { return length == 4 ? 2 : 1; }

// UTF-16 code units of a text, stepping as utf16_to_byte_offset does.
std::uint32_t utf16_length(std::string_view text);

// Byte length of the shortest prefix of `piece` that holds at least `n`
// UTF-16 code units, or the piece's length. A count that ends inside a
// surrogate pair lands after that character.
std::size_t utf16_to_byte_offset(std::string_view piece, std::uint64_t n);

// Byte offset of an LSP position (character in UTF-16 code units). A line
// beyond the text gives the text's length; a character beyond its line's end
// gives the line's end, before its "\n", "\r\n" or lone "\r".
std::uint64_t position_to_offset(std::string_view text, std::uint32_t line, std::uint32_t character);
std::uint64_t position_to_offset(std::string_view text, lsp::Position position);
// The same through the text's line starts, without reading the lines before
// the position's.
std::uint64_t position_to_offset(std::string_view text, const LineStarts& lines, lsp::Position position);

// The byte column of an LSP character on its line (the line as text_line
// gives it, its line end excluded); on a line the text does not hold, the
// character unconverted.
std::uint32_t cursor_byte_column(std::string_view text, std::uint32_t line, std::uint32_t character);

// The cursor of an LSP position: its line, cursor_byte_column and
// position_to_offset.
Cursor to_cursor(std::string_view text, lsp::Position position);
Cursor to_cursor(std::string_view text, const LineStarts& lines, lsp::Position position);

// The range with each byte column turned into the UTF-16 code units of the
// characters of its line before that column; lines unchanged. A text of ASCII
// characters gives back the same numbers. Points the text does not contain
// keep one unit per byte beyond the line's end, and a column inside a
// character counts that character.
lsp::Range range_to_lsp(std::string_view text, const Range& range);
lsp::Range range_to_lsp(std::string_view text, const LineStarts& lines, const Range& range);

// Turns the ranges of one document into the editor's; the text's line table
// is built on the first conversion and reused for the others.
class RangeConverter {
 public:
  explicit RangeConverter(std::string_view text) : text_(text) {}
  // With the text's line table at hand (the document state keeps one).
  RangeConverter(std::string_view text, const LineStarts& lines) : text_(text), lines_(&lines) {}
  RangeConverter(const RangeConverter&) = delete;
  RangeConverter& operator=(const RangeConverter&) = delete;
  lsp::Range operator()(const Range& range);

 private:
  std::string_view text_;
  const LineStarts* lines_ = nullptr;
  std::optional<LineStarts> built_;
};

}  // namespace quarnel
