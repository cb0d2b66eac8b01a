// Query compilation and matching with both records: the query engine reads
// the alias map, the field tables and the primary state ids, which trees alone
// do not exercise.
#pragma once

#include "corpus.h"
#include "report.h"

#include <tree_sitter/api.h>

#include <string>
#include <vector>

// The grammar's shipped query files plus one pattern per field name.
std::string oracle_query_source(const TSLanguage *shipped, const std::vector<std::string> &query_files);

// Compiles `source` for both records and compares the matches on `files`
// (each parse given up after `timeout_seconds`).
void compare_queries(const TSLanguage *shipped, const TSLanguage *ours, TSParser *ps, TSParser *po,
                     const std::string &source, const std::vector<CorpusFile> &files, unsigned timeout_seconds,
                     Tally &tally);
