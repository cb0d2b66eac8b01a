/*
 * Folding ranges are built from two sources and then merged. The first source is the line spans of
 * functions taken from the symbol table. The second is a walk of the syntax tree that keeps every
 * multi-line comment and every multi-line node whose kind is in a fixed list. The combined list is
 * sorted by first and last line, and any later entry with the same line pair as an earlier one is
 * dropped.
 */
#include "features/folding.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "utils/node.h"

namespace quarnel {

namespace {

// Node kinds that fold as "region" once they cover two lines or more. The lookup is a linear scan,
// so order in this list does not matter.
constexpr std::array<std::string_view, 24> REGION_KINDS = {
    "module_field_type", "module_field_global", "module_field_table", "module_field_memory",
    "module_field_import", "module_field_export", "module_field_data", "module_field_elem",
    "module_field_tag", "module_field_start", "block_block", "block_loop",
    "block_if", "block_try", "block_try_table", "expr1_block",
    "expr1_loop", "expr1_if", "expr1_try", "expr1_try_table",
    "struct_type", "array_type", "func_type",
    // A recursion group folds as a whole, like a single type definition.
    "module_field_rec",
};

bool is_region_kind(std::string_view kind) {
  return std::find(REGION_KINDS.begin(), REGION_KINDS.end(), kind) != REGION_KINDS.end();
}

}  // namespace

std::optional<FoldingEntry> fold_of(TSNode node) {
  const std::uint32_t start = ts_node_start_point(node).row;
  const std::uint32_t end = ts_node_end_point(node).row;
  // A node that starts and ends on the same row gives no fold, even if its kind is listed.
  if (start >= end) return std::nullopt;
  std::string_view kind = node_kind(node);
  const bool comment = kind == "comment_block" || kind == "comment_line";
  if (!comment && !is_region_kind(kind)) return std::nullopt;
  return FoldingEntry{start, end, comment};
}

void collect_folding_ranges(TSNode node, std::vector<FoldingEntry>& entries) {
  for_each_descendant(node, [&](TSNode current) {
    // A node on one line holds no fold: its subtree is passed over.
    if (ts_node_start_point(current).row == ts_node_end_point(current).row) return false;
    // A multi-line node of an unlisted kind adds nothing, but the walk still goes on into it, so
    // listed nodes nested inside it are still found.
    if (std::optional<FoldingEntry> fold = fold_of(current)) entries.push_back(*fold);
    return true;
  });
}

std::vector<FoldingEntry> folding_ranges(const RequestContext& document) {
  std::vector<FoldingEntry> entries;
  if (document.modules.empty() || !document.tree) return entries;
  // The functions of the first module; of every module of a test script.
  const std::size_t folded = document.modules.front().script ? document.modules.size() : 1;
  for (std::size_t m = 0; m < folded; ++m) {
    for (const FunctionEntry& function : document.modules[m].table.functions) {
      // Uses the same rule as fold_of: a function on one line is skipped.
      if (function.start_line < function.end_line)
        entries.push_back(FoldingEntry{function.start_line, function.end_line, false});
    }
  }
  collect_folding_ranges(ts_tree_root_node(document.tree), entries);
  // stable_sort keeps the insertion order for equal line pairs, so function folds, pushed before
  // the tree folds, stay first. Sorting example: (2,9), (2,12), (3,5).
  std::stable_sort(entries.begin(), entries.end(), [](const FoldingEntry& a, const FoldingEntry& b) {
    return std::pair(a.start_line, a.end_line) < std::pair(b.start_line, b.end_line);
  });
  // unique removes only adjacent repeats, which the sort has made adjacent. The comparison ignores
  // is_comment, so for a repeated pair the first entry's kind is the one kept.
  entries.erase(std::unique(entries.begin(), entries.end(),
                            [](const FoldingEntry& a, const FoldingEntry& b) {
                              return a.start_line == b.start_line && a.end_line == b.end_line;
                            }),
                entries.end());
  return entries;
}

}  // namespace quarnel
