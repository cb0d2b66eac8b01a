// Positions at the protocol edge: UTF-16 positions to byte offsets and byte
// ranges to UTF-16 ranges.

#include <gtest/gtest.h>

#include "native/server/positions.h"

namespace quarnel {
namespace {

// U+1F600 (4 bytes, 2 UTF-16 units) and U+00E9 (2 bytes, 1 unit).
const std::string EMOJI = "\xF0\x9F\x98\x80";
const std::string E_ACUTE = "\xC3\xA9";

struct OffsetCase {
  std::string text;
  std::uint32_t line;
  std::uint32_t character;
  std::uint64_t offset;
};

TEST(PositionToOffset, Table) {
  const OffsetCase cases[] = {
      {"ab\ncd", 1, 1, 4},
      {"ab\ncd", 1, 9, 5},  // beyond the line's end: the line's end
      {"ab\ncd", 0, 9, 2},  // the first line clamps too, not into the second
      {"ab\ncd", 5, 0, 5},  // beyond the last line: the text's length
      {"", 0, 0, 0},
      {"", 3, 7, 0},
      {"ab\n", 1, 4, 3},  // the empty last line after a final newline
      {"ab\r\ncd", 0, 2, 2},
      {"ab\r\ncd", 0, 3, 2},  // past the line's end: before its "\r\n"
      {"ab\rcd", 1, 1, 4},     // a lone "\r" ends its line
      {"ab\rcd", 0, 9, 2},
      {"a\r\rb\r\nc\nd", 2, 1, 4},  // "\r", "\r", "\r\n" and "\n" each end a line
      {"a\r\rb\r\nc\nd", 3, 0, 6},
      {"a\r\rb\r\nc\nd", 4, 5, 9},
      {"ab\r", 1, 4, 3},       // the empty last line after a final "\r"
      {EMOJI + "x", 0, 1, 4},  // inside a surrogate pair: after the character
      {EMOJI + "x", 0, 2, 4},
      {EMOJI + "x", 0, 3, 5},
      {"a\n" + E_ACUTE + "b", 1, 1, 4},
      {"a\n" + E_ACUTE + "b", 1, 2, 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(position_to_offset(c.text, c.line, c.character), c.offset)
        << "text \"" << c.text << "\" at " << c.line << ":" << c.character;
  }
}

TEST(Utf16ToByteOffset, CountsUnitsAndNeverPassesTheEnd) {
  EXPECT_EQ(utf16_to_byte_offset(EMOJI, 1), 4u);
  EXPECT_EQ(utf16_to_byte_offset(EMOJI, 0), 0u);
  EXPECT_EQ(utf16_to_byte_offset("abc", 10), 3u);
  EXPECT_EQ(utf16_to_byte_offset(E_ACUTE + "x", 1), 2u);
  // A sequence cut short at the end of the piece is not read past.
  EXPECT_EQ(utf16_to_byte_offset(std::string_view(EMOJI).substr(0, 2), 5), 2u);
}

struct RangeCase {
  std::string text;
  Range bytes;
  lsp::Range utf16;
};

TEST(RangeToLsp, Table) {
  const RangeCase cases[] = {
      {E_ACUTE + "$x", {0, 2, 0, 4}, {{0, 1}, {0, 3}}},
      {"abc\ndef", {1, 1, 1, 3}, {{1, 1}, {1, 3}}},  // ASCII: unchanged
      {"a" + EMOJI + "b\n" + EMOJI, {0, 5, 1, 4}, {{0, 3}, {1, 2}}},
      {"x\n" + E_ACUTE + E_ACUTE, {0, 0, 1, 4}, {{0, 0}, {1, 2}}},
      {E_ACUTE + "\r\nb", {0, 3, 1, 1}, {{0, 2}, {1, 1}}},  // "\r" counts as one unit
      {"a\r" + E_ACUTE + "b\r" + E_ACUTE, {1, 2, 2, 2}, {{1, 1}, {2, 1}}},  // lone "\r" line ends
  };
  for (const auto& c : cases) {
    EXPECT_EQ(range_to_lsp(c.text, c.bytes), c.utf16) << c.text;
    EXPECT_EQ(range_to_lsp(c.text, build_line_starts(c.text), c.bytes), c.utf16) << c.text;
  }
}

// A text of many lines that end in lone "\r" is not scanned to its end at
// every line.
TEST(PositionToOffset, LongTextsOfCarriageReturns) {
  std::string text;
  for (int i = 0; i < 200000; ++i) text += "(nop)\r";
  EXPECT_EQ(position_to_offset(text, 150000, 2), 150000u * 6 + 2);
}

TEST(RangeToLsp, PointsOutsideTheTextDoNotFail) {
  std::string text = E_ACUTE + "a";
  // A line beyond the text keeps its column; bytes beyond a line's end count one each.
  EXPECT_EQ(range_to_lsp(text, Range{3, 4, 3, 5}), (lsp::Range{{3, 4}, {3, 5}}));
  EXPECT_EQ(range_to_lsp(text, Range{0, 5, 0, 7}), (lsp::Range{{0, 4}, {0, 6}}));
  EXPECT_EQ(range_to_lsp(text, build_line_starts(text), Range{0, 5, 3, 1}), (lsp::Range{{0, 4}, {3, 1}}));
}

TEST(RangeToLsp, RoundTripsWithPositionToOffset) {
  // Every character boundary of a mixed line maps back to its byte column.
  std::string line = "a" + E_ACUTE + EMOJI + "z";
  std::uint32_t units[] = {0, 1, 2, 4, 5};
  std::uint32_t bytes[] = {0, 1, 3, 7, 8};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(position_to_offset(line, 0, units[i]), bytes[i]);
    EXPECT_EQ(range_to_lsp(line, Range{0, bytes[i], 0, bytes[i]}).start.character, units[i]);
  }
}

TEST(CursorByteColumn, Utf16UnitsOfTheCursorsLine) {
  const std::string text = "a\xC3\xA9z\n\xF0\x9F\x98\x80x\r\nlast";
  EXPECT_EQ(cursor_byte_column(text, 0, 2), 3u);  // after the two-byte é
  EXPECT_EQ(cursor_byte_column(text, 1, 2), 4u);  // after the four-byte emoji (two units)
  EXPECT_EQ(cursor_byte_column(text, 1, 1), 4u);  // inside the pair: after the character
  EXPECT_EQ(cursor_byte_column(text, 1, 9), 5u);  // clamped to the line, "\r" excluded
  EXPECT_EQ(cursor_byte_column(text, 5, 7), 7u);  // past the text: unconverted
}

TEST(RangeConverter, ByteColumnsBecomeUtf16Units) {
  // "é" is 2 bytes and 1 unit; the emoji 4 bytes and 2 units.
  const std::string text = "\xC3\xA9$x\n\xF0\x9F\x98\x80 $y\n$z";
  RangeConverter convert(text);
  EXPECT_EQ(convert({0, 2, 0, 4}), (lsp::Range{{0, 1}, {0, 3}}));
  EXPECT_EQ(convert({1, 5, 1, 7}), (lsp::Range{{1, 3}, {1, 5}}));
  EXPECT_EQ(convert({0, 2, 2, 2}), (lsp::Range{{0, 1}, {2, 2}}));
}

}  // namespace
}  // namespace quarnel
