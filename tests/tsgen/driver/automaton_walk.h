// Walks both parse tables in parallel from the start state (and the error
// state), following every shift and goto, and checks that each reached pair
// of states behaves alike: same token columns, same action lists (reduce
// symbol, child count, dynamic precedence, alias sequence and field map by
// content), same reusable flags, same gotos, same external-token rows. State
// numbers may differ; the pairing need not be a bijection.
#pragma once

#include "report.h"

#include <tree_sitter/api.h>

#include <cstdint>
#include <string>
#include <vector>

struct StatePair {
  uint16_t shipped, ours;
  int parent;          // index of the pair it was reached from, -1 for roots
  std::string via;     // symbol that led here
};

struct AutomatonWalk {
  std::vector<StatePair> pairs;  // in breadth-first order
  int differences = 0;
  bool symbols_mapped = false;
  bool truncated = false;
};

AutomatonWalk walk_automata(const TSLanguage *shipped, const TSLanguage *ours, Tally &tally, int max_listed);

// `1 -identifier-> 34 -"("-> 90` for one side, following parent links.
std::string pair_path(const AutomatonWalk &walk, int index, bool shipped_side);
