// Ranged changes: the spliced text and the edit recorded for the tree, the
// range resolved to byte offsets as the server resolves the editor's ranges.

#include "utils/text_edit.h"

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "native/server/positions.h"

namespace quarnel {
namespace {

// One table row: a text, the editor's range, the inserted text, and the spliced text and tree edit
// expected back. In the points, column counts bytes from the row's start, as tree-sitter counts
// them; see "no line feed", where inserting two "é" moves the end column from 3 to 6.
struct Case {
  const char* name;
  std::string text;
  Range range;  // characters in UTF-16 code units
  std::string inserted;
  std::string expected_text;
  // Start and old end are offsets into the text before the splice, new end into the text after it:
  // start plus the inserted text's byte length.
  std::uint32_t start_byte, old_end_byte, new_end_byte;
  TSPoint start_point, old_end_point, new_end_point;
};

// "😀" is 4 bytes and 2 UTF-16 units, "é" 2 bytes and 1 unit.
const Case CASES[] = {
    {"line feed inside the inserted text", "aa\nbb\ncccc\n", {2, 3, 2, 3}, "a\nb", "aa\nbb\nccca\nbc\n",
     9, 9, 12, {2, 3}, {2, 3}, {3, 1}},
    {"inserted text ends with a line feed", "aa\nbb\ncccc\n", {2, 3, 2, 3}, "abc\n", "aa\nbb\ncccabc\nc\n",
     9, 9, 13, {2, 3}, {2, 3}, {3, 0}},
    {"no line feed: column grows by the bytes", "x\n\xC3\xA9y", {1, 1, 1, 2}, "\xC3\xA9\xC3\xA9",
     "x\n\xC3\xA9\xC3\xA9\xC3\xA9", 4, 5, 8, {1, 2}, {1, 3}, {1, 6}},
    {"after a character outside the BMP", "\xF0\x9F\x98\x80" "ab\ncd", {0, 2, 0, 3}, "Z",
     "\xF0\x9F\x98\x80" "Zb\ncd", 4, 5, 5, {0, 4}, {0, 5}, {0, 5}},
    {"inside a surrogate pair lands after the character", "\xF0\x9F\x98\x80" "a", {0, 1, 0, 1}, "-",
     "\xF0\x9F\x98\x80" "-a", 4, 4, 5, {0, 4}, {0, 4}, {0, 5}},
    {"deletion across lines", "ab\ncd\nef", {0, 1, 2, 1}, "", "af", 1, 7, 1, {0, 1}, {2, 1}, {0, 1}},
    {"carriage return is a byte of its row", "a\r\nb", {0, 1, 1, 0}, "\r\n\r\n", "a\r\n\r\nb", 1, 3, 5, {0, 1},
     {1, 0}, {2, 0}},
    {"character past the line's end is the line's end, before its line end", "a\r\nb", {0, 9, 0, 9}, "X",
     "aX\r\nb", 1, 1, 2, {0, 1}, {0, 1}, {0, 2}},
    {"a lone carriage return ends its row", "a\rb\rc", {1, 1, 1, 1}, "X", "a\rbX\rc", 3, 3, 4, {1, 1}, {1, 1},
     {1, 2}},
    {"a line feed after a lone carriage return joins it", "a\rb", {1, 0, 1, 0}, "\n", "a\r\nb", 1, 2, 3, {0, 1},
     {1, 0}, {1, 0}},
    {"a deletion from past a line's end takes its whole line end", "a\r\nb", {0, 2, 1, 0}, "", "ab", 1, 3, 1,
     {0, 1}, {1, 0}, {0, 1}},
    {"start and end past the last line append", "ab\ncd", {7, 0, 9, 4}, "!", "ab\ncd!", 5, 5, 6, {1, 2}, {1, 2},
     {1, 3}},
    {"end past the last line replaces to the end", "ab\ncd", {0, 1, 5, 0}, "", "a", 1, 5, 1, {0, 1}, {1, 2},
     {0, 1}},
    {"empty text", "", {0, 0, 0, 0}, "(module)\n", "(module)\n", 0, 0, 9, {0, 0}, {0, 0}, {1, 0}},
    {"end before start: the two ends are exchanged", "ab\ncd", {1, 1, 0, 1}, "X", "aXd", 1, 4, 2, {0, 1}, {1, 1},
     {0, 2}},
};

// Each end of the range is resolved alone and handed over in the editor's order. In the
// end-before-start row that is 4 then 1, so the expected start byte 1 and old end 4 show
// apply_range_change exchanging them.
TEST(ApplyRangeChange, SplicesTheTextAndDescribesTheEdit) {
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.name);
    std::string text = c.text;
    TSInputEdit edit =
        apply_range_change(text, position_to_offset(text, c.range.start_line, c.range.start_character),
                           position_to_offset(text, c.range.end_line, c.range.end_character), c.inserted);
    EXPECT_EQ(text, c.expected_text);
    EXPECT_EQ(edit.start_byte, c.start_byte);
    EXPECT_EQ(edit.old_end_byte, c.old_end_byte);
    EXPECT_EQ(edit.new_end_byte, c.new_end_byte);
    // TSPoint is a plain C struct with no operator==, so points are compared as (row, column)
    // pairs, which gtest can also print on failure.
    auto point = [](TSPoint p) { return std::make_pair(p.row, p.column); };
    EXPECT_EQ(point(edit.start_point), point(c.start_point));
    EXPECT_EQ(point(edit.old_end_point), point(c.old_end_point));
    EXPECT_EQ(point(edit.new_end_point), point(c.new_end_point));
  }
}

// Line starts kept through many edits, as a document's state keeps them,
// equal those of the edited text built afresh; the edits' points and the
// positions resolved through them equal those found by reading the text.
TEST(ApplyRangeChange, LineStartsKeptThroughEditsEqualFreshOnes) {
  // Line ends of every kind, and characters of 1, 2 and 4 bytes.
  const std::string pieces[] = {"a", "b", "\n", "\r", "\r\n", "\xC3\xA9", "\xF0\x9F\x98\x80", "  "};
  // A fixed seed makes a failing run and step repeat exactly.
  std::mt19937 random(19);
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  auto piece_text = [&](std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += pieces[pick(std::size(pieces))];
    return out;
  };
  for (int run = 0; run < 20; ++run) {
    // Run 0 starts from an empty text so that the empty document is always covered.
    std::string text = run == 0 ? std::string() : piece_text(pick(40));
    // Built once per run, then only updated by apply_range_change through 200 edits; the test
    // checks that updating gives the same starts as rebuilding.
    LineStarts lines = build_line_starts(text);
    for (int step = 0; step < 200; ++step) {
      SCOPED_TRACE(testing::Message() << "run " << run << ", step " << step);
      const auto lines_count = static_cast<std::uint32_t>(lines.starts.size());
      // Positions inside the text, past a line's end and past the last line.
      auto position = [&] {
        // pick(lines_count + 2) gives lines up to two past the last one, and characters 0 to 7
        // often pass a line's end. The two ends are drawn independently, so the end may come
        // before the start.
        return lsp::Position{static_cast<std::uint32_t>(pick(lines_count + 2)), static_cast<std::uint32_t>(pick(8))};
      };
      const lsp::Position from = position(), to = position();
      // Each lookup through the kept line starts must agree with the overload that scans the text
      // itself.
      const std::uint64_t start = position_to_offset(text, lines, from);
      const std::uint64_t end = position_to_offset(text, lines, to);
      ASSERT_EQ(start, position_to_offset(text, from));
      ASSERT_EQ(end, position_to_offset(text, to));
      const Cursor cursor = to_cursor(text, lines, from), scanned = to_cursor(text, from);
      ASSERT_EQ(std::make_tuple(cursor.line, cursor.column, cursor.offset, cursor.line_text),
                std::make_tuple(scanned.line, scanned.column, scanned.offset, scanned.line_text));

      const std::string before = text;
      // The inserted text is zero to three pieces, so some edits are pure deletions.
      const TSInputEdit edit = apply_range_change(text, lines, start, end, piece_text(pick(4)));
      const LineStarts fresh = build_line_starts(text);
      ASSERT_EQ(lines.starts, fresh.starts) << "after editing \"" << before << "\"";
      // Only one direction is asserted: a kept ascii flag that is true must also be true in a
      // fresh build.
      if (lines.ascii) ASSERT_TRUE(fresh.ascii);
      auto point = [](TextPoint p) { return std::make_pair(p.line, p.column); };
      auto tree = [](TSPoint p) { return std::make_pair(p.row, p.column); };
      // Start and old end are measured in the text before the edit, and the new end in the text
      // after it. TextPoint's line and column are mapped to the same pairs as TSPoint's row and
      // column.
      ASSERT_EQ(tree(edit.start_point), point(point_at_offset(before, edit.start_byte)));
      ASSERT_EQ(tree(edit.old_end_point), point(point_at_offset(before, edit.old_end_byte)));
      ASSERT_EQ(tree(edit.new_end_point), point(point_at_offset(text, edit.new_end_byte)));
    }
  }
}

}  // namespace
}  // namespace quarnel
