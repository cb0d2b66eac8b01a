/*
 * Reports "invalid lane index" for SIMD instructions. check_lane_indices walks an instruction's
 * operand nodes, gets each one's bound from the catalogue through simd_max_lane, and checks the
 * "int" children against it with check_lane_index. For lane loads and stores, the bound comes from
 * the memarg node's text, but the lanes are read from the whole instruction.
 */
#include "diagnostics_core/simd_checks.h"

#include <charconv>
#include <string>

#include "utils/instruction_catalogue.h"
#include "utils/node.h"
#include "utils/text.h"

namespace quarnel {

namespace {

std::optional<std::uint32_t> parse_decimal_u32(std::string_view text) {
  std::uint32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Empty text, trailing characters or overflow give none. For example, "0x3" parses only "0" and
  // stops at 'x', so it is none.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The mnemonic of an "op_simd_lane" node: its name pieces joined.
std::string lane_mnemonic(TSNode op, std::string_view text) {
  std::string mnemonic;
  for_each_child(op, [&](TSNode child) {
    if (node_kind(child) == "instr_name") mnemonic += node_text(child, text);
  });
  // A node with no "instr_name" children falls back to the first word of its own text.
  if (mnemonic.empty()) mnemonic = first_word(node_text(op, text));
  return mnemonic;
}

void check_lanes_of(TSNode parent, std::string_view text, std::uint32_t max_lane,
                    std::vector<DiagnosticRecord>& out) {
  for_each_child(parent, [&](TSNode child) {
    if (node_kind(child) != "int") return;
    if (std::optional<DiagnosticRecord> finding = check_lane_index(child, text, max_lane))
      out.push_back(std::move(*finding));
  });
}

}  // namespace

std::optional<std::uint32_t> simd_max_lane(std::string_view mnemonic) {
  const InstructionFacts* facts = find_instruction(mnemonic);
  if (!facts || facts->max_lane == NO_LANE) return std::nullopt;
  return facts->max_lane;
}

std::optional<DiagnosticRecord> check_lane_index(TSNode lane, std::string_view text, std::uint32_t max_lane) {
  std::string_view written = node_text(lane, text);
  // A leading '-' is invalid whatever follows, while leading '+' signs are dropped. With max_lane
  // 15, "+16" is flagged, and "0x1F" does not parse and passes.
  bool invalid = written.starts_with('-');
  if (!invalid) {
    while (written.starts_with('+')) written.remove_prefix(1);
    std::optional<std::uint32_t> value = parse_decimal_u32(written);
    invalid = value && *value > max_lane;
  }
  if (!invalid) return std::nullopt;
  return new_diagnostic("invalid lane index", node_range(lane));
}

void check_lane_indices(TSNode instr_plain, std::string_view text, std::vector<DiagnosticRecord>& out) {
  for_each_child(instr_plain, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (kind == "op_simd_lane") {
      if (std::optional<std::uint32_t> max_lane = simd_max_lane(lane_mnemonic(child, text)))
        check_lanes_of(child, text, *max_lane, out);
    } else if (kind == "op_simd_lane_memarg") {
      // The lane of a lane load or store follows the memory argument.
      if (std::optional<std::uint32_t> max_lane = simd_max_lane(node_text(child, text)))
        check_lanes_of(instr_plain, text, *max_lane, out);
    }
  });
}

}  // namespace quarnel
