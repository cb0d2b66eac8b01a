#include <gtest/gtest.h>

#include "parser/literals.h"

namespace quarnel {
namespace {

TEST(ParseIntLiteral, Table) {
  const std::pair<std::string, std::optional<std::uint64_t>> cases[] = {
      {"1_000", 1000},
      {" 0xFF ", 255},
      {"0X1_0", 16},
      {"0x_FF", 255},  // underscores go before the prefix is looked at
      {"+5", 5},
      {"0x+1f", 31},
      {"18446744073709551615", UINT64_MAX},
      {"0xFFFFFFFFFFFFFFFF", UINT64_MAX},
      {"18446744073709551616", std::nullopt},
      {"0x10000000000000000", std::nullopt},
      {"-1", std::nullopt},
      {"0x", std::nullopt},
      {"1.0", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"++1", std::nullopt},
      {"+0x10", std::nullopt},
      {"12a", std::nullopt},
      // The numbers of "offset=" and "align=".
      {"4_294_967_295", 4294967295u},
      {"0xFFFF_FFFF", 4294967295u},
      {"1e3", std::nullopt},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(parse_int_literal(text), value) << "\"" << text << "\"";
}

TEST(ParseDecimalU64, Strict) {
  EXPECT_EQ(parse_decimal_u64("+1"), 1u);
  EXPECT_EQ(parse_decimal_u64("0x1"), std::nullopt);
  EXPECT_EQ(parse_decimal_u64("1_0"), std::nullopt);
  EXPECT_EQ(parse_decimal_u64(" 1"), std::nullopt);
}

TEST(NormalizeIdentifier, Table) {
  const std::pair<std::string, std::string> cases[] = {
      {"$foo", "$foo"},
      {"$\"foo\"", "$foo"},
      {"$\"\"", "$"},
      {"$\"", "$\""},  // two bytes: unchanged
      {"foo", "foo"},
      {"$\"a b\"", "$a b"},
      {"$\"x\\41\"", "$xA"},
      {"$\"\\u{1F600}\"", "$\xF0\x9F\x98\x80"},
      {"$\"\\u{+41}\"", "$A"},
      {"$\"\\u{D800}x\"", "$x"},     // a surrogate appends nothing
      {"$\"\\u{110000}x\"", "$x"},   // beyond the last scalar value
      {"$\"\\u{41\"", "$A"},         // no "}": the rest holds the digits
      {"$\"\\u41\"", "$u41"},        // "\u" without "{": not hex, "u" kept
      {"$\"\\q\"", "$q"},
      {"$\"\\qz\"", "$qz"},
      {"$\"\\n\\t\\r\\\\\\\"\\'\"", "$\n\t\r\\\"'"},
      {"$\"a\\\"", "$a\\"},          // a final backslash is copied
      {"$\"\\+9\"", "$\t"},          // "+" in place of the first hex digit
      {"$\"\\ff\"", "$\xEF\xBF\xBD"},  // a lone byte 0xFF becomes U+FFFD
      {"$\"\\c3\\a9\"", "$\xC3\xA9"},  // escaped bytes that form UTF-8 stay
  };
  for (const auto& [text, key] : cases) EXPECT_EQ(normalize_identifier(text), key) << text;
}

TEST(ExtractDocComment, YieldsEachNonEmptyText) {
  const std::string_view texts[] = {";; first ", ";;", "(; one\n * two\r\n\n   three ;)", "(; open",
                                    "(;\n * \n;)", ";;; doc"};
  std::span<const std::string_view> remaining(texts);
  EXPECT_EQ(extract_doc_comment(remaining), "first");
  EXPECT_EQ(extract_doc_comment(remaining), "one\ntwo\n\nthree");
  EXPECT_EQ(extract_doc_comment(remaining), "(; open");
  EXPECT_EQ(extract_doc_comment(remaining), "doc");  // the doc marker ";;;" goes whole
  EXPECT_EQ(extract_doc_comment(remaining), std::nullopt);
  EXPECT_TRUE(remaining.empty());
}

TEST(CleanCommentLine, DropsOneStarMargin) {
  EXPECT_EQ(clean_comment_line("   * text "), "text");
  EXPECT_EQ(clean_comment_line(" ** text"), "* text");
  EXPECT_EQ(clean_comment_line("plain"), "plain");
}

}  // namespace
}  // namespace quarnel
