#pragma once

// Set-up of tree-sitter parsers for the WAT grammar.

#include <cstdint>
#include <string_view>

#include <tree_sitter/api.h>

#include "utils/wat_language.h"

namespace quarnel {

// Language-record versions this program loads.
inline constexpr uint32_t MIN_GRAMMAR_ABI_VERSION = 13;
inline constexpr uint32_t MAX_GRAMMAR_ABI_VERSION = 15;

// Stops the process with "Failed to load WAT grammar" on standard error and a
// failure exit status unless `version` lies in the accepted range.
void require_grammar_abi_version(uint32_t version);

// A new parser set to the WAT grammar. The caller owns it and releases it
// with ts_parser_delete.
TSParser* create_parser();

// Parses a text (reusing `old_tree`, edited to match, when given) with every
// lone "\r" read as "\n", so that the tree's rows are the text's lines as the
// protocol counts them ("\n", "\r\n" or a lone "\r"); byte offsets and the
// grammar's reading of the text are unchanged. The caller owns the tree.
TSTree* parse_text(TSParser* parser, const TSTree* old_tree, std::string_view text);

}  // namespace quarnel
