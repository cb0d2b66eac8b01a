#pragma once

// Parsed texts for the tests that work on syntax trees: a text with its tree,
// and a document with its tree and symbol tables as the parse pipeline builds
// them, from which the tests of the editor features take request contexts.

#include <tree_sitter/api.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/request_context.h"
#include "parser/symbol_table.h"

namespace quarnel::test_support {

struct TreeDeleter {
  void operator()(TSTree* tree) const { ts_tree_delete(tree); }
};
using Tree = std::unique_ptr<TSTree, TreeDeleter>;

// Parses `text` with a fresh parser of the WAT grammar, reusing `old_tree`
// (already edited) when given. The text is read as it stands.
Tree parse_tree(std::string_view text, const TSTree* old_tree = nullptr);

// A text together with its syntax tree.
struct ParsedTree {
  std::string text;
  TSTree* tree = nullptr;

  explicit ParsedTree(std::string source);
  ~ParsedTree();
  ParsedTree(const ParsedTree&) = delete;
  ParsedTree& operator=(const ParsedTree&) = delete;

  TSNode root() const { return ts_tree_root_node(tree); }
};

// A text with its syntax tree and the symbol tables of its modules.
struct ParsedDocument : ParsedTree {
  std::vector<ModuleSymbols> modules;

  explicit ParsedDocument(std::string source);

  const SymbolTable& table(std::size_t module = 0) const { return modules.at(module).table; }
  // The context of a request at an LSP position (character in UTF-16 code
  // units), as the request frame builds it.
  RequestContext at(std::uint32_t line, std::uint32_t character) const;
  // The context of a request about the whole document.
  RequestContext whole() const;
};

// The context of a request at an LSP position of a text without a tree,
// with the names of `table`.
RequestContext context_in(std::string_view text, const ModuleSymbols& module, std::uint32_t line,
                          std::uint32_t character);

// The first node of a kind in pre-order, below or at `node`.
std::optional<TSNode> first_of_kind(TSNode node, std::string_view kind);

// The first node whose text is `text`, below or at `node`, in pre-order.
std::optional<TSNode> first_with_text(TSNode node, std::string_view source, std::string_view text);

}  // namespace quarnel::test_support
