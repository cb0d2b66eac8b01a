#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace quarnel {

// True for a Unicode white-space character (property White_Space).
bool is_unicode_whitespace(char32_t c);

// The text without white space (Unicode White_Space) at either end.
std::string_view trim(std::string_view s);

// The first word of the text: the first piece split at Unicode white space,
// ending early at a parenthesis or a semicolon, which no word of the text
// format holds ("i32.load(i64.const 0)" starts with "i32.load"); empty when
// the text holds nothing else or starts with one of those.
std::string_view first_word(std::string_view s);

// Calls f with every word of the text, a rough reading of its tokens that
// never misses one: words end at white space, a parenthesis, a quote, a
// semicolon or a comma; a "$" word with a quoted name runs to its closing
// quote. Strings and comments are read as words too.
template <typename F>
void for_each_word(std::string_view text, F&& f) {
  auto ends_word = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '(' || c == ')' || c == '"' || c == ';' ||
           c == ',' || c == '\f' || c == '\v';
  };
  std::size_t i = 0;
  while (i < text.size()) {
    if (ends_word(text[i])) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '"') {
      i += 2;
      while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
      i = std::min(i + 1, text.size());
    } else {
      while (i < text.size() && !ends_word(text[i])) ++i;
    }
    f(text.substr(start, i - start));
  }
}

}  // namespace quarnel
