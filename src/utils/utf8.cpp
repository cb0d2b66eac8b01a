/*
 * Steps through UTF-8 text in both directions, encodes code points and repairs ill-formed bytes.
 * decode_utf8_at reads one sequence leniently: it gives U+FFFD with a length of 1 when the end
 * cuts the sequence off or a later byte is not a continuation byte. utf8_previous_start steps back
 * over continuation bytes and uses decode_utf8_at to confirm the step. utf8_lossy checks strictly
 * instead, bounding each second byte as the UTF-8 standard does.
 */
#include "utils/utf8.h"

#include <string>

namespace quarnel {

DecodedChar decode_utf8_at(std::string_view text, std::size_t pos) {
  auto lead = static_cast<unsigned char>(text[pos]);
  std::size_t length = utf8_sequence_length(lead);
  // A byte that cannot start a sequence, such as a stray continuation byte, comes back as its own
  // byte value with length 1.
  if (length == 1) return {lead, 1};
  if (pos + length > text.size()) return {0xFFFD, 1};
  // 0x7F >> length keeps the lead's payload bits: 0x1F, 0x0F or 0x07. For C3 A9: 0xC3 & 0x1F = 3,
  // then (3 << 6) | 0x29 = 0xE9.
  char32_t cp = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    auto b = static_cast<unsigned char>(text[pos + i]);
    if ((b & 0xC0) != 0x80) return {0xFFFD, 1};
    cp = (cp << 6) | (b & 0x3F);
  }
  return {cp, length};
}

std::size_t utf8_previous_start(std::string_view text, std::size_t pos) {
  // Needs pos > 0; the walk back begins on the byte just before pos.
  std::size_t start = pos - 1;
  // At most three continuation bytes precede a lead byte.
  for (int i = 0; i < 3 && start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80; ++i)
    --start;
  // A run of continuation bytes that does not decode as one character
  // ending at pos is stepped over byte by byte.
  if (start + decode_utf8_at(text, start).length != pos) return pos - 1;
  return start;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  while (i < bytes.size()) {
    unsigned char lead = byte(i);
    if (lead < 0x80) {
      out.push_back(static_cast<char>(lead));
      ++i;
      continue;
    }
    std::size_t length = 0;
    // Narrowing the second byte's range rejects overlong forms (after E0 and F0), surrogates
    // (after ED) and values above U+10FFFF (after F4).
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    // C0, C1, F5 to FF and stray continuation bytes each become one U+FFFD.
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    // Take the longest valid prefix; an incomplete one is one replacement.
    std::size_t taken = 1;
    while (taken < length && i + taken < bytes.size()) {
      unsigned char b = byte(i + taken);
      bool ok = taken == 1 ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xBF);
      if (!ok) break;
      ++taken;
    }
    if (taken == length) {
      out.append(bytes.substr(i, length));
    } else {
      out += "\xEF\xBF\xBD";
    }
    // Only the bytes that fitted are skipped, so the byte that broke a sequence is read again as a
    // lead: E2 82 41 gives one U+FFFD, then "A".
    i += taken;
  }
  return out;
}

}  // namespace quarnel
