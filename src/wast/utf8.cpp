/*
 * Decodes one UTF-8 sequence at a time under strict rules. The validator walks the bytes with that
 * decoder and fails on its first 0. The printable copy also walks with it, but turns each 0 into
 * one '?' for a single byte.
 */
#include "wast/utf8.h"

namespace quarnel::wast {

std::size_t well_formed_utf8_length(std::string_view text, std::size_t pos, std::uint32_t& code_point) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // pos must be below text.size(): byte(pos) reads unchecked, and left would wrap around
  // otherwise.
  const std::size_t left = text.size() - pos;
  const unsigned char b0 = byte(pos);
  if (b0 < 0x80) {
    code_point = b0;
    return 1;
  }
  std::size_t length;
  std::uint32_t cp;
  std::uint32_t min;
  // Leads 0x80 to 0xC1 and 0xF5 to 0xFF fall to the else branch; min then rejects overlong three-
  // and four-byte forms.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (left < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char b = byte(pos + i);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Example: C3 A9 gives cp 0x03, then (0x03 << 6) | 0x29 = 0xE9, which clears min 0x80, so 2 is
  // returned.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  code_point = cp;
  return length;
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
      ++pos;
      continue;
    }
    std::uint32_t cp;
    const std::size_t n = well_formed_utf8_length(bytes, pos, cp);
    if (n == 0) return false;
    pos += n;
  }
  return true;
}

std::string printable_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::uint32_t cp;
    const std::size_t n = well_formed_utf8_length(bytes, pos, cp);
    // Scanning resumes at the very next byte, so a truncated sequence such as E2 82 at the end
    // becomes one '?' per byte.
    if (n == 0) {
      out.push_back('?');
      ++pos;
    } else {
      out.append(bytes.substr(pos, n));
      pos += n;
    }
  }
  return out;
}

}  // namespace quarnel::wast
