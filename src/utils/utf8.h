#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quarnel {

// Minimal UTF-8 stepping used by the position and word helpers. Document
// texts are valid UTF-8; a stray byte is stepped over as a character of its
// own so that no walk ever stalls or reads past the end.

// Byte length of the UTF-8 sequence that starts with `lead` (1 for a byte
// that cannot start a sequence).
constexpr std::size_t utf8_sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xF0 && lead <= 0xF7) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

struct DecodedChar {
  char32_t code_point;
  std::size_t length;  // bytes consumed, at least 1, never past the end
};

// Decodes the character that starts at byte `pos` (pos < text.size()).
DecodedChar decode_utf8_at(std::string_view text, std::size_t pos);

// Start byte of the character that ends just before `pos` (pos > 0).
std::size_t utf8_previous_start(std::string_view text, std::size_t pos);

// Appends the UTF-8 encoding of a Unicode scalar value.
void append_utf8(std::string& out, char32_t code_point);

// The bytes as text, each ill-formed UTF-8 subsequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace quarnel
