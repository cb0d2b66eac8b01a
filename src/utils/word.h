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

// The run of identifier characters around an LSP position (character in
// UTF-16 code units) on its line, or none. A cursor directly after a word
// still finds it.
std::optional<std::string> word_at_position(std::string_view text, std::uint32_t line,
                                            std::uint32_t character);

}  // namespace quarnel
