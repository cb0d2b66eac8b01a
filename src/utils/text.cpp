#include "utils/text.h"

#include <array>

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

}  // namespace

std::string_view trim(std::string_view s) {
  std::size_t start = 0;
  while (start < s.size()) {
    SpaceTest c = space_at(s, start);
    if (!c.space) break;
    start += c.length;
  }
  std::size_t end = s.size();
  while (end > start) {
    std::size_t prev = static_cast<unsigned char>(s[end - 1]) < 0x80 ? end - 1 : utf8_previous_start(s, end);
    if (!space_at(s, prev).space) break;
    end = prev;
  }
  return s.substr(start, end - start);
}

namespace {

// The bytes of first_word's fast path: ASCII white space, other ASCII, and the
// bytes from 0x80 up, which start (or continue) a character to decode.
enum class ByteClass : unsigned char { Other, Space, NonAscii };

constexpr std::array<ByteClass, 256> BYTE_CLASSES = [] {
  std::array<ByteClass, 256> classes{};
  for (int b = 0; b < 256; ++b) {
    if (b >= 0x80) classes[b] = ByteClass::NonAscii;
    else if (is_ascii_space(static_cast<unsigned char>(b))) classes[b] = ByteClass::Space;
  }
  return classes;
}();

ByteClass byte_class(std::string_view s, std::size_t pos) {
  return BYTE_CLASSES[static_cast<unsigned char>(s[pos])];
}

}  // namespace

std::string_view first_word(std::string_view s) {
  const std::size_t size = s.size();
  std::size_t start = 0;
  while (start < size) {
    const ByteClass c = byte_class(s, start);
    if (c == ByteClass::Other) break;
    if (c == ByteClass::Space) {
      ++start;
      continue;
    }
    SpaceTest decoded = decoded_space_at(s, start);
    if (!decoded.space) break;
    start += decoded.length;
  }
  std::size_t end = start;
  while (end < size) {
    const ByteClass c = byte_class(s, end);
    if (c == ByteClass::Other) {
      ++end;
      continue;
    }
    if (c == ByteClass::Space) break;
    SpaceTest decoded = decoded_space_at(s, end);
    if (decoded.space) break;
    end += decoded.length;
  }
  return std::string_view(s.data() + start, end - start);
}

}  // namespace quarnel
