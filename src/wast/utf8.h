// Strict UTF-8 checks of the lexer and the parser (stepping and encoding
// helpers are in utils/utf8.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quarnel::wast {

// Length of the well-formed UTF-8 sequence at `text[pos]` (1 to 4), or 0 when
// the bytes there are not one (overlong forms, surrogates and code points
// above U+10FFFF included). Stores the code point in `code_point`.
std::size_t well_formed_utf8_length(std::string_view text, std::size_t pos, std::uint32_t& code_point);

bool is_valid_utf8(std::string_view bytes);

// `bytes` with every byte that is not part of a well-formed UTF-8 sequence
// replaced by "?" (one byte for one byte, so byte columns keep their place).
std::string printable_utf8(std::string_view bytes);

}  // namespace quarnel::wast
