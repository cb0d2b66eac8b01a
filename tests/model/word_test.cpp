#include <gtest/gtest.h>

#include "utils/word.h"

namespace quarnel {
namespace {

struct WordCase {
  std::string text;
  std::uint32_t line;
  std::uint32_t column;  // bytes
  std::optional<std::string> word;
};

TEST(WordAtPosition, Table) {
  const WordCase cases[] = {
      {"  local.get $x", 0, 14, "$x"},  // just after the word
      {"  local.get $x", 0, 2, "local.get"},
      {"  local.get $x", 0, 12, "$x"},
      {"  local.get $x", 0, 11, "local.get"},  // before the blank: still the word before it
      {"  local.get $x", 0, 0, std::nullopt},
      {"a\n\nb", 1, 0, std::nullopt},  // blank line
      {"a\n", 1, 0, std::nullopt},     // a final newline starts no line
      {"a", 4, 0, std::nullopt},
      {"(call $my-func_2)", 0, 8, "$my-func_2"},
      {"x\r\n$abc\r\n", 1, 4, "$abc"},  // "\r" is not part of the line
      {"x\r$abc\r", 1, 4, "$abc"},      // nor is a lone "\r", which ends it
      {"x\r$abc\r", 2, 0, std::nullopt},
      {"$caf\xC3\xA9 x", 0, 6, "$caf\xC3\xA9"},
      {"\xF0\x9F\x98\x80 $v", 0, 4, std::nullopt},  // after an emoji (four bytes)
      {"\xF0\x9F\x98\x80 $v", 0, 5, "$v"},
      {"$\xE5\x90\x8D\xE5\x89\x8D)", 0, 4, "$\xE5\x90\x8D\xE5\x89\x8D"},  // CJK letters
      {"local.get", 0, 99, "local.get"},  // a column past the line's end: its end
  };
  for (const auto& c : cases) {
    EXPECT_EQ(word_at_position(c.text, c.line, c.column), c.word)
        << "\"" << c.text << "\" at " << c.line << ":" << c.column;
  }
}

TEST(IdentifierChars, UnicodeClasses) {
  EXPECT_TRUE(is_identifier_char(U'$'));
  EXPECT_TRUE(is_identifier_char(U'.'));
  EXPECT_TRUE(is_identifier_char(U'-'));
  EXPECT_TRUE(is_identifier_char(U'_'));
  EXPECT_FALSE(is_identifier_char(U'('));
  EXPECT_FALSE(is_identifier_char(U' '));
  EXPECT_FALSE(is_identifier_char(U'"'));
  EXPECT_TRUE(is_alphanumeric_char(U'\u00E9'));   // Ll
  EXPECT_TRUE(is_alphanumeric_char(U'\u0663'));   // Nd (Arabic-Indic three)
  EXPECT_TRUE(is_alphanumeric_char(U'\u2167'));   // Nl (Roman numeral eight)
  EXPECT_TRUE(is_alphanumeric_char(U'\u00B2'));   // No (superscript two)
  EXPECT_TRUE(is_alphanumeric_char(U'\u0345'));   // Mn but Alphabetic
  EXPECT_FALSE(is_alphanumeric_char(U'\u0301'));  // Mn, not Alphabetic
  EXPECT_FALSE(is_alphanumeric_char(U'_'));
  EXPECT_FALSE(is_alphanumeric_char(U'\U0001F600'));
}

}  // namespace
}  // namespace quarnel
