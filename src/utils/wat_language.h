#pragma once

// The WAT grammar's language record, defined by the generated parser
// (grammar/src/parser.c).

#include <tree_sitter/api.h>

extern "C" {
// Constant, process-wide, the same pointer on every call.
const TSLanguage* tree_sitter_wat(void);
}
