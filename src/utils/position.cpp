#include "utils/position.h"

#include <algorithm>
#include <cstring>

#include "utils/utf8.h"

namespace quarnel {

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

std::size_t line_break_from(std::string_view text, std::size_t from) {
  // Block by block, so that a text of lone carriage returns is not scanned to
  // its end for a line feed at every line.
  constexpr std::size_t BLOCK = 4096;
  const std::size_t size = text.size();
  const char* base = text.data();
  for (std::size_t pos = from; pos < size; pos += BLOCK) {
    const std::size_t length = std::min(BLOCK, size - pos);
    const void* feed = std::memchr(base + pos, '\n', length);
    const std::size_t before_feed =
        feed ? static_cast<std::size_t>(static_cast<const char*>(feed) - (base + pos)) : length;
    if (const void* ret = std::memchr(base + pos, '\r', before_feed)) {
      const auto at = static_cast<std::size_t>(static_cast<const char*>(ret) - base);
      // The first half of "\r\n" belongs to its line.
      return at + 1 < size && base[at + 1] == '\n' ? at + 1 : at;
    }
    if (feed) return pos + before_feed;
  }
  return size;
}

TextPoint advance_point(std::string_view text, TextPoint at, std::size_t from, std::size_t to) {
  to = std::min(to, text.size());
  std::size_t line_start = std::string_view::npos;
  for (std::size_t pos = from; pos < to;) {
    const std::size_t end = line_break_from(text, pos);
    if (end >= to) break;
    ++at.line;
    line_start = pos = end + 1;
  }
  if (line_start == std::string_view::npos) {
    at.column += static_cast<std::uint32_t>(to - std::min(from, to));
  } else {
    at.column = static_cast<std::uint32_t>(to - line_start);
  }
  return at;
}

TextPoint point_at_offset(std::string_view text, std::size_t offset) { return advance_point(text, {}, 0, offset); }

std::size_t line_start_at(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  while (offset > 0 && !ends_line(text, offset - 1)) --offset;
  return offset;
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

std::string_view line_at(std::string_view text, std::size_t start) {
  if (start > text.size()) return {};
  return text.substr(start, line_break_from(text, start) - start);
}

}  // namespace

std::uint64_t position_to_offset(std::string_view text, std::uint32_t line, std::uint32_t character) {
  std::size_t start = 0;
  if (!find_line_start(text, line, start)) return text.size();
  return start + utf16_to_byte_offset(line_at(text, start), character);
}

LineStarts build_line_starts(std::string_view text) {
  LineStarts lines;
  lines.starts.push_back(0);
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (ends_line(text, i)) lines.starts.push_back(i + 1);
    if (c >= 0x80) lines.ascii = false;
  }
  return lines;
}

Range range_to_lsp(std::string_view text, const LineStarts& lines, const Range& range) {
  if (lines.ascii) return range;
  auto convert = [&](std::uint32_t line, std::uint32_t column) {
    if (line >= lines.starts.size()) return column;
    return units_before_column(line_at(text, lines.starts[line]), column);
  };
  return Range{range.start_line, convert(range.start_line, range.start_character), range.end_line,
               convert(range.end_line, range.end_character)};
}

Range range_to_lsp(std::string_view text, const Range& range) {
  auto convert = [&](std::uint32_t line, std::uint32_t column) {
    std::size_t start = 0;
    if (!find_line_start(text, line, start)) return column;
    return units_before_column(line_at(text, start), column);
  };
  return Range{range.start_line, convert(range.start_line, range.start_character), range.end_line,
               convert(range.end_line, range.end_character)};
}

}  // namespace quarnel
