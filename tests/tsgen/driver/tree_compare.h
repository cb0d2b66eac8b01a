// Full cursor walk over two syntax trees of the same text, comparing every
// visible node: kind, named, extra, missing, has-error, field name and byte
// range. The first difference is reported with the path that leads to it.
#pragma once

#include <tree_sitter/api.h>

#include <string>
#include <vector>

struct NodeFacts {
  bool present = false;
  std::string type;
  std::string field;
  bool named = false, extra = false, missing = false, has_error = false;
  uint32_t start = 0, end = 0;
  TSPoint start_point{}, end_point{};
  TSSymbol symbol = 0;
};

struct TreeDifference {
  bool differs = false;
  std::string reason;          // which property differs
  std::string path;            // e.g. module > function_definition[3] > block(body)[4]
  NodeFacts shipped, ours;     // the two nodes at that position
  uint32_t nodes_compared = 0;
};

TreeDifference compare_trees(const TSTree *shipped, const TSTree *ours);

// Multi-line description: path, both nodes, and the source text around them.
std::string describe_difference(const TreeDifference &d, const std::string &text,
                                const std::string &indent);

// The source text of [start, end), escaped, cut to `limit` bytes.
std::string excerpt(const std::string &text, uint32_t start, uint32_t end, size_t limit = 80);

std::string node_facts_line(const NodeFacts &n);
