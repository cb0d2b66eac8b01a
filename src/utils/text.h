#pragma once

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

}  // namespace quarnel
