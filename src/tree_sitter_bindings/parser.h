#pragma once

// Set-up of tree-sitter parsers for the WAT grammar.

#include <cstdint>

#include <tree_sitter/api.h>

extern "C" {
// The WAT grammar's language record: constant, process-wide, the same pointer
// on every call.
const TSLanguage* tree_sitter_wat(void);
}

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

}  // namespace quarnel
