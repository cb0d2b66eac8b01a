// A parse that gives up after a time limit, so that a table that sends the
// runtime into a loop shows as a difference instead of stopping the run.
#pragma once

#include <tree_sitter/api.h>

#include <string>

// Parses `text` (incrementally from `old` when given). Null when the parse
// has not finished within `seconds`; the parser is then reset for the next
// parse.
TSTree *parse_within(TSParser *parser, const std::string &text, const TSTree *old, unsigned seconds);
