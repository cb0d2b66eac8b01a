#include "utils/position.h"

#include <algorithm>
#include <iterator>
#include <cstring>

namespace quarnel {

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

TextPoint point_at_offset(const LineStarts& lines, std::size_t text_size, std::size_t offset) {
  offset = std::min(offset, text_size);
  // The last line start at or before the offset.
  const auto after = std::upper_bound(lines.starts.begin(), lines.starts.end(), offset);
  const auto line = static_cast<std::size_t>(std::distance(lines.starts.begin(), after)) - 1;
  return TextPoint{static_cast<std::uint32_t>(line), static_cast<std::uint32_t>(offset - lines.starts[line])};
}

std::size_t line_break_of(const LineStarts& lines, std::size_t text_size, std::uint32_t line) {
  return line + 1 < lines.starts.size() ? lines.starts[line + 1] - 1 : text_size;
}

void update_line_starts(LineStarts& lines, std::string_view text, std::size_t start, std::size_t old_end,
                        std::size_t new_end) {
  std::vector<std::uint64_t>& starts = lines.starts;
  // Whether a byte ends its line depends on the byte after it, so the byte
  // before the change is read again; the first line's start always stays.
  const std::size_t rescan = start > 0 ? start - 1 : 0;
  auto first = std::max(std::lower_bound(starts.begin(), starts.end(), rescan + 1), starts.begin() + 1);
  auto last = std::upper_bound(first, starts.end(), old_end);
  std::vector<std::uint64_t> changed;
  for (std::size_t i = rescan; i < new_end && i < text.size(); ++i)
    if (ends_line(text, i)) changed.push_back(i + 1);
  const auto shift = static_cast<std::int64_t>(new_end) - static_cast<std::int64_t>(old_end);
  for (auto it = last; it != starts.end(); ++it) *it = static_cast<std::uint64_t>(static_cast<std::int64_t>(*it) + shift);
  const auto at = starts.erase(first, last);
  starts.insert(at, changed.begin(), changed.end());
  for (std::size_t i = start; i < new_end && i < text.size() && lines.ascii; ++i)
    if (static_cast<unsigned char>(text[i]) >= 0x80) lines.ascii = false;
}

}  // namespace quarnel
