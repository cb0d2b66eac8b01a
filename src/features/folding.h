#pragma once

// Folding ranges: the line spans of multi-line module fields, blocks, type
// definitions and block comments, and of the first module's functions (of
// every module's in a test script).

#include <tree_sitter/api.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "features/request_context.h"

namespace quarnel {

// One fold before it is sent.
struct FoldingEntry {
  std::uint32_t start_line = 0;
  std::uint32_t end_line = 0;
  bool is_comment = false;  // "comment", else "region"

  friend bool operator==(const FoldingEntry&, const FoldingEntry&) = default;
};

// The fold of one node: a module field, block, type definition or comment
// that spans two lines or more.
std::optional<FoldingEntry> fold_of(TSNode node);

// Appends the folds of `node` and all its descendants, in pre-order.
void collect_folding_ranges(TSNode node, std::vector<FoldingEntry>& entries);

// The folds of a document: its first module's functions (every module's in
// a test script), then everything
// the tree folds, sorted by first and last line with repeats of a line pair
// dropped (the first stays); none for a document without modules.
std::vector<FoldingEntry> folding_ranges(const RequestContext& document);

}  // namespace quarnel
