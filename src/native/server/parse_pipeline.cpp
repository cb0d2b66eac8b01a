#include "native/server/parse_pipeline.h"

#include <memory>
#include <utility>
#include <vector>

#include "diagnostics_core/diagnostics.h"
#include "diagnostics_core/tree_sitter.h"
#include "native/server/uri.h"
#include "parser/module_symbols.h"
#include "tree_sitter_bindings/parser.h"

namespace quarnel {

namespace {

struct ParserDeleter {
  void operator()(TSParser* parser) const { ts_parser_delete(parser); }
};

// Hands tree-sitter the rest of the text from any offset, nothing at its end.
const char* read_text(void* payload, std::uint32_t byte_index, TSPoint, std::uint32_t* bytes_read) {
  const std::string& text = *static_cast<const std::string*>(payload);
  if (byte_index >= text.size()) {
    *bytes_read = 0;
    return "";
  }
  *bytes_read = static_cast<std::uint32_t>(text.size() - byte_index);
  return text.data() + byte_index;
}

}  // namespace

boost::asio::awaitable<std::optional<TreeHandle>> parse_document(Backend& backend, std::string key, Text text,
                                                                 const TreeHandle* old_tree) {
  // A parser for this one parse; the grammar's tables are shared by all.
  std::unique_ptr<TSParser, ParserDeleter> parser(create_parser());
  const std::string& source = *text;
  TSInput input{const_cast<std::string*>(&source), read_text, TSInputEncodingUTF8, nullptr};
  // No progress callback: a parse is never cancelled.
  TreeHandle tree(
      ts_parser_parse_with_options(parser.get(), old_tree ? old_tree->get() : nullptr, input, TSParseOptions{}));
  if (!tree) co_return std::nullopt;

  std::vector<lsp::Diagnostic> syntax = compute_syntax_diagnostics(tree.get(), source);

  // The symbol tables are built whole on every parse; nothing is reused.
  ModuleList modules = std::make_shared<const std::vector<ModuleSymbols>>(collect_module_symbols(tree.get(), source));
  std::vector<lsp::Diagnostic> semantic = compute_semantic_diagnostics(tree.get(), source, *modules);
  backend.symbols.insert(key, modules);

  std::vector<lsp::Diagnostic> diagnostics;
  diagnostics.reserve(syntax.size() + semantic.size());
  diagnostics.insert(diagnostics.end(), syntax.begin(), syntax.end());
  diagnostics.insert(diagnostics.end(), semantic.begin(), semantic.end());
  // Kept for the delayed run, which would compute the same two lists.
  backend.parse_diagnostics.insert(
      key, std::make_shared<const ParseDiagnostics>(
               ParseDiagnostics{text, std::move(modules), std::move(syntax), std::move(semantic)}));
  if (std::optional<std::string> uri = key_to_uri(key))
    co_await backend.client.publish_diagnostics(std::move(*uri), std::move(diagnostics));
  co_return tree;
}

}  // namespace quarnel
