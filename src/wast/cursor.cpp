/*
 * Turns the lexer's tokens into a look-ahead stream and gives the parsers their failure and
 * literal helpers. Tokens are lexed lazily into a ring of LOOKAHEAD slots. peek fills slots up to
 * the one asked for, and next hands out the head and frees its slot, so a reference from peek may
 * be overwritten once next and further peeks run. Every failure throws ParseFailure, which
 * run_parse catches; the literal readers check a token's kind and range before consuming it.
 */
#include "wast/cursor.h"

#include "wast/instruction_table.h"
#include "wast/numbers.h"
#include "wast/utf8.h"

namespace quarnel::wast {

namespace {

constexpr std::size_t MAX_QUOTED_TOKEN = 40;

// Cuts a long token to MAX_QUOTED_TOKEN bytes, backing up over continuation bytes so that a UTF-8
// sequence is dropped whole, then marks the cut with "...".
std::string quoted(std::string_view text) {
  if (text.size() <= MAX_QUOTED_TOKEN) return std::string(text);
  std::size_t cut = MAX_QUOTED_TOKEN;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut)) + "...";
}

const char* annotation_name(AnnotationKind kind) {
  switch (kind) {
    case AnnotationKind::Custom: return "@custom";
    case AnnotationKind::Name: return "@name";
    case AnnotationKind::Producers: return "@producers";
    case AnnotationKind::Dylink0: return "@dylink.0";
    case AnnotationKind::BranchHint: return "@metadata.code.branch_hint";
    case AnnotationKind::None: break;
  }
  return "@";
}

}  // namespace

// The instruction table knows this keyword, so it is only out of place and falls through to
// "unexpected token".
std::string unexpected_message(const Token& token, std::string_view token_text) {
  switch (token.kind) {
    case TokenKind::Eof:
      return "unexpected end of input";
    case TokenKind::Reserved:
      return "unknown operator " + quoted(token_text);
    case TokenKind::Keyword:
      if (!is_known_keyword(token_text)) return "unknown operator " + quoted(token_text);
      break;
    case TokenKind::Annotation:
      return std::string("misplaced ") + annotation_name(token.annotation) + " annotation";
    default:
      break;
  }
  return "unexpected token";
}

Cursor::Cursor(std::string_view text) : text_(text), lexer_(make_lexer(text)) {}

const Token& Cursor::peek(std::size_t k) {
  // k counts from the head, so a k of LOOKAHEAD or more would need more slots than the ring has.
  if (k >= LOOKAHEAD) fail(0, "internal error: look-ahead too far");
  while (count_ <= k) {
    Token& slot = ring_[(head_ + count_) % LOOKAHEAD];
    // After Eof the lexer is not called again; each further slot repeats the Eof token, so peeks
    // past the end keep seeing Eof.
    if (count_ > 0 && ring_[(head_ + count_ - 1) % LOOKAHEAD].kind == TokenKind::Eof) {
      slot = ring_[(head_ + count_ - 1) % LOOKAHEAD];
    } else {
      LexError error;
      // A lex error ends the parse with the lexer's offset and message.
      if (!next_token(lexer_, slot, error)) fail(error.offset, error.message);
    }
    ++count_;
  }
  return ring_[(head_ + k) % LOOKAHEAD];
}

Token Cursor::next() {
  peek();
  // Copied before the head moves, since the next peek can refill the freed slot.
  const Token token = ring_[head_];
  head_ = (head_ + 1) % LOOKAHEAD;
  --count_;
  return token;
}

bool Cursor::at_keyword(std::string_view keyword, std::size_t k) {
  const Token& token = peek(k);
  return token.kind == TokenKind::Keyword && text_of(token) == keyword;
}

// Fails at the head token, so the message names what was found there.
void Cursor::expect(TokenKind kind) {
  if (!at(kind)) unexpected_next();
  next();
}

void Cursor::expect_keyword(std::string_view keyword) {
  if (!at_keyword(keyword)) unexpected_next();
  next();
}

void Cursor::expect_form(std::string_view keyword) {
  expect(TokenKind::LParen);
  expect_keyword(keyword);
}

void Cursor::fail(std::size_t offset, std::string message) {
  throw ParseFailure{offset, std::move(message)};
}

void Cursor::unexpected(const Token& token) {
  fail(token.offset, unexpected_message(token, text_of(token)));
}

std::uint32_t Cursor::u32() {
  const Token& token = peek();
  if (token.kind != TokenKind::Nat) unexpected(token);
  const std::optional<std::uint64_t> value = nat_value(text_of(token));
  // nat_value gives none for a number that does not fit in 64 bits, so both that case and a value
  // above UINT32_MAX get the range message.
  if (!value || *value > UINT32_MAX) fail(token.offset, "i32 constant out of range");
  next();
  return static_cast<std::uint32_t>(*value);
}

std::uint64_t Cursor::u64() {
  const Token& token = peek();
  if (token.kind != TokenKind::Nat) unexpected(token);
  const std::optional<std::uint64_t> value = nat_value(text_of(token));
  if (!value) fail(token.offset, "i64 constant out of range");
  next();
  return *value;
}

void Cursor::int_literal(unsigned bits) {
  const Token& token = peek();
  if (token.kind != TokenKind::Nat && token.kind != TokenKind::Int) unexpected(token);
  // Only the range is checked; the value is not kept.
  if (!int_literal_fits(text_of(token), bits)) fail(token.offset, "constant out of range");
  next();
}

void Cursor::float_literal(unsigned bits) {
  const Token& token = peek();
  const bool numeric = token.kind == TokenKind::Nat || token.kind == TokenKind::Int ||
                       token.kind == TokenKind::Float;
  // Besides numbers, keywords accepted by is_float_keyword are read; check_float_literal then
  // decides range and shape.
  if (!numeric && !(token.kind == TokenKind::Keyword && is_float_keyword(text_of(token)))) {
    unexpected(token);
  }
  switch (check_float_literal(text_of(token), bits)) {
    case FloatCheck::Ok: break;
    // fail and unexpected both throw, so no case falls through.
    case FloatCheck::OutOfRange: fail(token.offset, "constant out of range");
    case FloatCheck::NotFloat: unexpected(token);
  }
  next();
}

std::string Cursor::string_bytes() {
  const Token& token = peek();
  if (token.kind != TokenKind::String) unexpected(token);
  const std::string_view raw = text_of(token);
  // An unescaped string's bytes are its text between the quotes; an escaped one is decoded.
  std::string bytes = token.escaped ? decode_string(raw) : std::string(raw.substr(1, raw.size() - 2));
  next();
  return bytes;
}

void Cursor::name() {
  const Token& token = peek();
  if (token.kind != TokenKind::String) unexpected(token);
  // Unescaped text is UTF-8 already: the lexer checked the whole text.
  if (token.escaped && !is_valid_utf8(decode_string(text_of(token)))) {
    fail(token.offset, "malformed UTF-8 encoding");
  }
  next();
}

}  // namespace quarnel::wast
