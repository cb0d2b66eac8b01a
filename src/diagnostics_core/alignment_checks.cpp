#include "diagnostics_core/alignment_checks.h"

#include <charconv>
#include <limits>

#include "parser/literals.h"
#include "utils/node.h"

namespace quarnel {

namespace {

// The bit width that follows the first occurrence of `word` in `op`.
std::optional<std::uint32_t> bits_after(std::string_view op, std::string_view word) {
  std::size_t at = op.find(word);
  if (at == std::string_view::npos) return std::nullopt;
  return natural_alignment_bits(op.substr(at + word.size()));
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

std::optional<std::uint64_t> in_bytes(std::optional<std::uint32_t> bits) {
  if (!bits) return std::nullopt;
  return *bits / 8;
}

std::optional<std::uint64_t> number_of(std::optional<TSNode> holder, std::string_view text) {
  if (!holder) return std::nullopt;
  std::optional<TSNode> number = find_child_by_kind(*holder, "align_offset_value");
  if (!number) return std::nullopt;
  return parse_int_literal(node_text(*number, text));
}

}  // namespace

std::optional<std::uint32_t> natural_alignment_bits(std::string_view text) {
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  std::uint32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + digits, value);
  if (digits == 0 || error != std::errc()) return std::nullopt;
  return value;
}

std::optional<std::uint64_t> natural_alignment(std::string_view op) {
  if (contains(op, "_lane")) return in_bytes(contains(op, "load") ? bits_after(op, "load") : bits_after(op, "store"));
  if (contains(op, "_splat") || contains(op, "_zero")) return in_bytes(bits_after(op, "load"));
  if (contains(op, "x8_") || contains(op, "x4_") || contains(op, "x2_")) return 8;
  if (op.starts_with("v128.load") || op.starts_with("v128.store")) return 16;
  if (contains(op, "load")) {
    if (std::optional<std::uint32_t> bits = bits_after(op, "load")) return *bits / 8;
  } else if (contains(op, "store")) {
    if (std::optional<std::uint32_t> bits = bits_after(op, "store")) return *bits / 8;
  }
  if (op.starts_with("i32.load") || op.starts_with("i32.store")) return 4;
  if (op.starts_with("i64.load") || op.starts_with("i64.store")) return 8;
  if (op.starts_with("f32.load") || op.starts_with("f32.store")) return 4;
  if (op.starts_with("f64.load") || op.starts_with("f64.store")) return 8;
  if (contains(op, ".atomic.")) {
    // Read-modify-write and wait forms carry their width after "rmw" or
    // "wait"; the full-width forms take the width of their value type, and
    // notify addresses an i32.
    for (std::string_view word : {"rmw", "wait"})
      if (std::optional<std::uint32_t> bits = bits_after(op, word)) return *bits / 8;
    if (op.starts_with("i32.") || op == "memory.atomic.notify") return 4;
    if (op.starts_with("i64.")) return 8;
  }
  return std::nullopt;
}

void check_memory_argument(TSNode instr_plain, std::string_view text, const SymbolTable& table,
                           std::vector<DiagnosticRecord>& out) {
  std::optional<TSNode> op, align, offset;
  for_each_child(instr_plain, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    // An atomic access is an `op_nullary` word followed by a memory argument.
    if (kind == "op_index_opt_offset_opt_align_opt" || kind == "op_simd_offset_opt_align_opt" ||
        kind == "op_simd_lane_memarg" || kind == "op_nullary")
      op = child;
    else if (kind == "align_value")
      align = child;
    else if (kind == "offset_value")
      offset = child;
  });

  // A 64-bit memory 0 takes any offset, whichever memory the instruction names.
  if (table.memories.empty() || !table.memories.front().memory64) {
    std::optional<std::uint64_t> value = number_of(offset, text);
    if (value && *value > std::numeric_limits<std::uint32_t>::max())
      out.push_back(new_diagnostic("offset out of range", node_range(*offset)));
  }

  if (!op || !align) return;
  std::optional<std::uint64_t> value = number_of(align, text);
  if (!value) return;
  if (*value == 0 || (*value & (*value - 1)) != 0) {
    out.push_back(new_diagnostic("alignment must be a power of 2", node_range(*align)));
    return;
  }
  std::optional<std::uint64_t> natural = natural_alignment(node_text(*op, text));
  if (natural && *value > *natural)
    out.push_back(new_diagnostic("alignment must not be larger than natural", node_range(*align)));
}

}  // namespace quarnel
