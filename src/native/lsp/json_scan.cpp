#include "native/lsp/json_scan.h"

#include <vector>

namespace quarnel::lsp {
namespace {

constexpr std::size_t NONE = std::string_view::npos;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The end of the string token at `at` (its opening quote), or NONE.
std::size_t string_end(std::string_view text, std::size_t at) {
  for (std::size_t i = at + 1; i < text.size();) {
    const char c = text[i];
    if (c == '"') return i + 1;
    if (static_cast<unsigned char>(c) < 0x20) return NONE;
    if (c != '\\') {
      ++i;
      continue;
    }
    if (i + 1 >= text.size()) return NONE;
    const char escaped = text[i + 1];
    if (escaped == 'u') {
      if (i + 6 > text.size()) return NONE;
      for (std::size_t h = i + 2; h < i + 6; ++h)
        if (!is_hex(text[h])) return NONE;
      i += 6;
    } else if (std::string_view("\"\\/bfnrt").find(escaped) != std::string_view::npos) {
      i += 2;
    } else {
      return NONE;
    }
  }
  return NONE;
}

// The end of the digits from `at` on, or NONE when there is none.
std::size_t digits_end(std::string_view text, std::size_t at) {
  std::size_t i = at;
  while (i < text.size() && is_digit(text[i])) ++i;
  return i == at ? NONE : i;
}

// The end of the number token at `at`, or NONE.
std::size_t number_end(std::string_view text, std::size_t at) {
  std::size_t i = at;
  if (i < text.size() && text[i] == '-') ++i;
  if (i < text.size() && text[i] == '0') {
    ++i;
  } else if ((i = digits_end(text, i)) == NONE) {
    return NONE;
  }
  if (i < text.size() && text[i] == '.' && (i = digits_end(text, i + 1)) == NONE) return NONE;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if ((i = digits_end(text, i)) == NONE) return NONE;
  }
  return i;
}

// The end of the string, number or literal at `at`, or NONE.
std::size_t scalar_end(std::string_view text, std::size_t at) {
  const char c = text[at];
  if (c == '"') return string_end(text, at);
  if (c == '-' || is_digit(c)) return number_end(text, at);
  for (std::string_view literal : {"true", "false", "null"})
    if (text.substr(at, literal.size()) == literal) return at + literal.size();
  return NONE;
}

}  // namespace

JsonScan scan_json(std::string_view text, std::size_t max_depth) {
  enum class Expect { Value, ValueOrClose, KeyOrClose, Key, Colon, CommaOrClose, Nothing };
  JsonScan scan;
  // Of each array and object around the position, whether it is an array.
  std::vector<bool> open;
  std::size_t elided = 0;  // the depth of the container being replaced with null; 0: none
  std::size_t copied = 0;  // the text before this is in `kept`
  Expect expect = Expect::Value;
  bool reading_id = false;  // the next value is that of the top-level "id" member
  std::size_t pos = 0;

  auto after_value = [&] { expect = open.empty() ? Expect::Nothing : Expect::CommaOrClose; };
  auto open_container = [&](char bracket) {
    open.push_back(bracket == '[');
    if (elided == 0 && open.size() > max_depth) {
      scan.kept.append(text, copied, pos - copied);
      scan.kept += "null";
      elided = open.size();
    }
    ++pos;
    expect = bracket == '[' ? Expect::ValueOrClose : Expect::KeyOrClose;
  };
  auto close_container = [&] {
    if (elided == open.size()) {
      copied = pos + 1;
      elided = 0;
    }
    open.pop_back();
    ++pos;
    after_value();
  };

  for (;;) {
    while (pos < text.size() && is_space(text[pos])) ++pos;
    if (pos == text.size()) {
      scan.well_formed = expect == Expect::Nothing;
      break;
    }
    const char c = text[pos];
    const char close = open.empty() ? '\0' : open.back() ? ']' : '}';
    if ((expect == Expect::ValueOrClose || expect == Expect::KeyOrClose || expect == Expect::CommaOrClose) &&
        c == close) {
      close_container();
      continue;
    }
    if (expect == Expect::CommaOrClose) {
      if (c != ',') break;
      ++pos;
      expect = close == ']' ? Expect::Value : Expect::Key;
      continue;
    }
    if (expect == Expect::Colon) {
      if (c != ':') break;
      ++pos;
      expect = Expect::Value;
      continue;
    }
    if (expect == Expect::Key || expect == Expect::KeyOrClose) {
      if (c != '"') break;
      const std::size_t end = string_end(text, pos);
      if (end == NONE) break;
      reading_id = open.size() == 1 && text.substr(pos, end - pos) == "\"id\"";
      pos = end;
      expect = Expect::Colon;
      continue;
    }
    if (expect == Expect::Nothing) break;
    // A value.
    if (c == '[' || c == '{') {
      reading_id = false;
      open_container(c);
      continue;
    }
    const std::size_t end = scalar_end(text, pos);
    if (end == NONE) break;
    // A number at the end of the text may go on in the text that is missing.
    if (reading_id && (c == '"' || end < text.size())) scan.id = text.substr(pos, end - pos);
    reading_id = false;
    pos = end;
    after_value();
  }
  if (scan.well_formed) {
    scan.kept.append(text, copied, text.size() - copied);
  } else {
    scan.kept.clear();
  }
  return scan;
}

}  // namespace quarnel::lsp
