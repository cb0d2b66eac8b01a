#pragma once

// JSON text written straight into a string, for answers too large to build
// as a Boost.JSON value first. The text is the same, byte for byte, as what
// boost::json::serialize writes for the same value: strings escaped the same
// way (only '"', '\\' and the control characters; other bytes as they are),
// numbers in decimal.

#include <cstdint>
#include <string>
#include <string_view>

#include "native/lsp/types.h"

namespace quarnel::lsp {

// Appends `s` as a JSON string, quotes included.
void append_json_string(std::string& out, std::string_view s);

void append_json_number(std::string& out, std::uint64_t n);

// {"line":L,"character":C}
void append_json(std::string& out, const Position& position);
// {"start":...,"end":...}
void append_json(std::string& out, const Range& range);

}  // namespace quarnel::lsp
