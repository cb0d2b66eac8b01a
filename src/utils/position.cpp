/*
 * Finds where lines end under the "\n", "\r\n" and lone "\r" rules of ends_line, and turns byte
 * offsets into line and byte-column points. line_break_from finds the next line end, advance_point
 * counts lines from one known point up to a later offset, and build_line_starts records every line
 * start once so that later lookups need no rescan.
 */
#include "utils/position.h"

#include <algorithm>
#include <cstring>

namespace quarnel {

std::size_t line_break_from(std::string_view text, std::size_t from) {
  // Block by block, so that a text of lone carriage returns is not scanned to
  // its end for a line feed at every line.
  constexpr std::size_t BLOCK = 4096;
  const std::size_t size = text.size();
  const char* base = text.data();
  // memchr finds the first "\n" of the block, then a "\r" is looked for only before it, so neither
  // search passes the line's end.
  for (std::size_t pos = from; pos < size; pos += BLOCK) {
    const std::size_t length = std::min(BLOCK, size - pos);
    const void* feed = std::memchr(base + pos, '\n', length);
    const std::size_t before_feed =
        feed ? static_cast<std::size_t>(static_cast<const char*>(feed) - (base + pos)) : length;
    if (const void* ret = std::memchr(base + pos, '\r', before_feed)) {
      // base[at + 1] may lie in the next block, so a "\r\n" split across blocks is still seen as
      // one line end.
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
  // No line was crossed, so the column grows by the distance only; std::min keeps it zero when
  // from > to.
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

LineStarts build_line_starts(std::string_view text) {
  LineStarts lines;
  lines.starts.push_back(0);
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The "\r" of a "\r\n" does not end its line, so that pair adds one start, after the "\n".
    if (ends_line(text, i)) lines.starts.push_back(i + 1);
    if (c >= 0x80) lines.ascii = false;
  }
  return lines;
}

}  // namespace quarnel
