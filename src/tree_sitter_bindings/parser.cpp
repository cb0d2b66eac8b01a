#include "tree_sitter_bindings/parser.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "utils/position.h"

namespace quarnel {

namespace {

[[noreturn]] void fail_to_load(uint32_t version) {
  std::fprintf(stderr, "Failed to load WAT grammar (ABI version %u)\n", static_cast<unsigned>(version));
  std::fflush(stderr);
  std::exit(EXIT_FAILURE);
}

}  // namespace

void require_grammar_abi_version(uint32_t version) {
  if (version < MIN_GRAMMAR_ABI_VERSION || version > MAX_GRAMMAR_ABI_VERSION) fail_to_load(version);
}

TSParser* create_parser() {
  TSParser* parser = ts_parser_new();
  const TSLanguage* language = tree_sitter_wat();
  uint32_t version = ts_language_abi_version(language);
  require_grammar_abi_version(version);
  // The runtime may still refuse a version in the accepted range that it does
  // not know; a parser without a language would silently produce no trees.
  if (!ts_parser_set_language(parser, language)) fail_to_load(version);
  return parser;
}

TSTree* parse_text(TSParser* parser, const TSTree* old_tree, std::string_view text) {
  // Texts without a lone "\r" are read in place; the others through a copy.
  std::string lines;
  for (std::size_t at = text.find('\r'); at != std::string_view::npos; at = text.find('\r', at + 1)) {
    if (!ends_line(text, at)) continue;
    if (lines.empty()) lines.assign(text);
    lines[at] = '\n';
  }
  std::string_view input = lines.empty() ? text : std::string_view(lines);
  return ts_parser_parse_string(parser, old_tree, input.data(), static_cast<std::uint32_t>(input.size()));
}

}  // namespace quarnel
