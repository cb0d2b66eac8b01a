/*
 * Finds the mnemonic of a plain instruction and counts the immediates written after its operator.
 * It then reports one finding when that count falls outside the arity table's range for the
 * mnemonic. written_immediates chooses which child kinds count according to the operator's node
 * kind. check_immediate_count builds the expected range text with expected_text.
 */
#include "diagnostics_core/arity_checks.h"

#include <string>

#include <fmt/format.h>

#include "diagnostics_core/arity.h"
#include "utils/node.h"
#include "utils/text.h"

namespace quarnel {

namespace {

// The number of children after `first` whose kind is one of `kinds`.
template <typename... Kinds>
std::size_t count_after(TSNode parent, TSNode first, Kinds... kinds) {
  // Children up to and including `first` are skipped; if `first` is not a child, nothing is
  // counted.
  std::size_t count = 0;
  bool after = false;
  for_each_child(parent, [&](TSNode child) {
    if (after) {
      std::string_view kind = node_kind(child);
      // A fold over the kinds: the child counts when its kind equals any one of them.
      if (((kind == kinds) || ...)) ++count;
    } else if (ts_node_eq(child, first)) {
      after = true;
    }
  });
  return count;
}

std::string expected_text(const InstrArity& row) {
  // For example, min 1, max 1 with description "label" gives "1 (label)"; min 0, max 2 without a
  // description gives "0-2".
  if (row.min_immediates == row.max_immediates) {
    if (row.immediates.empty()) return fmt::format("{}", row.min_immediates);
    return fmt::format("{} ({})", row.min_immediates, row.immediates);
  }
  if (row.immediates.empty()) return fmt::format("{}-{}", row.min_immediates, row.max_immediates);
  return fmt::format("{}-{} ({})", row.min_immediates, row.max_immediates, row.immediates);
}

}  // namespace

std::optional<WrittenImmediates> written_immediates(TSNode instr_plain, std::string_view text) {
  if (ts_node_child_count(instr_plain) == 0) return std::nullopt;
  TSNode op = ts_node_child(instr_plain, 0);
  std::string_view kind = node_kind(op);
  // For a constant, the mnemonic is the operator's first child and the count is its int and float
  // children after that child.
  if (kind == "op_const") {
    if (ts_node_child_count(op) == 0) return std::nullopt;
    TSNode pattern = ts_node_child(op, 0);
    return WrittenImmediates{trim(node_text(pattern, text)), count_after(op, pattern, "int", "float")};
  }
  // "table.copy" alone stands for "table.copy 0 0"; the grammar admits no
  // other count, so there is nothing to check.
  if (kind == "op_table_copy") return std::nullopt;
  std::string_view mnemonic = trim(node_text(op, text));
  if (kind == "op_index" || kind == "op_index_opt")
    return WrittenImmediates{mnemonic, count_after(instr_plain, op, "index", "ref_type")};
  // A nullary operator's immediates are the index or expr children after it.
  if (kind == "op_nullary") return WrittenImmediates{mnemonic, count_after(instr_plain, op, "index", "expr")};
  if (kind.starts_with("op_")) return WrittenImmediates{mnemonic, count_after(instr_plain, op, "index")};
  return std::nullopt;
}

void check_immediate_count(std::string_view mnemonic, std::size_t count, TSNode node,
                           std::vector<DiagnosticRecord>& out) {
  const InstrArity* row = lookup_instruction_arity(mnemonic);
  // The range is inclusive at both ends; with min 1, max 1 and count 2, the message reads "expects
  // 1 (…) parameter(s), but got 2 parameters".
  if (!row || (row->min_immediates <= count && count <= row->max_immediates)) return;
  DiagnosticRecord record;
  record.message = fmt::format("Instruction '{}' expects {} parameter(s), but got {} {}", mnemonic,
                               expected_text(*row), count, count == 1 ? "parameter" : "parameters");
  record.range = node_range(node);
  out.push_back(std::move(record));
}

}  // namespace quarnel
