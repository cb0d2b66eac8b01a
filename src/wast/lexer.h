// Tokens of the WebAssembly text format.
//
// The lexer hands out one token at a time. White space, comments and
// annotations other than the five standard ones are skipped (each checked to
// be well formed); a standard annotation comes as one Annotation token for its
// "(@name" opening, followed by its contents and the closing parenthesis as
// ordinary tokens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quarnel::wast {

enum class TokenKind : std::uint8_t {
  Eof,
  LParen,
  RParen,
  // Starts with a lower-case letter: "module", "i32.add", "offset=4", "nan".
  Keyword,
  // "$name" or "$\"quoted name\"".
  Id,
  Nat,
  Int,
  Float,
  String,
  // Any other run of identifier characters, strings and the characters
  // ",;[]{}" ("0$x", "\"a\"\"b\""): never valid in a module.
  Reserved,
  Annotation,
};

enum class AnnotationKind : std::uint8_t { None, Custom, Name, Producers, Dylink0, BranchHint };

struct Token {
  TokenKind kind = TokenKind::Eof;
  AnnotationKind annotation = AnnotationKind::None;
  // String or quoted Id whose text holds escapes (decode before use).
  bool escaped = false;
  std::size_t offset = 0;
  std::size_t length = 0;
};

struct LexError {
  std::size_t offset = 0;
  std::string message;
};

struct Lexer {
  std::string_view text;
  std::size_t pos = 0;
  // Parentheses open at pos, annotations included.
  std::size_t depth = 0;
  // Open standard annotations: the offset of each "(@" and the depth outside it.
  struct OpenAnnotation {
    std::size_t offset;
    std::size_t depth;
  };
  std::vector<OpenAnnotation> open_annotations;
  // While inside an annotation that is skipped: its offset and outside depth.
  bool skipping = false;
  OpenAnnotation skipped{0, 0};
};

// A lexer at the start of the text, after a byte order mark that begins it.
Lexer make_lexer(std::string_view text);

// Reads the next token into `token` (Eof at the end); false with `error` set
// when the text is not lexically well formed there.
bool next_token(Lexer& lexer, Token& token, LexError& error);

// Lexes the whole text; the first lexical error, if any, in `error`.
bool check_lexical(std::string_view text, LexError& error);

// The bytes a String token denotes (the token must come from the lexer).
std::string decode_string(std::string_view token_text);

// Byte offset within a String token's text at which the byte with index
// `decoded_index` of its decoded value starts (the closing quote for the end).
std::size_t string_source_offset(std::string_view token_text, std::size_t decoded_index);

// The name an Id token stands for, without "$"; quoted names are decoded,
// into `storage` when they hold escapes.
std::string_view id_name(std::string_view token_text, bool escaped, std::string& storage);

// Whether c may appear in keywords, identifiers and numbers.
bool is_id_char(char c);

}  // namespace quarnel::wast
