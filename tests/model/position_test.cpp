// Byte positions: rows and byte columns of offsets.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "utils/position.h"

namespace quarnel {
namespace {

// Rows and byte columns of offsets, lines ending at "\n", "\r\n" or a lone
// "\r"; the syntax tree counts its rows the same way.
TEST(PointAtOffset, CountsEveryLineEnd) {
  const std::string text = "ab\rc\r\nd\ne\r";
  const std::pair<std::size_t, TextPoint> cases[] = {
      {0, {0, 0}}, {2, {0, 2}},   {3, {1, 0}},  {4, {1, 1}},  // the "\r" ends line 0
      {5, {1, 2}}, {6, {2, 0}},   {8, {3, 0}},  {9, {3, 1}},  // "\r\n": its "\r" is a byte of line 1
      {10, {4, 0}}, {99, {4, 0}},  // the end, after a final "\r"
  };
  for (const auto& [offset, point] : cases) {
    TextPoint got = point_at_offset(text, offset);
    EXPECT_EQ(got.line, point.line) << offset;
    EXPECT_EQ(got.column, point.column) << offset;
    EXPECT_EQ(advance_point(text, point_at_offset(text, 2), 2, offset).line, point.line) << offset;
  }
  EXPECT_EQ(line_start_at(text, 5), 3u);
  EXPECT_EQ(line_start_at(text, 3), 3u);
  EXPECT_EQ(line_start_at(text, 2), 0u);
  EXPECT_EQ(line_start_at(text, 10), 10u);
  EXPECT_EQ(build_line_starts(text).starts, (std::vector<std::uint64_t>{0, 3, 6, 8, 10}));
}

// A text of many lines that end in lone "\r" is not scanned to its end at
// every line.
TEST(PointAtOffset, LongTextsOfCarriageReturns) {
  std::string text;
  for (int i = 0; i < 200000; ++i) text += "(nop)\r";
  TextPoint end = point_at_offset(text, text.size());
  EXPECT_EQ(end.line, 200000u);
}

}  // namespace
}  // namespace quarnel
