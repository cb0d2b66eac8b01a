/*
 * Converts between editor positions (a line plus UTF-16 code units) and byte offsets and columns
 * in UTF-8 text. Each conversion either scans the text for line breaks or reads a precomputed
 * LineStarts. Lines past the text's end give the text's size as the offset, or keep the column
 * unchanged. RangeConverter builds its line starts only on first use when none were given, and
 * then reuses them for every later range.
 */
#include "native/server/positions.h"

#include <algorithm>

#include "utils/utf8.h"
#include "utils/word.h"

namespace quarnel {

// Steps over whole UTF-8 sequences, measured from their lead bytes, and adds each sequence's
// UTF-16 units. For example, "ab" gives 2.
std::uint32_t utf16_length(std::string_view text) {
  std::uint32_t units = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t length = utf8_sequence_length(static_cast<unsigned char>(text[pos]));
    units += utf16_units_of_sequence(length);
    pos += length;
  }
  return units;
}

// Consumes whole sequences until n units are reached. A count that ends inside a multi-unit
// sequence stops after that sequence. For example, "abc" with n=2 gives 2; with n=9 it stops at 3.
// The min keeps a truncated final sequence from reaching past the piece.
std::size_t utf16_to_byte_offset(std::string_view piece, std::uint64_t n) {
  std::size_t bytes = 0;
  std::uint64_t units = 0;
  while (bytes < piece.size() && units < n) {
    std::size_t length = utf8_sequence_length(static_cast<unsigned char>(piece[bytes]));
    units += utf16_units_of_sequence(length);
    bytes += length;
  }
  return std::min(bytes, piece.size());
}

namespace {

// Start of the line-th line, or none when the text has fewer line ends.
bool find_line_start(std::string_view text, std::uint32_t line, std::size_t& start) {
  std::size_t pos = 0;
  for (std::uint32_t i = 0; i < line; ++i) {
    std::size_t end = line_break_from(text, pos);
    if (end >= text.size()) return false;
    pos = end + 1;
  }
  start = pos;
  return true;
}

// Here the column is in bytes. Bytes up to the line's end are counted as UTF-16 units, and any
// bytes beyond the end count one unit each. For example, "ab" with column 4 gives 2 + 2 = 4. The
// result is capped at UINT32_MAX.
std::uint32_t units_before_column(std::string_view line, std::uint32_t column) {
  std::size_t pos = 0;
  std::uint64_t units = 0;
  while (pos < column && pos < line.size()) {
    std::size_t length = utf8_sequence_length(static_cast<unsigned char>(line[pos]));
    units += utf16_units_of_sequence(length);
    pos += length;
  }
  if (column > pos) units += column - pos;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(units, UINT32_MAX));
}

// A start past the text gives an empty line instead of an out-of-range substr.
std::string_view line_at(std::string_view text, std::size_t start) {
  if (start > text.size()) return {};
  return text.substr(start, line_break_from(text, start) - start);
}

// The characters of a line as the editor counts them: without the "\r" of
// a "\r\n", so that a position past the line's end lands before its line
// end, whichever it is.
std::string_view line_characters(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

std::uint64_t position_to_offset(std::string_view text, std::uint32_t line, std::uint32_t character) {
  std::size_t start = 0;
  // A line past the last one maps to the text's end.
  if (!find_line_start(text, line, start)) return text.size();
  return start + utf16_to_byte_offset(line_characters(line_at(text, start)), character);
}

// Same result as the scanning overload above, but the line's start and end come from the
// precomputed table instead of a scan.
std::uint64_t position_to_offset(std::string_view text, const LineStarts& lines, lsp::Position position) {
  if (position.line >= lines.starts.size()) return text.size();
  const std::size_t start = lines.starts[position.line];
  const std::size_t end = line_break_of(lines, text.size(), position.line);
  return start + utf16_to_byte_offset(line_characters(text.substr(start, end - start)), position.character);
}

std::uint64_t position_to_offset(std::string_view text, lsp::Position position) {
  return position_to_offset(text, position.line, position.character);
}

// When the line does not exist, the UTF-16 character is returned unchanged as the byte column.
std::uint32_t cursor_byte_column(std::string_view text, std::uint32_t line, std::uint32_t character) {
  std::optional<std::string_view> line_text = text_line(text, line);
  if (!line_text) return character;
  return static_cast<std::uint32_t>(utf16_to_byte_offset(*line_text, character));
}

Cursor to_cursor(std::string_view text, lsp::Position position) {
  return Cursor{position.line, cursor_byte_column(text, position.line, position.character),
                position_to_offset(text, position), text_line(text, position.line)};
}

Cursor to_cursor(std::string_view text, const LineStarts& lines, lsp::Position position) {
  const std::uint64_t offset = position_to_offset(text, lines, position);
  // The line as text_line gives it: none at or past the text's end, and
  // without the "\r" of a "\r\n".
  Cursor cursor{position.line, position.character, offset, std::nullopt};
  // The column stays as the given character when the line is missing or starts at the text's end.
  if (position.line < lines.starts.size() && lines.starts[position.line] < text.size()) {
    const std::size_t start = lines.starts[position.line];
    const std::size_t end = line_break_of(lines, text.size(), position.line);
    cursor.line_text = line_characters(text.substr(start, end - start));
    cursor.column = static_cast<std::uint32_t>(utf16_to_byte_offset(*cursor.line_text, position.character));
  }
  return cursor;
}

lsp::Range range_to_lsp(std::string_view text, const LineStarts& lines, const Range& range) {
  auto convert = [&](std::uint32_t line, std::uint32_t column) {
    // For ASCII text, or a line past the table, the byte column already equals the UTF-16 column.
    if (lines.ascii || line >= lines.starts.size()) return column;
    return units_before_column(line_at(text, lines.starts[line]), column);
  };
  return lsp::Range{{range.start_line, convert(range.start_line, range.start_character)},
                    {range.end_line, convert(range.end_line, range.end_character)}};
}

lsp::Range range_to_lsp(std::string_view text, const Range& range) {
  auto convert = [&](std::uint32_t line, std::uint32_t column) {
    std::size_t start = 0;
    if (!find_line_start(text, line, start)) return column;
    return units_before_column(line_at(text, start), column);
  };
  return lsp::Range{{range.start_line, convert(range.start_line, range.start_character)},
                    {range.end_line, convert(range.end_line, range.end_character)}};
}

// The line starts are built from the text once, the first time they are needed, and kept in built_
// for later calls.
lsp::Range RangeConverter::operator()(const Range& range) {
  if (!lines_) {
    built_ = build_line_starts(text_);
    lines_ = &*built_;
  }
  return range_to_lsp(text_, *lines_, range);
}

}  // namespace quarnel
