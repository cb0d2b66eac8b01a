// Number literals of the WebAssembly text format: their lexical shapes and
// the range rules of the types they are read as.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quarnel::wast {

enum class NumberShape : std::uint8_t {
  // Not a number literal.
  None,
  // Unsigned integer: "123", "0x1_F".
  Nat,
  // Integer with a sign: "-1", "+0x10".
  Int,
  // Floating-point: "1.5", "1e3", "0x1p-2", "-inf", "+nan:0x1"; the unsigned
  // forms "inf", "nan" and "nan:0x..." lex as keywords.
  Float,
};

// The shape of a token made only of identifier characters.
NumberShape classify_number(std::string_view text);

// Value of an unsigned literal without sign ("123", "0x1_F"), none when it
// does not fit in 64 bits. The text must have the shape of a Nat. The
// reference parser reads its numbers itself on purpose: it shares no code
// with the analysis (whose reader is parse_int_literal in parser/literals.h),
// so that each can be checked against the other.
std::optional<std::uint64_t> nat_value(std::string_view text);

// Whether a Nat or Int literal is a valid N-bit integer (uN or sN: unsigned
// below 2^N, or signed in [-2^(N-1), 2^(N-1))).
bool int_literal_fits(std::string_view text, unsigned bits);

enum class FloatCheck : std::uint8_t { Ok, OutOfRange, NotFloat };

// Whether text (a Nat, Int or Float literal, or "inf", "nan", "nan:0x...")
// is an N-bit float literal (N = 32 or 64) that does not round to infinity
// and whose NaN payload, if any, is in range.
FloatCheck check_float_literal(std::string_view text, unsigned bits);

// Whether text is a keyword that spells a float: "inf", "nan", "nan:0x...".
bool is_float_keyword(std::string_view text);

}  // namespace quarnel::wast
