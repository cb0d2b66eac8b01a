#pragma once

// Fixture texts with marks: "|" is the cursor, "[" and "]" enclose the ranges
// an answer should hold. The marks are removed before the text is used; the
// fixtures use no brackets or bars of their own.

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "utils/position.h"

namespace quarnel::test_support {

struct MarkedText {
  std::string text;
  std::uint32_t line = 0;       // of the cursor
  std::uint32_t character = 0;  // of the cursor, in bytes (the fixtures are ASCII)
  std::vector<Range> ranges;    // the marked ranges, in document order
};

inline MarkedText parse_marked(std::string_view marked) {
  MarkedText result;
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> open;
  for (char c : marked) {
    if (c == '|') {
      result.line = line;
      result.character = column;
    } else if (c == '[') {
      open.emplace_back(line, column);
    } else if (c == ']') {
      if (open.empty()) throw std::logic_error("unbalanced ]");
      result.ranges.push_back(Range{open.back().first, open.back().second, line, column});
      open.pop_back();
    } else {
      result.text.push_back(c);
      if (c == '\n') {
        ++line;
        column = 0;
      } else {
        ++column;
      }
    }
  }
  if (!open.empty()) throw std::logic_error("unbalanced [");
  std::sort(result.ranges.begin(), result.ranges.end(), [](const Range& a, const Range& b) {
    return std::pair(a.start_line, a.start_character) < std::pair(b.start_line, b.start_character);
  });
  return result;
}

// The text with every range replaced by `replacement` (ranges on one line
// each, not overlapping).
inline std::string apply_edits(std::string text, std::vector<Range> ranges, std::string_view replacement) {
  std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) {
    return std::pair(a.start_line, a.start_character) > std::pair(b.start_line, b.start_character);
  });
  for (const Range& r : ranges) {
    std::size_t line_start = 0;
    for (std::uint32_t i = 0; i < r.start_line; ++i) line_start = text.find('\n', line_start) + 1;
    text.replace(line_start + r.start_character, r.end_character - r.start_character, replacement);
  }
  return text;
}

}  // namespace quarnel::test_support
