#pragma once

// The tokens of a text as the field recovery reads them: the grammar's
// lexer and external scanner as far as parentheses are concerned.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

namespace quarnel {

// Only the parentheses matter here; everything else is code (which may stand
// where a ")" is written) or trivia (comments and annotations, which may not).
enum class TokenKind : std::uint8_t { Open, Close, Code, Trivia, End };

struct Token {
  TokenKind kind = TokenKind::End;
  std::size_t start = 0;
  std::size_t end = 0;
  // One past the last byte the scanner read to find this token (and the
  // blanks before it); NOT_FOUND when it read up to the text's end. The
  // token is the same in any text that keeps the bytes before `reach`.
  std::size_t reach = 0;
};

constexpr std::size_t NOT_FOUND = std::numeric_limits<std::size_t>::max();

// The token that starts at or after `pos` (white space skipped). It depends
// only on the text from `pos` on.
Token next_token(std::string_view t, std::size_t pos);

// Calls f with every token of the text in order but comments and
// annotations: parentheses, and code (words, strings, quoted identifiers).
template <typename F>
void for_each_token(std::string_view t, F&& f) {
  for (Token token = next_token(t, 0); token.kind != TokenKind::End; token = next_token(t, token.end))
    if (token.kind != TokenKind::Trivia) f(token);
}

}  // namespace quarnel
