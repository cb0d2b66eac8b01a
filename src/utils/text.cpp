#include "utils/text.h"

#include "utils/utf8.h"

namespace quarnel {

bool is_unicode_whitespace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim(std::string_view s) {
  std::size_t start = 0;
  while (start < s.size()) {
    DecodedChar c = decode_utf8_at(s, start);
    if (!is_unicode_whitespace(c.code_point)) break;
    start += c.length;
  }
  std::size_t end = s.size();
  while (end > start) {
    std::size_t prev = utf8_previous_start(s, end);
    if (!is_unicode_whitespace(decode_utf8_at(s, prev).code_point)) break;
    end = prev;
  }
  return s.substr(start, end - start);
}

std::string_view first_word(std::string_view s) {
  std::size_t start = 0;
  while (start < s.size()) {
    DecodedChar c = decode_utf8_at(s, start);
    if (!is_unicode_whitespace(c.code_point)) break;
    start += c.length;
  }
  std::size_t end = start;
  while (end < s.size()) {
    DecodedChar c = decode_utf8_at(s, end);
    if (is_unicode_whitespace(c.code_point)) break;
    end += c.length;
  }
  return s.substr(start, end - start);
}

}  // namespace quarnel
