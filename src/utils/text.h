#pragma once

#include <string_view>

namespace quarnel {

// True for a Unicode white-space character (property White_Space).
bool is_unicode_whitespace(char32_t c);

// The text without white space (Unicode White_Space) at either end.
std::string_view trim(std::string_view s);

// The first piece of the text split at Unicode white space; empty when the
// text holds nothing else.
std::string_view first_word(std::string_view s);

}  // namespace quarnel
