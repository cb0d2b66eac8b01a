#include "tree_sitter_bindings/parser.h"

#include <cstdio>
#include <cstdlib>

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

}  // namespace quarnel
