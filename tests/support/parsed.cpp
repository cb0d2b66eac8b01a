/*
 * Parses texts with a new parser each time and builds request contexts over them as the request
 * frame does. The two searches walk a tree in pre-order and stop at their first hit.
 */
#include "support/parsed.h"

#include "native/server/request_frame.h"
#include "parser/module_symbols.h"
#include "tree_sitter_bindings/parser.h"
#include "utils/node.h"

namespace quarnel::test_support {

Tree parse_tree(std::string_view text, const TSTree* old_tree) {
  TSParser* parser = create_parser();
  // The tree outlives the parser, which is deleted at once.
  TSTree* tree = ts_parser_parse_string(parser, old_tree, text.data(), static_cast<std::uint32_t>(text.size()));
  ts_parser_delete(parser);
  return Tree(tree);
}

// text is declared before tree, so it is set before the parse reads it; the released tree is owned
// here and deleted by the destructor.
ParsedTree::ParsedTree(std::string source) : text(std::move(source)), tree(parse_tree(text).release()) {}

ParsedTree::~ParsedTree() {
  if (tree) ts_tree_delete(tree);
}

ParsedDocument::ParsedDocument(std::string source)
    : ParsedTree(std::move(source)), modules(collect_module_symbols(tree, text)) {}

RequestContext ParsedDocument::at(std::uint32_t line, std::uint32_t character) const {
  return context_at(text, tree, modules, lsp::Position{line, character});
}

RequestContext ParsedDocument::whole() const {
  return document_context(text, tree, modules);
}

RequestContext context_in(std::string_view text, const ModuleSymbols& module, std::uint32_t line,
                          std::uint32_t character) {
  // No tree, and the one module passed as a span of one.
  return context_at(text, nullptr, std::span<const ModuleSymbols>(&module, 1), lsp::Position{line, character});
}

std::optional<TSNode> first_of_kind(TSNode node, std::string_view kind) {
  if (node_kind(node) == kind) return node;
  std::optional<TSNode> found;
  for_each_child(node, [&](TSNode child) {
    found = first_of_kind(child, kind);
    // Returning false stops the walk over the remaining children once a node is found.
    return !found;
  });
  return found;
}

std::optional<TSNode> first_with_text(TSNode node, std::string_view source, std::string_view text) {
  if (node_text(node, source) == text) return node;
  std::optional<TSNode> found;
  for_each_child(node, [&](TSNode child) {
    found = first_with_text(child, source, text);
    return !found;
  });
  return found;
}

}  // namespace quarnel::test_support
