// Comparison of two TSLanguage records id by id (counts, symbols, metadata,
// public symbols, fields, production infos, alias map, externals), and a
// validator for the invariants the runtime relies on.
#pragma once

#include "report.h"

#include <tree_sitter/api.h>

void compare_tables(const TSLanguage *shipped, const TSLanguage *ours, Tally &tally);

// Checks one record against the runtime's expectations; `side` names it in
// messages. Returns the number of violations found.
int validate_tables(const TSLanguage *l, const std::string &side, Tally &tally);
