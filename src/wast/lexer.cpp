/*
 * Splits WebAssembly text and script source into tokens and reports the first lexical error with
 * its byte offset. next_token alternates two steps. skip_blank passes white space and line or
 * nested block comments. read_token reads one parenthesis, one annotation opening, or one maximal
 * run of identifier characters, punctuation and strings, and classifies it. Using the parenthesis
 * depth kept in Lexer, annotations of unrecognized kinds are swallowed through their closing
 * parenthesis, while recognized ones are returned and must close before the end. decode_string,
 * string_source_offset and id_name then read tokens whose escapes were already checked.
 */
#include "wast/lexer.h"

#include <array>

#include "utils/utf8.h"
#include "wast/numbers.h"
#include "wast/utf8.h"

namespace quarnel::wast {

namespace {

// Classes for a 256-entry lookup. Every byte that make_classes leaves unset, including all bytes
// from 0x80 up and most control characters, is Other.
enum CharClass : std::uint8_t {
  Other = 0,
  IdChar = 1,
  // ",", ";", "[", "]", "{", "}": part of reserved tokens only.
  Punct = 2,
  Space = 4,
};

constexpr std::array<std::uint8_t, 256> make_classes() {
  std::array<std::uint8_t, 256> classes{};
  for (int c = '0'; c <= '9'; ++c) classes[c] = IdChar;
  for (int c = 'a'; c <= 'z'; ++c) classes[c] = IdChar;
  for (int c = 'A'; c <= 'Z'; ++c) classes[c] = IdChar;
  for (char c : std::string_view("!#$%&'*+-./:<=>?@\\^_`|~")) classes[static_cast<unsigned char>(c)] = IdChar;
  for (char c : std::string_view(",;[]{}")) classes[static_cast<unsigned char>(c)] = Punct;
  for (char c : std::string_view(" \t\n\r")) classes[static_cast<unsigned char>(c)] = Space;
  return classes;
}

constexpr std::array<std::uint8_t, 256> CHAR_CLASSES = make_classes();

std::uint8_t char_class(char c) { return CHAR_CLASSES[static_cast<unsigned char>(c)]; }

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Valid only after is_hex: OR-ing 0x20 lowercases a letter, so 'B' and 'b' both give 11, while
// digits are handled before that step.
unsigned hex_value(char c) {
  return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// Where a string's opening quote stands decides the message for a string
// broken by a line end or control character: after "$" or "(@" the name is
// missing rather than the string malformed.
enum class StringRole : std::uint8_t { Plain, Identifier, AnnotationId };

// The fault's offset in the text and a string-literal message; next_token copies both into
// LexError.
struct Failure {
  std::size_t offset;
  const char* message;
};

// Checks the non-ASCII character at pos (not inside a string or comment,
// where any character is allowed): U+0085 is white space, anything else is
// illegal there.
bool non_ascii(std::string_view text, std::size_t pos, std::size_t& length, Failure& failure) {
  std::uint32_t cp;
  length = well_formed_utf8_length(text, pos, cp);
  if (length == 0) {
    failure = {pos, "malformed UTF-8 encoding"};
    return false;
  }
  if (cp != 0x85) {
    failure = {pos, "illegal character"};
    return false;
  }
  return true;
}

// Skips the UTF-8 sequence of the non-ASCII byte at pos inside a comment or
// string.
bool skip_utf8(std::string_view text, std::size_t& pos, Failure& failure) {
  std::uint32_t cp;
  const std::size_t n = well_formed_utf8_length(text, pos, cp);
  if (n == 0) {
    failure = {pos, "malformed UTF-8 encoding"};
    return false;
  }
  pos += n;
  return true;
}

// Scans the string starting with the quote at pos; pos ends after the
// closing quote. `escaped` is set when the string holds a backslash.
bool scan_string(std::string_view text, std::size_t& pos, StringRole role, bool& escaped, Failure& failure) {
  // A string cut off by the end of the text always fails as "unclosed string" at the opening
  // quote, whatever the role; only line breaks and control characters go through broken.
  const std::size_t start = pos;
  // For an identifier the error points at the "$" just before the quote, and for an annotation id
  // at the "(" two bytes before it; a plain string uses the given offset.
  const auto broken = [&](std::size_t at, const char* message) {
    if (role == StringRole::Identifier) {
      failure = {start - 1, "empty identifier"};
    } else if (role == StringRole::AnnotationId) {
      failure = {start - 2, "empty annotation id"};
    } else {
      failure = {at, message};
    }
    return false;
  };
  ++pos;
  escaped = false;
  while (true) {
    if (pos >= text.size()) {
      failure = {start, "unclosed string"};
      return false;
    }
    const unsigned char c = static_cast<unsigned char>(text[pos]);
    if (c == '"') {
      ++pos;
      return true;
    }
    if (c == '\\') {
      escaped = true;
      const std::size_t at = pos;
      if (pos + 1 >= text.size()) {
        failure = {start, "unclosed string"};
        return false;
      }
      const char e = text[pos + 1];
      if (e == 'n' || e == 't' || e == 'r' || e == '"' || e == '\'' || e == '\\') {
        pos += 2;
      } else if (e == 'u') {
        pos += 2;
        if (pos >= text.size() || text[pos] != '{') {
          failure = {at, "illegal escape"};
          return false;
        }
        ++pos;
        std::uint64_t value = 0;
        std::size_t count = 0;
        bool underscore_ok = false;
        while (pos < text.size() && (is_hex(text[pos]) || (text[pos] == '_' && underscore_ok))) {
          if (text[pos] == '_') {
            underscore_ok = false;
          } else {
            // Accumulation stops once the value reaches 0x1000000. This prevents overflow on long
            // digit runs and keeps the value high enough to fail the 0x110000 bound below.
            if (value < 0x1000000) value = value * 16 + hex_value(text[pos]);
            underscore_ok = true;
            ++count;
          }
          ++pos;
        }
        if (count == 0 || !underscore_ok || pos >= text.size() || text[pos] != '}' ||
            (value >= 0xD800 && value < 0xE000) || value >= 0x110000) {
          failure = {at, "illegal escape"};
          return false;
        }
        ++pos;
      } else if (is_hex(e) && pos + 2 < text.size() && is_hex(text[pos + 2])) {
        pos += 3;
      } else {
        failure = {at, "illegal escape"};
        return false;
      }
      continue;
    }
    if (c == '\n' || c == '\r') return broken(start, "unclosed string");
    if (c < 0x20 || c == 0x7F) return broken(pos, "illegal character in string");
    if (c >= 0x80) {
      if (!skip_utf8(text, pos, failure)) return false;
      continue;
    }
    ++pos;
  }
}

// Skips white space and comments; false on a malformed comment or an
// illegal character.
bool skip_blank(std::string_view text, std::size_t& pos, Failure& failure) {
  // Stops with pos on the first byte that can start a token, or at the end. A ";;" comment stops
  // before the line break, which the next pass takes as white space.
  const std::size_t n = text.size();
  while (pos < n) {
    const char c = text[pos];
    if (char_class(c) == Space) {
      ++pos;
    } else if (c == ';' && pos + 1 < n && text[pos + 1] == ';') {
      pos += 2;
      while (pos < n && text[pos] != '\n' && text[pos] != '\r') {
        if (static_cast<unsigned char>(text[pos]) >= 0x80) {
          if (!skip_utf8(text, pos, failure)) return false;
        } else {
          ++pos;
        }
      }
    } else if (c == '(' && pos + 1 < n && text[pos + 1] == ';') {
      const std::size_t start = pos;
      // Block comments nest: in "(; a (; b ;) c ;)" the nesting count goes 1, 2, 1, 0, and pos
      // ends just after the last ";)".
      std::size_t nesting = 1;
      pos += 2;
      while (nesting > 0) {
        if (pos >= n) {
          failure = {start, "unclosed comment"};
          return false;
        }
        const char d = text[pos];
        if (d == '(' && pos + 1 < n && text[pos + 1] == ';') {
          ++nesting;
          pos += 2;
        } else if (d == ';' && pos + 1 < n && text[pos + 1] == ')') {
          --nesting;
          pos += 2;
        } else if (static_cast<unsigned char>(d) >= 0x80) {
          if (!skip_utf8(text, pos, failure)) return false;
        } else {
          ++pos;
        }
      }
    } else if (static_cast<unsigned char>(c) >= 0x80) {
      // Outside strings and comments, U+0085 is the only non-ASCII character taken as blank.
      std::size_t length;
      if (!non_ascii(text, pos, length, failure)) return false;
      pos += length;
    } else {
      return true;
    }
  }
  return true;
}

// Only these exact ids are recognized; any other id gives None, which makes next_token skip the
// annotation.
AnnotationKind annotation_kind(std::string_view id) {
  if (id == "custom") return AnnotationKind::Custom;
  if (id == "name") return AnnotationKind::Name;
  if (id == "producers") return AnnotationKind::Producers;
  if (id == "dylink.0") return AnnotationKind::Dylink0;
  if (id == "metadata.code.branch_hint") return AnnotationKind::BranchHint;
  return AnnotationKind::None;
}

// Reads one raw token at pos (after blanks). Annotation openings are read
// here too; the caller decides whether they are skipped. Inside a skipped
// annotation, "(@" without a name is a plain "(" (its contents are only
// tokens).
bool read_token(std::string_view text, std::size_t& pos, bool skipping, Token& token, Failure& failure) {
  const std::size_t n = text.size();
  token = Token{};
  token.offset = pos;
  if (pos >= n) {
    token.kind = TokenKind::Eof;
    return true;
  }
  const char c = text[pos];
  if (c == '(') {
    if (pos + 1 < n && text[pos + 1] == '@') {
      std::size_t p = pos + 2;
      std::string_view id;
      std::string decoded;
      // The id is either a run of identifier characters or a string. A string id must decode to a
      // non-empty, valid UTF-8 name. The token then spans from "(@" through the id.
      if (p < n && char_class(text[p]) == IdChar) {
        const std::size_t id_start = p;
        while (p < n && char_class(text[p]) == IdChar) ++p;
        id = text.substr(id_start, p - id_start);
      } else if (p < n && text[p] == '"') {
        const std::size_t id_start = p;
        bool escaped;
        if (!scan_string(text, p, StringRole::AnnotationId, escaped, failure)) return false;
        decoded = decode_string(text.substr(id_start, p - id_start));
        if (decoded.empty()) {
          failure = {pos, "empty annotation id"};
          return false;
        }
        if (!is_valid_utf8(decoded)) {
          failure = {id_start, "malformed UTF-8 encoding"};
          return false;
        }
        id = decoded;
      } else if (skipping) {
        token.kind = TokenKind::LParen;
        token.length = 1;
        ++pos;
        return true;
      } else {
        failure = {pos, "empty annotation id"};
        return false;
      }
      token.kind = TokenKind::Annotation;
      token.annotation = annotation_kind(id);
      token.length = p - pos;
      pos = p;
      return true;
    }
    token.kind = TokenKind::LParen;
    token.length = 1;
    ++pos;
    return true;
  }
  if (c == ')') {
    token.kind = TokenKind::RParen;
    token.length = 1;
    ++pos;
    return true;
  }
  const std::uint8_t cls = char_class(c);
  // Below 0x80, only control bytes other than tab, line feed and carriage return, plus 0x7F, reach
  // this branch.
  if (cls != IdChar && cls != Punct && c != '"') {
    if (static_cast<unsigned char>(c) >= 0x80) {
      std::size_t length;
      non_ascii(text, pos, length, failure);  // never U+0085 here: blanks are skipped
      return false;
    }
    failure = {pos, "illegal character"};
    return false;
  }

  // One run of identifier characters, punctuation and strings.
  const std::size_t start = pos;
  // Strings glue onto neighbouring characters into one run. Only the first string's end and escape
  // flag are kept, because only a run that is exactly one string, or "$" plus one string, becomes
  // a String or an Id.
  std::size_t strings = 0;
  std::size_t first_string_end = 0;
  bool punct = false;
  bool escaped = false;
  while (pos < n) {
    const char d = text[pos];
    const std::uint8_t dc = char_class(d);
    if (dc == IdChar) {
      ++pos;
    } else if (dc == Punct) {
      // A ";;" ends the run so the next call skips the line comment; "(;" needs no check because
      // "(" already ends a run.
      if (d == ';' && pos + 1 < n && text[pos + 1] == ';') break;
      punct = true;
      ++pos;
    } else if (d == '"') {
      const StringRole role =
          pos == start + 1 && text[start] == '$' ? StringRole::Identifier : StringRole::Plain;
      bool string_escaped;
      if (!scan_string(text, pos, role, string_escaped, failure)) return false;
      if (strings++ == 0) {
        first_string_end = pos;
        escaped = string_escaped;
      }
    } else {
      break;
    }
  }
  token.length = pos - start;
  const std::string_view run = text.substr(start, pos - start);
  token.escaped = escaped;
  // A run of "\"ab\"" is a String, while "\"ab\"x" or "\"a\"\"b\"" falls through and ends as
  // Reserved.
  if (c == '"' && strings == 1 && first_string_end == pos) {
    token.kind = TokenKind::String;
    return true;
  }
  // A lone "$" fails. A "$" followed by exactly one string is an Id whose decoded name must be
  // non-empty and, after escapes, valid UTF-8, since raw bytes were already checked in
  // scan_string. A "$" run holding punctuation or strings anywhere else is Reserved.
  if (c == '$') {
    if (run.size() == 1) {
      failure = {start, "empty identifier"};
      return false;
    }
    if (run[1] == '"' && strings == 1 && first_string_end == pos) {
      std::string storage;
      const std::string_view name = id_name(run, escaped, storage);
      if (name.empty()) {
        failure = {start, "empty identifier"};
        return false;
      }
      if (escaped && !is_valid_utf8(name)) {
        failure = {start, "malformed UTF-8 encoding"};
        return false;
      }
      token.kind = TokenKind::Id;
      return true;
    }
    token.kind = strings == 0 && !punct ? TokenKind::Id : TokenKind::Reserved;
    token.escaped = false;
    return true;
  }
  // Only String tokens and quoted Id tokens keep escaped set.
  token.escaped = false;
  if (strings > 0 || punct) {
    token.kind = TokenKind::Reserved;
    return true;
  }
  // A plain run that starts with a lowercase letter is a Keyword even if no table lists it; the
  // lexer does not look it up.
  if (c >= 'a' && c <= 'z') {
    token.kind = TokenKind::Keyword;
    return true;
  }
  // Other plain runs, such as ones starting with a digit or sign, become numbers when
  // classify_number recognizes their shape, and Reserved otherwise.
  switch (classify_number(run)) {
    case NumberShape::Nat: token.kind = TokenKind::Nat; break;
    case NumberShape::Int: token.kind = TokenKind::Int; break;
    case NumberShape::Float: token.kind = TokenKind::Float; break;
    case NumberShape::None: token.kind = TokenKind::Reserved; break;
  }
  return true;
}

}  // namespace

bool is_id_char(char c) { return char_class(c) == IdChar; }

Lexer make_lexer(std::string_view text) {
  Lexer lexer;
  lexer.text = text;
  // A byte order mark that starts the text is no part of it.
  if (text.starts_with("\xEF\xBB\xBF")) lexer.pos = 3;
  return lexer;
}

// Returns the next token that lies outside any skipped annotation, including recognized annotation
// openings and their closing ")". The depth rises on each "(" and annotation opening and falls on
// each ")", never below zero.
bool next_token(Lexer& lexer, Token& token, LexError& error) {
  Failure failure{0, ""};
  while (true) {
    if (!skip_blank(lexer.text, lexer.pos, failure) ||
        !read_token(lexer.text, lexer.pos, lexer.skipping, token, failure)) {
      error = {failure.offset, failure.message};
      return false;
    }
    switch (token.kind) {
      // At the end, a skipped annotation, or the outermost recognized one still open, is reported
      // as unclosed.
      case TokenKind::Eof:
        if (lexer.skipping) {
          error = {lexer.skipped.offset, "unclosed annotation"};
          return false;
        }
        if (!lexer.open_annotations.empty()) {
          error = {lexer.open_annotations.front().offset, "unclosed annotation"};
          return false;
        }
        return true;
      case TokenKind::Annotation:
        // An unrecognized annotation starts skipping and records the depth before its "(@". A
        // recognized one is pushed and returned. Annotations met while skipping only raise the
        // depth.
        if (!lexer.skipping && token.annotation == AnnotationKind::None) {
          lexer.skipping = true;
          lexer.skipped = {token.offset, lexer.depth};
        } else if (!lexer.skipping) {
          lexer.open_annotations.push_back({token.offset, lexer.depth});
        }
        ++lexer.depth;
        break;
      case TokenKind::LParen:
        ++lexer.depth;
        break;
      case TokenKind::RParen:
        if (lexer.depth > 0) --lexer.depth;
        // Example: at depth 0, "(@foo (a) )" records depth 0 and moves to depth 1. The "(" makes 2
        // and its ")" makes 1. The last ")" returns to 0, which ends skipping, and is swallowed
        // too.
        if (lexer.skipping) {
          if (lexer.depth == lexer.skipped.depth) {
            lexer.skipping = false;
            continue;  // the skipped annotation's own ")"
          }
        } else if (!lexer.open_annotations.empty() &&
                   lexer.open_annotations.back().depth == lexer.depth) {
          // A recognized annotation closes when a ")" brings the depth back to the depth recorded
          // at its opening.
          lexer.open_annotations.pop_back();
        }
        break;
      default:
        break;
    }
    if (!lexer.skipping) return true;
  }
}

// Reads tokens until Eof and returns the first error that next_token reports.
bool check_lexical(std::string_view text, LexError& error) {
  Lexer lexer = make_lexer(text);
  Token token;
  do {
    if (!next_token(lexer, token, error)) return false;
  } while (token.kind != TokenKind::Eof);
  return true;
}

std::string decode_string(std::string_view t) {
  std::string out;
  out.reserve(t.size());
  // Skip the quotes; the lexer has checked every escape.
  for (std::size_t i = 1; i + 1 < t.size(); ++i) {
    const char c = t[i];
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    const char e = t[++i];
    switch (e) {
      case 'n': out.push_back('\n'); break;
      case 't': out.push_back('\t'); break;
      case 'r': out.push_back('\r'); break;
      case '"': out.push_back('"'); break;
      case '\'': out.push_back('\''); break;
      case '\\': out.push_back('\\'); break;
      case 'u': {
        std::uint32_t cp = 0;
        i += 2;  // "u{"
        for (; t[i] != '}'; ++i) {
          if (t[i] != '_') cp = cp * 16 + hex_value(t[i]);
        }
        quarnel::append_utf8(out, cp);
        break;
      }
      default:
        out.push_back(static_cast<char>(hex_value(e) * 16 + hex_value(t[i + 1])));
        ++i;
        break;
    }
  }
  return out;
}

std::size_t string_source_offset(std::string_view t, std::size_t decoded_index) {
  std::size_t decoded = 0;
  std::size_t i = 1;
  while (i + 1 < t.size()) {
    const std::size_t start = i;
    std::size_t produced = 1;
    if (t[i] == '\\') {
      const char e = t[i + 1];
      if (e == 'u') {
        std::uint32_t cp = 0;
        i += 3;
        for (; t[i] != '}'; ++i) {
          if (t[i] != '_') cp = cp * 16 + hex_value(t[i]);
        }
        ++i;
        produced = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
      } else if (is_hex(e)) {
        i += 3;
      } else {
        i += 2;
      }
    } else {
      ++i;
    }
    if (decoded_index < decoded + produced) return start;
    decoded += produced;
  }
  // An index past the decoded end maps to the closing quote; an empty t gives 0.
  return t.empty() ? 0 : t.size() - 1;
}

// t is an Id token. For the quoted form, an unescaped name is a view into t with no copy, while an
// escaped name is decoded into storage, so the result is valid only as long as storage is.
// Otherwise only the "$" is dropped.
std::string_view id_name(std::string_view t, bool escaped, std::string& storage) {
  if (t.size() >= 2 && t[1] == '"') {
    if (!escaped) return t.substr(2, t.size() - 3);
    storage = decode_string(t.substr(1));
    return storage;
  }
  return t.substr(1);
}

}  // namespace quarnel::wast
