// Tokens, lexical errors and number literals of the text format.
#include <gtest/gtest.h>

#include <vector>

#include "wast/lexer.h"
#include "wast/numbers.h"
#include "wast/parser.h"

namespace quarnel::wast {
namespace {

// Lexes from the start and collects each token's kind until the Eof token. A lexical error also
// ends the loop, since next_token then returns false; the error is dropped, so the vector just
// ends at the last good token.
std::vector<TokenKind> kinds(std::string_view text) {
  Lexer lexer = make_lexer(text);
  std::vector<TokenKind> out;
  Token token;
  LexError error;
  while (next_token(lexer, token, error) && token.kind != TokenKind::Eof) out.push_back(token.kind);
  return out;
}

using K = TokenKind;

// The cases pin down these rules. Unsigned digits give Nat and a sign gives Int. Bare "inf", "nan"
// and "nan:0x1" are Keyword, while their signed forms are Float. A doubled, leading or trailing
// underscore, a "0x" without digits, or a leading "." makes the token Reserved. Tokens glued
// together without a separator collapse into one Reserved token.
TEST(WastLexer, TokenKinds) {
  const struct {
    const char* text;
    std::vector<TokenKind> expected;
  } cases[] = {
      {"(module)", {K::LParen, K::Keyword, K::RParen}},
      {"$x $\"a b\" \"s\" 1 -1 +0x1F 1.5 1e3 0x1p-2 -inf +nan:0x1", {K::Id, K::Id, K::String, K::Nat, K::Int, K::Int, K::Float, K::Float, K::Float, K::Float, K::Float}},
      {"inf nan nan:0x1 offset=4 i32.add", {K::Keyword, K::Keyword, K::Keyword, K::Keyword, K::Keyword}},
      {"1_000 1__0 1_ _1 0x 0x.1 .5 1.e5 1. 0x1.p2", {K::Nat, K::Reserved, K::Reserved, K::Reserved, K::Reserved, K::Reserved, K::Reserved, K::Float, K::Float, K::Float}},
      {"0$x \"a\"\"b\" \"a\"x x\"a\" $\"a\"0 a,b ;x {}", {K::Reserved, K::Reserved, K::Reserved, K::Reserved, K::Reserved, K::Reserved, K::Reserved, K::Reserved}},
      // Comments and unknown annotations separate tokens and vanish.
      {"a;;c\nb(;x(;y;)z;)c (@x (y \"z\" (@w)) ;x ) d", {K::Keyword, K::Keyword, K::Keyword, K::Keyword}},
      {"nop(nop)$f(;;)", {K::Keyword, K::LParen, K::Keyword, K::RParen, K::Id}},
      // Standard annotations stay, quoted names included.
      {"(@custom \"x\") (@\"name\" \"y\")", {K::Annotation, K::String, K::RParen, K::Annotation, K::String, K::RParen}},
      // Inside a skipped annotation "(@" without a name is a parenthesis.
      {"(@a (@) (@(@)))x", {K::Keyword}},
      // U+0085 (next line) is white space.
      {"a\xC2\x85" "b", {K::Keyword, K::Keyword}},
  };
  for (const auto& c : cases) EXPECT_EQ(kinds(c.text), c.expected) << c.text;
}

// Where each expected offset points. An unclosed string, comment or annotation points at its
// opening quote or parenthesis. An illegal escape points at its backslash, and an empty identifier
// at its "$". A raw bad byte points at itself, e.g. offset 2 in "ab\x01".
TEST(WastLexer, LexicalErrors) {
  const struct {
    const char* text;
    std::size_t offset;
    const char* message;
  } cases[] = {
      {"(module \"abc", 8, "unclosed string"},
      {"(module \"ab\nc\")", 8, "unclosed string"},
      {"\"a\tb\"", 2, "illegal character in string"},
      {"\"\\q\"", 1, "illegal escape"},
      {"\"\\u{d800}\"", 1, "illegal escape"},
      {"\"\\u{110000}\"", 1, "illegal escape"},
      {"\"\\u{}\"", 1, "illegal escape"},
      {"\"\\4\"", 1, "illegal escape"},
      {"x (; a (; b ;)", 2, "unclosed comment"},
      {"x (@a (b)", 2, "unclosed annotation"},
      {"(@custom \"x\"", 0, "unclosed annotation"},
      {"(@)", 0, "empty annotation id"},
      {"(@ x)", 0, "empty annotation id"},
      {"(@\"\")", 0, "empty annotation id"},
      {"(@\"\\ef\")", 2, "malformed UTF-8 encoding"},
      {"(func $)", 6, "empty identifier"},
      {"(func $\"\")", 6, "empty identifier"},
      {"(func $\"a\tb\")", 6, "empty identifier"},
      {"(func $\"\\ef\")", 6, "malformed UTF-8 encoding"},
      {"ab\x01", 2, "illegal character"},
      {"a\x7f", 1, "illegal character"},
      {"Heiße", 3, "illegal character"},
      {"a \xff", 2, "malformed UTF-8 encoding"},
      {";; \xc0\x80", 3, "malformed UTF-8 encoding"},
      {"(; \xed\xa0\x80 ;)", 3, "malformed UTF-8 encoding"},
      {"\"\xf4\x90\x80\x80\"", 1, "malformed UTF-8 encoding"},
  };
  for (const auto& c : cases) {
    LexError error;
    // check_lexical stops at the first error and fills error with its byte offset and message.
    EXPECT_FALSE(check_lexical(c.text, error)) << c.text;
    EXPECT_EQ(error.offset, c.offset) << c.text;
    EXPECT_EQ(error.message, c.message) << c.text;
  }
  // Any character is fine inside comments and strings.
  LexError error;
  // Control bytes, non-ASCII letters and an escape of any byte are accepted inside comments and
  // strings. The message is printed only when the check fails.
  EXPECT_TRUE(check_lexical("(; \x01\x7f Heiße ;) ;; \t\x02\n\"Heiße \\u{1F600} \\ff\"", error)) << error.message;
}

TEST(WastLexer, StringDecodingAndSourceOffsets) {
  EXPECT_EQ(decode_string("\"a\\n\\t\\\\\\\"\\'\\41\\u{e9}\\u{1_F600}\""), "a\n\t\\\"'A\xC3\xA9\xF0\x9F\x98\x80");
  // "x\41é" decodes to x A é(2 bytes): decoded byte 2 is 'é' at raw offset 6.
  const std::string_view raw = "\"x\\41\xC3\xA9y\"";
  // Maps a decoded byte index back into the raw token. Index 0 lands just after the opening quote,
  // at 1. The escape at index 1 maps to its backslash at 2, and the two bytes of the multi-byte
  // character map one for one to 5 and 6.
  EXPECT_EQ(string_source_offset(raw, 0), 1u);
  EXPECT_EQ(string_source_offset(raw, 1), 2u);
  EXPECT_EQ(string_source_offset(raw, 2), 5u);
  EXPECT_EQ(string_source_offset(raw, 3), 6u);
  EXPECT_EQ(string_source_offset(raw, 4), 7u);
  EXPECT_EQ(string_source_offset(raw, 5), 8u);  // the end: the closing quote
  // storage is one buffer shared by all three calls. Both plain and quoted names lose their "$",
  // and quoted ones also lose their quotes. With true, the escape in the last name is decoded.
  std::string storage;
  EXPECT_EQ(id_name("$abc", false, storage), "abc");
  EXPECT_EQ(id_name("$\"a b\"", false, storage), "a b");
  EXPECT_EQ(id_name("$\"\\41B\"", true, storage), "AB");
}

// The second argument is a bit width. Unsigned digits may reach 2^bits - 1, e.g. 255 for 8 bits. A
// minus sign may reach -2^(bits-1), e.g. -128. An explicit plus is held to the signed maximum, so
// "+128" fails.
TEST(WastNumbers, IntegerRanges) {
  EXPECT_TRUE(int_literal_fits("255", 8));
  EXPECT_TRUE(int_literal_fits("-128", 8));
  EXPECT_FALSE(int_literal_fits("256", 8));
  EXPECT_FALSE(int_literal_fits("-129", 8));
  EXPECT_FALSE(int_literal_fits("+128", 8));
  EXPECT_TRUE(int_literal_fits("0xffff_ffff", 32));
  EXPECT_FALSE(int_literal_fits("0x1_0000_0000", 32));
  EXPECT_TRUE(int_literal_fits("-0x8000_0000", 32));
  EXPECT_TRUE(int_literal_fits("18446744073709551615", 64));
  EXPECT_FALSE(int_literal_fits("18446744073709551616", 64));
  EXPECT_TRUE(int_literal_fits("-9223372036854775808", 64));
  EXPECT_FALSE(int_literal_fits("-9223372036854775809", 64));
  EXPECT_FALSE(int_literal_fits("+9223372036854775808", 64));
  // Underscores are allowed in hex. Once the value exceeds 2^64 - 1, as with the 20-digit case,
  // the result is nullopt.
  EXPECT_EQ(nat_value("0x1_F"), 31u);
  EXPECT_EQ(nat_value("99999999999999999999"), std::nullopt);
}

// NotFloat means the text is no float literal. Values round to nearest with ties to even, so
// OutOfRange means the rounded result would be infinite. For example, 0x1.ffffffp127 is exactly
// halfway between the largest f32 (0x1.fffffep127) and 2^128, so it rounds up and fails. Underflow
// to zero is Ok. A NaN payload must fit the mantissa, 23 bits for f32, so 0x800000 fails.
TEST(WastNumbers, FloatRanges) {
  const struct {
    const char* text;
    unsigned bits;
    FloatCheck expected;
  } cases[] = {
      {"3.4028234663852886e38", 32, FloatCheck::Ok},
      {"3.4028235677973367e38", 32, FloatCheck::OutOfRange},  // rounds to 2^128
      {"0x1.fffffefffffffffp127", 32, FloatCheck::Ok},
      {"0x1.ffffffp127", 32, FloatCheck::OutOfRange},
      {"1e-60", 32, FloatCheck::Ok},  // rounds to zero
      {"-0x1p-1000", 32, FloatCheck::Ok},
      {"1.7976931348623157e308", 64, FloatCheck::Ok},
      {"1.7976931348623159e308", 64, FloatCheck::OutOfRange},
      {"0x1.fffffffffffff7ffp1023", 64, FloatCheck::Ok},
      {"0x1.fffffffffffff8p1023", 64, FloatCheck::OutOfRange},
      {"1e99999999999999999999", 64, FloatCheck::OutOfRange},
      {"1e-99999999999999999999", 64, FloatCheck::Ok},
      {"0.000_001e+1_0", 64, FloatCheck::Ok},
      {"nan:0x7fffff", 32, FloatCheck::Ok},
      {"-nan:0x800000", 32, FloatCheck::OutOfRange},
      {"nan:0x8000000000000", 64, FloatCheck::Ok},
      {"+inf", 64, FloatCheck::Ok},
      {"nan:canonical", 32, FloatCheck::NotFloat},
      {"1x", 32, FloatCheck::NotFloat},
  };
  for (const auto& c : cases) EXPECT_EQ(check_float_literal(c.text, c.bits), c.expected) << c.text;
}

}  // namespace
}  // namespace quarnel::wast
