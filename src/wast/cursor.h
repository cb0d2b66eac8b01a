// The token cursor the module and script parsers read from: a lexer with a
// few tokens of look-ahead, and the failure that ends a parse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "wast/lexer.h"

namespace quarnel::wast {

// Thrown inside the parsers and caught at their entry points.
struct ParseFailure {
  std::size_t offset;
  std::string message;
};

class Cursor {
 public:
  explicit Cursor(std::string_view text);

  // The token k places ahead (k < LOOKAHEAD).
  const Token& peek(std::size_t k = 0);
  Token next();

  std::string_view text_of(const Token& token) const {
    return text_.substr(token.offset, token.length);
  }
  std::string_view text() const { return text_; }

  bool at(TokenKind kind, std::size_t k = 0) { return peek(k).kind == kind; }
  bool at_keyword(std::string_view keyword, std::size_t k = 0);
  // "(" followed by the keyword.
  bool at_form(std::string_view keyword) { return at(TokenKind::LParen) && at_keyword(keyword, 1); }
  // An index: a Nat or an Id.
  bool at_index(std::size_t k = 0) {
    const TokenKind kind = peek(k).kind;
    return kind == TokenKind::Nat || kind == TokenKind::Id;
  }

  void expect(TokenKind kind);
  void expect_keyword(std::string_view keyword);
  // Consumes "(" and the keyword.
  void expect_form(std::string_view keyword);

  [[noreturn]] void fail(std::size_t offset, std::string message);
  // Fails at the token with the message that fits it: "unknown operator" for
  // words the format does not know, "misplaced @x annotation", "unexpected
  // end of input", otherwise "unexpected token".
  [[noreturn]] void unexpected(const Token& token);
  [[noreturn]] void unexpected_next() { unexpected(peek()); }

  // Literal immediates. Each fails with "unexpected token" on a token of the
  // wrong kind and with the range message of the type when out of range.
  std::uint32_t u32();
  std::uint64_t u64();
  void int_literal(unsigned bits);
  void float_literal(unsigned bits);
  // A string's bytes; a name must be UTF-8.
  std::string string_bytes();
  void name();

  static constexpr std::size_t LOOKAHEAD = 4;

 private:
  std::string_view text_;
  Lexer lexer_;
  Token ring_[LOOKAHEAD];
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

// The message of `unexpected` for a token of the given text.
std::string unexpected_message(const Token& token, std::string_view token_text);

}  // namespace quarnel::wast
