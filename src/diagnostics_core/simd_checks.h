#pragma once

// Lane indices of the SIMD lane, shuffle and lane load/store instructions.

#include <tree_sitter/api.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "diagnostics_core/diagnostic.h"

namespace quarnel {

// The largest valid lane index of a SIMD mnemonic: 31 for "i8x16.shuffle",
// the lane count less one for the extract_lane and replace_lane forms and the
// lane loads and stores (the instruction catalogue's); none for anything else.
std::optional<std::uint32_t> simd_max_lane(std::string_view mnemonic);

// "invalid lane index" for an "int" lane that is negative or a decimal number
// above `max_lane`; lanes that do not read as decimal numbers are left alone.
std::optional<DiagnosticRecord> check_lane_index(TSNode lane, std::string_view text, std::uint32_t max_lane);

// Every lane index of an "instr_plain" node, in order.
void check_lane_indices(TSNode instr_plain, std::string_view text, std::vector<DiagnosticRecord>& out);

}  // namespace quarnel
