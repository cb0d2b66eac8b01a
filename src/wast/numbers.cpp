/*
 * Classifies and range-checks WebAssembly text number literals, reading exact values only for
 * unsigned integers. classify_number and classify_magnitude find the lexical shape with digit
 * scanners that allow single underscores. nat_value and int_literal_fits read integers with
 * explicit 64-bit overflow checks. check_float_literal gives the underscore-free text to
 * std::from_chars; only when that reports out of range does is_overflow decide whether the literal
 * lies above or below the float range. No state is shared, so the functions may be called in any
 * order.
 */
#include "wast/numbers.h"

#include <charconv>
#include <string>

namespace quarnel::wast {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_hex_digit(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Length of a digit sequence with single "_" between digits ("1_000"), 0 when
// there is none. A trailing or doubled "_" ends the sequence before it and is
// left for the caller to reject.
template <class DigitFn>
std::size_t digits(std::string_view text, std::size_t pos, DigitFn is_d) {
  std::size_t i = pos;
  if (i >= text.size() || !is_d(text[i])) return 0;
  ++i;
  while (i < text.size()) {
    if (is_d(text[i])) {
      ++i;
    } else if (text[i] == '_' && i + 1 < text.size() && is_d(text[i + 1])) {
      i += 2;
    } else {
      break;
    }
  }
  return i - pos;
}

std::size_t dec_digits(std::string_view t, std::size_t p) { return digits(t, p, is_digit); }
std::size_t hex_digits(std::string_view t, std::size_t p) { return digits(t, p, is_hex_digit); }

// Shape of an unsigned magnitude (after any sign).
NumberShape classify_magnitude(std::string_view t) {
  if (t == "inf" || t == "nan") return NumberShape::Float;
  // A NaN payload must be a non-empty hex digit run that reaches the end; "nan:0x" alone is None.
  if (t.starts_with("nan:0x")) {
    const std::size_t n = hex_digits(t, 6);
    return n > 0 && 6 + n == t.size() ? NumberShape::Float : NumberShape::None;
  }
  const bool hex = t.starts_with("0x");
  std::size_t pos = hex ? 2 : 0;
  const auto run = [&](std::size_t p) { return hex ? hex_digits(t, p) : dec_digits(t, p); };
  std::size_t n = run(pos);
  // A leading digit is required, so ".5" and "0x.8" are None.
  if (n == 0) return NumberShape::None;
  pos += n;
  if (pos == t.size()) return NumberShape::Nat;
  if (t[pos] == '.') {
    ++pos;
    // Allows "1." and "1.e3"; pos is still in range at the exponent test below, because reaching
    // the end has already returned.
    pos += run(pos);  // the fraction may be empty
    if (pos == t.size()) return NumberShape::Float;
  }
  const char e = t[pos];
  // The exponent marker follows the base, but its digits are always decimal, so "0x1p10" is a
  // Float and "0x1pA" is None.
  if (hex ? (e == 'p' || e == 'P') : (e == 'e' || e == 'E')) {
    ++pos;
    if (pos < t.size() && (t[pos] == '+' || t[pos] == '-')) ++pos;
    n = dec_digits(t, pos);
    if (n == 0) return NumberShape::None;
    pos += n;
    return pos == t.size() ? NumberShape::Float : NumberShape::None;
  }
  return NumberShape::None;
}

std::string without_underscores(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != '_') out.push_back(c);
  }
  return out;
}

// Saturating decimal value of an exponent's digits.
std::int64_t exponent_value(std::string_view text) {
  std::int64_t value = 0;
  for (char c : text) {
    if (!is_digit(c)) continue;
    value = value * 10 + (c - '0');
    // Saturates so that a long run of exponent digits cannot overflow int64; sign characters are
    // skipped by the digit test above.
    if (value > 1'000'000'000'000LL) return 1'000'000'000'000LL;
  }
  return value;
}

// Whether a finite literal (magnitude text without underscores) that
// from_chars found out of range is large (overflow) rather than tiny
// (underflow, which rounds to zero and is fine).
bool is_overflow(std::string_view t, bool hex) {
  std::size_t pos = hex ? 2 : 0;
  const char exp_char = hex ? 'p' : 'e';
  const std::size_t exp_at = [&] {
    for (std::size_t i = pos; i < t.size(); ++i) {
      // OR-ing 0x20 lowercases 'E' and 'P'; hex searches for 'p', so the hex digit 'e' in the
      // mantissa is never taken for an exponent.
      const char c = static_cast<char>(t[i] | 0x20);
      if (c == exp_char) return i;
    }
    return t.size();
  }();
  std::string_view mantissa = t.substr(pos, exp_at - pos);
  std::int64_t exponent = 0;
  if (exp_at < t.size()) {
    std::string_view e = t.substr(exp_at + 1);
    const bool negative = !e.empty() && e[0] == '-';
    exponent = exponent_value(e);
    if (negative) exponent = -exponent;
  }
  // Position of the leading non-zero digit relative to the point.
  const std::size_t point = mantissa.find('.');
  const std::size_t int_len = point == std::string_view::npos ? mantissa.size() : point;
  std::int64_t magnitude = 0;
  bool found = false;
  for (std::size_t i = 0; i < mantissa.size(); ++i) {
    const char c = mantissa[i];
    if (c == '.' || c == '0') continue;
    found = true;
    // Decimal exponent of the leading non-zero digit: "123.4" gives 2 and "0.001" gives -3. For
    // hex, multiplying by 4 turns hex digits into powers of two. "1e400" gives 0 + 400 >= 0, an
    // overflow; "1e-400" gives -400, an underflow that is accepted.
    magnitude = i < int_len ? static_cast<std::int64_t>(int_len - i) - 1
                            : -static_cast<std::int64_t>(i - int_len);
    break;
  }
  if (!found) return false;
  if (hex) magnitude *= 4;
  return magnitude + exponent >= 0;
}

}  // namespace

NumberShape classify_number(std::string_view text) {
  if (text.empty()) return NumberShape::None;
  const bool sign = text[0] == '+' || text[0] == '-';
  const NumberShape shape = classify_magnitude(sign ? text.substr(1) : text);
  // A signed Nat becomes Int; a sign never changes a Float.
  if (shape == NumberShape::Nat && sign) return NumberShape::Int;
  // Unsigned "inf", "nan" and "nan:0x..." begin with a letter and are left to the keyword lexer;
  // "+inf" stays a Float.
  if (shape == NumberShape::Float && !sign && !is_digit(text[0])) return NumberShape::None;
  return shape;
}

bool is_float_keyword(std::string_view text) {
  return !text.empty() && text[0] == 'n' ? classify_magnitude(text) == NumberShape::Float
                                         : text == "inf";
}

std::optional<std::uint64_t> nat_value(std::string_view text) {
  std::uint64_t value = 0;
  if (text.starts_with("0x")) {
    for (char c : text.substr(2)) {
      if (c == '_') continue;
      const unsigned d = is_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
      // If any of the top four bits is set, multiplying by 16 would overflow.
      if (value >> 60) return std::nullopt;
      value = value * 16 + d;
    }
  } else {
    for (char c : text) {
      if (c == '_') continue;
      const unsigned d = c - '0';
      if (value > (UINT64_MAX - d) / 10) return std::nullopt;
      value = value * 10 + d;
    }
  }
  return value;
}

bool int_literal_fits(std::string_view text, unsigned bits) {
  if (text.empty()) return false;
  const char sign = text[0];
  const bool has_sign = sign == '+' || sign == '-';
  const std::optional<std::uint64_t> value = nat_value(has_sign ? text.substr(1) : text);
  if (!value) return false;
  const std::uint64_t half = std::uint64_t{1} << (bits - 1);
  // The 64-bit case is tested first, because shifting by 64 is undefined. Unsigned text in 8 bits
  // takes 0 to 255, "-128" fits because the value is at most half, and "+128" does not.
  if (!has_sign) return bits == 64 || *value < (std::uint64_t{1} << bits);
  if (sign == '-') return *value <= half;
  return *value < half;
}

FloatCheck check_float_literal(std::string_view text, unsigned bits) {
  if (text.empty()) return FloatCheck::NotFloat;
  const bool has_sign = text[0] == '+' || text[0] == '-';
  const std::string_view magnitude = has_sign ? text.substr(1) : text;
  const NumberShape shape = classify_magnitude(magnitude);
  if (shape != NumberShape::Nat && shape != NumberShape::Float) return FloatCheck::NotFloat;
  if (magnitude == "inf" || magnitude == "nan") return FloatCheck::Ok;
  if (magnitude.starts_with("nan:")) {
    const std::optional<std::uint64_t> payload = nat_value(magnitude.substr(4));
    // Payload limits are 2^23 for f32 and 2^52 for f64, and a zero payload is refused:
    // "nan:0x400000" is Ok for f32 and "nan:0x800000" is OutOfRange.
    const std::uint64_t limit = std::uint64_t{1} << (bits == 32 ? 23 : 52);
    return payload && *payload >= 1 && *payload < limit ? FloatCheck::Ok : FloatCheck::OutOfRange;
  }
  const bool hex = magnitude.starts_with("0x");
  // from_chars in hex format takes no "0x" prefix and no underscores, so both are removed first.
  const std::string clean = without_underscores(hex ? magnitude.substr(2) : magnitude);
  const std::chars_format format = hex ? std::chars_format::hex : std::chars_format::general;
  std::from_chars_result result;
  if (bits == 32) {
    float value;
    result = std::from_chars(clean.data(), clean.data() + clean.size(), value, format);
  } else {
    double value;
    result = std::from_chars(clean.data(), clean.data() + clean.size(), value, format);
  }
  if (result.ec == std::errc::result_out_of_range) {
    return is_overflow(hex ? "0x" + clean : clean, hex) ? FloatCheck::OutOfRange : FloatCheck::Ok;
  }
  // Any text left unread counts as not a float.
  if (result.ec != std::errc() || result.ptr != clean.data() + clean.size()) return FloatCheck::NotFloat;
  return FloatCheck::Ok;
}

}  // namespace quarnel::wast
