/*
 * Checks the memory argument of a plain instruction and appends findings to the caller's list. It
 * first picks out the operator, "offset=" and "align=" children. It then reports an offset above
 * the 32-bit maximum unless the module's first memory is 64-bit. Last, it reports an alignment
 * that is zero, not a power of two, or larger than the operator's natural alignment from the
 * instruction catalogue.
 */
#include "diagnostics_core/alignment_checks.h"

#include <limits>

#include "parser/literals.h"
#include "utils/instruction_catalogue.h"
#include "utils/node.h"

namespace quarnel {

namespace {

// Reads the "align_offset_value" child of an offset or align node as an integer literal; none when
// the node or that child is absent, else whatever parse_int_literal yields.
std::optional<std::uint64_t> number_of(std::optional<TSNode> holder, std::string_view text) {
  if (!holder) return std::nullopt;
  std::optional<TSNode> number = find_child_by_kind(*holder, "align_offset_value");
  if (!number) return std::nullopt;
  return parse_int_literal(node_text(*number, text));
}

}  // namespace

std::optional<std::uint64_t> natural_alignment(std::string_view op) {
  const InstructionFacts* facts = find_instruction(op);
  // A catalogue alignment of 0 becomes none rather than 0, since a natural alignment of 0 would
  // make every written alignment count as too large.
  if (!facts || facts->alignment == 0) return std::nullopt;
  return facts->alignment;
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
    // With no memory or a 32-bit first memory, offset=4294967295 passes and offset=4294967296 is
    // reported.
    if (value && *value > std::numeric_limits<std::uint32_t>::max())
      out.push_back(new_diagnostic("offset out of range", node_range(*offset)));
  }

  // The offset check above runs without an operator; the alignment checks need both the operator
  // and the align child.
  if (!op || !align) return;
  std::optional<std::uint64_t> value = number_of(align, text);
  if (!value) return;
  // Zero is excluded first because 0 - 1 wraps. For 8, 8 & 7 is 0 and passes; for 6, 6 & 5 is 4
  // and is reported.
  if (*value == 0 || (*value & (*value - 1)) != 0) {
    out.push_back(new_diagnostic("alignment must be a power of 2", node_range(*align)));
    // Only one alignment finding: a value that is not a power of two is not compared with the
    // natural alignment as well.
    return;
  }
  // For example, i32.load8_s has natural alignment 1, so align=2 is reported and align=1 passes.
  std::optional<std::uint64_t> natural = natural_alignment(node_text(*op, text));
  if (natural && *value > *natural)
    out.push_back(new_diagnostic("alignment must not be larger than natural", node_range(*align)));
}

}  // namespace quarnel
