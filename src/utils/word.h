#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quarnel {

// True for a character that is alphabetic or numeric in the Unicode sense
// (property Alphabetic, or general category Nd, Nl or No).
bool is_alphanumeric_char(char32_t c);

// True for an alphanumeric character or one of "$", "-", ".", "_".
bool is_identifier_char(char32_t c);

// The line-th line of a text as a line split gives it (counted from 0):
// lines end at "\n", "\r\n" or a lone "\r", none of which is part of the
// line, and a final line end does not start an empty last line (nor does an
// empty text hold a line). None past the last line.
std::optional<std::string_view> text_line(std::string_view text, std::uint32_t line);

// The run of identifier characters around a position (line and byte column,
// clamped to the line's end) on its line, or none. A cursor directly after a
// word still finds it.
std::optional<std::string> word_at_position(std::string_view text, std::uint32_t line, std::uint32_t column);

}  // namespace quarnel
