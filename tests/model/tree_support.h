#pragma once

// Parsing helpers for the tests that need syntax trees of the WAT grammar.

#include <tree_sitter/api.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tree_sitter_bindings/parser.h"
#include "utils/node.h"

namespace quarnel::model_test {

// A text together with its syntax tree.
struct Parsed {
  std::string text;
  TSTree* tree = nullptr;

  explicit Parsed(std::string source) : text(std::move(source)) {
    TSParser* parser = create_parser();
    tree = ts_parser_parse_string(parser, nullptr, text.data(), static_cast<std::uint32_t>(text.size()));
    ts_parser_delete(parser);
  }
  ~Parsed() {
    if (tree) ts_tree_delete(tree);
  }
  Parsed(const Parsed&) = delete;
  Parsed& operator=(const Parsed&) = delete;

  TSNode root() const { return ts_tree_root_node(tree); }
};

// The first node of a kind in pre-order, below or at `node`.
inline std::optional<TSNode> first_of_kind(TSNode node, std::string_view kind) {
  if (node_kind(node) == kind) return node;
  std::optional<TSNode> found;
  for_each_child(node, [&](TSNode child) {
    found = first_of_kind(child, kind);
    return !found;
  });
  return found;
}

// The first node whose text is `text`, below or at `node`, in pre-order.
inline std::optional<TSNode> first_with_text(TSNode node, std::string_view source, std::string_view text) {
  if (node_text(node, source) == text) return node;
  std::optional<TSNode> found;
  for_each_child(node, [&](TSNode child) {
    found = first_with_text(child, source, text);
    return !found;
  });
  return found;
}

}  // namespace quarnel::model_test
