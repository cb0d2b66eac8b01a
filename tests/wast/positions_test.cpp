// Where an error lies: byte offset, 0-based line, 0-based byte column and the
// source line, with CRLF line ends and multi-byte UTF-8 before the error.
#include <gtest/gtest.h>

#include "support.h"

namespace quarnel::wast {
namespace {

using testing::module_error;

struct Position {
  std::size_t offset;
  std::uint32_t line;
  std::uint32_t column;
  const char* source_line;
};

void expect_at(std::string_view text, const Position& expected) {
  const std::optional<WastError> error = module_error(text);
  ASSERT_TRUE(error.has_value()) << text;
  EXPECT_EQ(error->offset, expected.offset) << text;
  EXPECT_EQ(error->line, expected.line) << text;
  EXPECT_EQ(error->column, expected.column) << text;
  EXPECT_EQ(error->source_line, expected.source_line) << text;
}

TEST(WastPositions, LinesAndColumns) {
  // First line, first column.
  expect_at("foo", {0, 0, 0, "foo"});
  // LF line ends.
  expect_at("(module\n  (func (foo)))\n", {17, 1, 9, "  (func (foo)))"});
  // CRLF line ends: the carriage return belongs to the line before.
  expect_at("(module\r\n  (func (foo)))\r\n", {18, 1, 9, "  (func (foo)))"});
  // Multi-byte characters before the error count their bytes: "é" is two.
  expect_at("(module\n (func $\"é\" (foo)))", {22, 1, 14, " (func $\"é\" (foo)))"});
  expect_at("(module (; ✓ ;) (foo))", {19, 0, 19, "(module (; ✓ ;) (foo))"});
  // At the end of the text, after a final line feed.
  expect_at("(module\n", {8, 1, 0, ""});
  expect_at("(module\r\n", {9, 1, 0, ""});
  // A lexical error: its offset, not the parser's.
  expect_at("(module)\r\n(func \"abc\n", {16, 1, 6, "(func \"abc"});
  // A lone carriage return ends a line, as a line feed does.
  expect_at("x\r\x01", {2, 1, 0, "\x01"});
  expect_at("(module\r  (func (foo)))\r", {17, 1, 9, "  (func (foo)))"});
}

TEST(WastPositions, ByteOrderMarkStartsTheText) {
  EXPECT_FALSE(module_error("\xEF\xBB\xBF(module)"));
  EXPECT_FALSE(testing::script_error("\xEF\xBB\xBF(module $m)\n(register \"m\" $m)"));
  // Its three bytes still count in offsets and columns.
  expect_at("\xEF\xBB\xBF(module (foo))", {12, 0, 12, "\xEF\xBB\xBF(module (foo))"});
  // Anywhere else it is an illegal character.
  EXPECT_EQ(testing::outcome(module_error("(module \xEF\xBB\xBF)")), "illegal character");
}

TEST(WastPositions, SourceLineIsPrintable) {
  // Bytes that are not UTF-8 become "?" one for one.
  const std::optional<WastError> error = module_error("(foo) \xff\xfe");
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->message, "malformed UTF-8 encoding");
  EXPECT_EQ(error->column, 6u);
  EXPECT_EQ(error->source_line, "(foo) ??");
}

TEST(WastPositions, LongLinesAreCut) {
  std::string text = "(module (func " + std::string(5000, ' ') + "(foo)))";
  const std::optional<WastError> error = module_error(text);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->column, 5015u);
  EXPECT_EQ(error->source_line.size(), MAX_SOURCE_LINE);
  // A cut never splits a UTF-8 sequence.
  text = std::string(MAX_SOURCE_LINE - 1, ' ') + "é foo";
  const std::optional<WastError> cut = module_error(text);
  ASSERT_TRUE(cut.has_value());
  EXPECT_EQ(cut->source_line.size(), MAX_SOURCE_LINE - 1);
}

TEST(WastPositions, MakeWastError) {
  const WastError error = make_wast_error("ab\ncd", 99, "m");
  EXPECT_EQ(error.offset, 5u);
  EXPECT_EQ(error.line, 1u);
  EXPECT_EQ(error.column, 2u);
  EXPECT_EQ(error.source_line, "cd");
}

}  // namespace
}  // namespace quarnel::wast
