// Runs both records' lexer functions directly, over a byte buffer, with the
// lex states of every paired parse state, at many offsets of probe texts, and
// compares what they return: found or not, the token (by name), where it
// starts after skipped separators, and where it ends. Also checks that every
// lex state of ours terminates at end of input.
#pragma once

#include "automaton_walk.h"
#include "report.h"

#include <tree_sitter/api.h>

#include <string>
#include <vector>

struct LexProbe {
  const std::string *text;
  uint32_t offset;
};

// Returns the number of lex states of ours that loop at end of input.
int probe_lexers(const TSLanguage *shipped, const TSLanguage *ours, const AutomatonWalk &walk,
                  const std::vector<LexProbe> &probes, Tally &tally, int max_listed);

// Probe inputs made of every anonymous token literal of `l`, its prefixes
// (input ending inside a token) and the empty input; stored in `storage`.
void token_probes(const TSLanguage *l, std::vector<std::string> &storage);
