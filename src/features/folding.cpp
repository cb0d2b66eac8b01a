#include "features/folding.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "utils/node.h"

namespace quarnel {

namespace {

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

void collect_folding_ranges(TSNode node, std::vector<FoldingEntry>& entries) {
  for_each_descendant(node, [&](TSNode current) {
    std::string_view kind = node_kind(current);
    const bool comment = kind == "comment_block" || kind == "comment_line";
    if (comment || is_region_kind(kind)) {
      std::uint32_t start = ts_node_start_point(current).row;
      std::uint32_t end = ts_node_end_point(current).row;
      if (start < end) entries.push_back(FoldingEntry{start, end, comment});
    }
    return true;
  });
}

std::vector<FoldingEntry> folding_ranges(const RequestContext& document) {
  std::vector<FoldingEntry> entries;
  if (document.modules.empty() || !document.tree) return entries;
  for (const FunctionEntry& function : document.modules.front().table.functions) {
    if (function.start_line < function.end_line)
      entries.push_back(FoldingEntry{function.start_line, function.end_line, false});
  }
  collect_folding_ranges(ts_tree_root_node(document.tree), entries);
  std::stable_sort(entries.begin(), entries.end(), [](const FoldingEntry& a, const FoldingEntry& b) {
    return std::pair(a.start_line, a.end_line) < std::pair(b.start_line, b.end_line);
  });
  entries.erase(std::unique(entries.begin(), entries.end(),
                            [](const FoldingEntry& a, const FoldingEntry& b) {
                              return a.start_line == b.start_line && a.end_line == b.end_line;
                            }),
                entries.end());
  return entries;
}

}  // namespace quarnel
