#include "utils/text.h"

#include "utils/utf8.h"

namespace quarnel {

bool is_unicode_whitespace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

namespace {

// Whether the character at `pos` is white space, and its length; an ASCII
// byte is read without decoding (instruction text is nearly all ASCII).
struct SpaceTest {
  bool space;
  std::size_t length;
};

[[gnu::noinline]] SpaceTest decoded_space_at(std::string_view s, std::size_t pos) {
  DecodedChar c = decode_utf8_at(s, pos);
  return {is_unicode_whitespace(c.code_point), c.length};
}

constexpr bool is_ascii_space(unsigned char byte) { return (byte >= 0x09 && byte <= 0x0D) || byte == 0x20; }

inline SpaceTest space_at(std::string_view s, std::size_t pos) {
  const auto byte = static_cast<unsigned char>(s[pos]);
  if (byte < 0x80) return {is_ascii_space(byte), 1};
  return decoded_space_at(s, pos);
}

// The length of the white space that `s` starts with.
std::size_t leading_space(std::string_view s) {
  std::size_t start = 0;
  while (start < s.size()) {
    SpaceTest c = space_at(s, start);
    if (!c.space) break;
    start += c.length;
  }
  return start;
}

}  // namespace

std::string_view trim(std::string_view s) {
  std::size_t start = leading_space(s);
  std::size_t end = s.size();
  while (end > start) {
    std::size_t prev = static_cast<unsigned char>(s[end - 1]) < 0x80 ? end - 1 : utf8_previous_start(s, end);
    if (!space_at(s, prev).space) break;
    end = prev;
  }
  return s.substr(start, end - start);
}

std::string_view first_word(std::string_view s) {
  std::size_t start = leading_space(s);
  std::size_t end = start;
  while (end < s.size()) {
    if (s[end] == '(' || s[end] == ')' || s[end] == ';') break;
    SpaceTest c = space_at(s, end);
    if (c.space) break;
    end += c.length;
  }
  return s.substr(start, end - start);
}

}  // namespace quarnel
