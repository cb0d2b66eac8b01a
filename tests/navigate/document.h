/*
 * Parses a source string once with a tree-sitter parser and owns the result: the text, the tree
 * and the symbols collected from them for each module, with accessors for the root node and for a
 * module's symbol table.
 */
#pragma once

// A parsed document for the in-process tests: its text, tree and modules.

#include <tree_sitter/api.h>

#include <string>
#include <vector>

#include "parser/module_symbols.h"
#include "tree_sitter_bindings/parser.h"

namespace quarnel::navigate_test {

struct Document {
  std::string text;
  TSTree* tree = nullptr;
  std::vector<ModuleSymbols> modules;

  explicit Document(std::string source) : text(std::move(source)) {
    TSParser* parser = create_parser();
    tree = ts_parser_parse_string(parser, nullptr, text.data(), static_cast<std::uint32_t>(text.size()));
    ts_parser_delete(parser);
    modules = collect_module_symbols(tree, text);
  }
  ~Document() { ts_tree_delete(tree); }
  // Copying is deleted because both copies would delete the same tree.
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  const SymbolTable& table(std::size_t module = 0) const { return modules.at(module).table; }
  TSNode root() const { return ts_tree_root_node(tree); }
};

}  // namespace quarnel::navigate_test
