#include "parser/recovery_tokens.h"

#include <array>
#include <cstring>

namespace quarnel {
namespace {

// What a byte may start, for the scan's inner loops: white space the
// external scanner skips too (space, tab, line feed, carriage return), white
// space it stops at (vertical tab, form feed), "(", ")", '"' or ";", the
// first byte of U+00A0, U+200B, U+2060 or U+FEFF (white space for the lexer),
// or anything else.
enum ByteClass : std::uint8_t { PLAIN, SPACE, ODD_SPACE, SPECIAL, WIDE_SPACE_LEAD };

constexpr std::array<std::uint8_t, 256> BYTE_CLASSES = [] {
  std::array<std::uint8_t, 256> classes{};
  for (unsigned char c : {' ', '\t', '\n', '\r'}) classes[c] = SPACE;
  for (unsigned char c : {'\v', '\f'}) classes[c] = ODD_SPACE;
  for (unsigned char c : {'(', ')', '"', ';'}) classes[c] = SPECIAL;
  for (unsigned char c : {0xC2, 0xE2, 0xEF}) classes[c] = WIDE_SPACE_LEAD;
  return classes;
}();

std::uint8_t byte_class(char c) { return BYTE_CLASSES[static_cast<unsigned char>(c)]; }

// The length of the non-ASCII white space at `pos` (U+00A0, U+200B, U+2060,
// U+FEFF), 0 when there is none; `scanner_space` tells whether the external
// scanner skips it too (only U+FEFF).
std::size_t wide_space_length(std::string_view t, std::size_t pos, bool& scanner_space) {
  auto has = [&](std::string_view bytes) { return t.compare(pos, bytes.size(), bytes) == 0; };
  scanner_space = false;
  if (has("\xC2\xA0")) return 2;
  if (has("\xE2\x80\x8B") || has("\xE2\x81\xA0")) return 3;
  scanner_space = has("\xEF\xBB\xBF");
  return scanner_space ? 3 : 0;
}

// The length of the lexer's white space at `pos`, 0 when there is none.
std::size_t blank_length(std::string_view t, std::size_t pos, bool& scanner_space) {
  switch (byte_class(t[pos])) {
    case SPACE:
      scanner_space = true;
      return 1;
    case ODD_SPACE:
      scanner_space = false;
      return 1;
    case WIDE_SPACE_LEAD:
      return wide_space_length(t, pos, scanner_space);
    default:
      return 0;
  }
}

bool at(std::string_view t, std::size_t pos, char c) { return pos < t.size() && t[pos] == c; }

// The end of a block comment whose "(;" ends just before `pos`, or NOT_FOUND
// when the text ends first.
std::size_t block_comment_end(std::string_view t, std::size_t pos) {
  unsigned depth = 1;
  while (pos < t.size()) {
    if (t[pos] == '(' && at(t, pos + 1, ';')) {
      ++depth;
      pos += 2;
    } else if (t[pos] == ';' && at(t, pos + 1, ')')) {
      pos += 2;
      if (--depth == 0) return pos;
    } else {
      ++pos;
    }
  }
  return NOT_FOUND;
}

// The end of an annotation whose "(@" starts at `pos`, read as the external
// scanner reads it, or NOT_FOUND when the text ends first.
std::size_t annotation_end(std::string_view t, std::size_t pos) {
  pos += 2;
  unsigned depth = 1;
  while (pos < t.size()) {
    char c = t[pos++];
    if (c == '"') {
      while (pos < t.size() && t[pos] != '"') pos += t[pos] == '\\' ? 2 : 1;
      if (pos < t.size()) ++pos;
    } else if (c == '(') {
      if (at(t, pos, ';')) {
        std::size_t end = block_comment_end(t, pos + 1);
        if (end == NOT_FOUND) return NOT_FOUND;
        pos = end;
      } else {
        ++depth;
      }
    } else if (c == ')') {
      if (--depth == 0) return pos;
    } else if (c == ';' && at(t, pos, ';')) {
      while (pos < t.size() && t[pos] != '\n') ++pos;
    }
  }
  return NOT_FOUND;
}

// After a line feed inside a string only white space, comments and the
// closing quote may follow: the offset of that quote, or NOT_FOUND.
std::size_t quote_after_line_feed(std::string_view t, std::size_t pos) {
  while (pos < t.size()) {
    bool scanner_space = false;
    if (std::size_t n = blank_length(t, pos, scanner_space)) {
      pos += n;
    } else if (t[pos] == ';' && at(t, pos + 1, ';')) {
      while (pos < t.size() && t[pos] != '\n') ++pos;
    } else if (t[pos] == '(' && at(t, pos + 1, ';')) {
      std::size_t end = block_comment_end(t, pos + 2);
      if (end == NOT_FOUND) return NOT_FOUND;
      pos = end;
    } else {
      return t[pos] == '"' ? pos : NOT_FOUND;
    }
  }
  return NOT_FOUND;
}

// The end of a string whose quote is at `pos`. A string that a line feed
// breaks (no closing quote follows it) ends at that line feed; `far` is then
// set, since the scan read on past its end.
std::size_t string_end(std::string_view t, std::size_t pos, bool& far) {
  ++pos;
  while (pos < t.size()) {
    char c = t[pos];
    if (c == '"') return pos + 1;
    if (c == '\\') {
      pos += 2;
    } else if (c == '\n') {
      std::size_t quote = quote_after_line_feed(t, pos + 1);
      if (quote == NOT_FOUND) {
        far = true;
        return pos;
      }
      return quote + 1;
    } else {
      ++pos;
    }
  }
  return t.size();
}

// The end of a quoted identifier whose "$" is at `pos`, or NOT_FOUND when it
// does not close (a backslash may not escape a line feed).
std::size_t quoted_identifier_end(std::string_view t, std::size_t pos) {
  pos += 2;
  while (pos < t.size()) {
    char c = t[pos];
    if (c == '"') return pos + 1;
    if (c == '\\') {
      if (pos + 1 >= t.size() || t[pos + 1] == '\n') return NOT_FOUND;
      pos += 2;
    } else {
      ++pos;
    }
  }
  return NOT_FOUND;
}

// The token that starts at or after `pos`, without its reach.
Token scan_token(std::string_view t, std::size_t pos, bool& far) {
  bool only_scanner_space = true;
  while (pos < t.size()) {
    if (byte_class(t[pos]) == SPACE) {
      ++pos;
      continue;
    }
    bool scanner_space = false;
    std::size_t n = blank_length(t, pos, scanner_space);
    if (n == 0) break;
    only_scanner_space = only_scanner_space && scanner_space;
    pos += n;
  }
  if (pos >= t.size()) return Token{TokenKind::End, pos, pos};
  char c = t[pos];
  if (c == '(') {
    // Block comments and annotations belong to the external scanner, which
    // gives up at blanks it does not skip itself and at unterminated forms;
    // the lexer then reads a plain "(".
    if (only_scanner_space && at(t, pos + 1, ';')) {
      std::size_t end = block_comment_end(t, pos + 2);
      if (end != NOT_FOUND) return Token{TokenKind::Trivia, pos, end};
      far = true;
    } else if (only_scanner_space && at(t, pos + 1, '@')) {
      std::size_t end = annotation_end(t, pos);
      if (end != NOT_FOUND) return Token{TokenKind::Trivia, pos, end};
      far = true;
    }
    return Token{TokenKind::Open, pos, pos + 1};
  }
  if (c == ')') return Token{TokenKind::Close, pos, pos + 1};
  if (c == ';' && at(t, pos + 1, ';')) {
    const void* lf = std::memchr(t.data() + pos, '\n', t.size() - pos);
    std::size_t end = lf ? static_cast<const char*>(lf) - t.data() : t.size();
    return Token{TokenKind::Trivia, pos, end};
  }
  if (c == '"') return Token{TokenKind::Code, pos, string_end(t, pos, far)};
  if (c == '$' && at(t, pos + 1, '"')) {
    std::size_t end = quoted_identifier_end(t, pos);
    far = far || end == NOT_FOUND;
    return Token{TokenKind::Code, pos, end == NOT_FOUND ? pos + 1 : end};
  }
  std::size_t end = pos + 1;
  while (end < t.size()) {
    std::uint8_t kind = byte_class(t[end]);
    if (kind == PLAIN) {
      ++end;
      continue;
    }
    bool scanner_space = false;
    if (kind == SPACE || kind == ODD_SPACE || (kind == SPECIAL && (t[end] != ';' || at(t, end + 1, ';'))) ||
        (kind == WIDE_SPACE_LEAD && wide_space_length(t, end, scanner_space)))
      break;
    ++end;
  }
  return Token{TokenKind::Code, pos, end};
}

}  // namespace

Token next_token(std::string_view t, std::size_t pos) {
  bool far = false;
  Token token = scan_token(t, pos, far);
  // Past a token's end the scanner reads at most three bytes (a wide blank,
  // or the ";" after a ";"); a token that ends at the text's end read it.
  token.reach = far || token.end >= t.size() ? NOT_FOUND : token.end + 4;
  return token;
}

}  // namespace quarnel
