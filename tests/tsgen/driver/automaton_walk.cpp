/*
 * Runs the two parse tables side by side, breadth-first, comparing each reached pair of states and
 * queueing the pairs their shifts and gotos lead to. Walker holds both languages, symbol maps in
 * both directions, and the AutomatonWalk whose `pairs` vector is both the result and the queue.
 * `seen` keeps each (shipped, ours) pair to one entry, and `images` and the later preimages count
 * how far the pairing is from a bijection. visit compares one pair and calls enqueue for its
 * successors; differ counts each difference and prints it under a one-time header for its pair.
 * walk_automata seeds the start pair, drains the queue, prints a summary and, if anything differed
 * and states were merged, describes the merges.
 */
#include "automaton_walk.h"

#include "table_access.h"

#include <map>
#include <set>
#include <unordered_map>

namespace {

struct Walker {
  const TSLanguage *s, *o;
  std::vector<int> forward;  // shipped symbol -> ours symbol
  std::vector<int> back;     // ours symbol -> shipped symbol
  AutomatonWalk walk;
  // Both state numbers are uint16_t, so packing them into 16 bits each keeps keys unique; for
  // example, 3/5 becomes 0x00030005.
  std::unordered_map<uint32_t, int> seen;  // (shipped << 16 | ours) -> pair index
  // For each shipped state, every ours state it was paired with. More than one counts that shipped
  // state as split.
  std::map<uint16_t, std::set<uint16_t>> images;
  // Differences beyond this many are still counted in walk.differences but are not printed.
  int max_listed;
  size_t max_pairs;
  // Starts at -1 so that the first printed difference always gets a header.
  int last_listed_pair = -1;
};

void differ(Walker &w, int index, const std::string &what);

// The out-of-range check comes before the key lookup, so a bad target is reported against the pair
// it came from and is never queued.
void enqueue(Walker &w, uint16_t ss, uint16_t os, int parent, const std::string &via) {
  if (ss >= w.s->state_count || os >= w.o->state_count) {
    differ(w, parent, "the step on " + via + " leads to state " + std::to_string(ss) + "/" + std::to_string(os) +
                          " (shipped/ours), beyond the last state");
    return;
  }
  uint32_t key = (uint32_t(ss) << 16) | os;
  // The seen check comes before the cap, so a pair that was already reached never marks the walk
  // as truncated.
  if (w.seen.count(key)) return;
  if (w.walk.pairs.size() >= w.max_pairs) { w.walk.truncated = true; return; }
  // The new pair's index is the position it is about to take in `pairs`.
  w.seen[key] = static_cast<int>(w.walk.pairs.size());
  w.images[ss].insert(os);
  w.walk.pairs.push_back({ss, os, parent, via});
}

void differ(Walker &w, int index, const std::string &what) {
  // The post-increment counts every difference, including those that are no longer printed.
  if (w.walk.differences++ >= w.max_listed) return;
  // visit handles one pair at a time, so all notes for a pair fall under a single header naming
  // both paths to it.
  if (index != w.last_listed_pair) {
    w.last_listed_pair = index;
    report_note("state pair " + std::to_string(w.walk.pairs[index].shipped) + "/" + std::to_string(w.walk.pairs[index].ours) +
                " (shipped/ours), reached by shipped " + pair_path(w.walk, index, true) + ", ours " + pair_path(w.walk, index, false) + ":");
  }
  report_note("    " + what);
}

// Compares two action lists; enqueues shift targets. Returns "" if alike.
std::string compare_entries(Walker &w, int index, uint16_t sym, uint16_t si, uint16_t oi) {
  ActionList a = action_list(w.s, si), b = action_list(w.o, oi);
  std::string as = action_list_text(w.s, a), bs = action_list_text(w.o, b);
  // Shift targets are state numbers, which legitimately differ.
  auto strip = [](const ActionList &l, const TSLanguage *lang) {
    std::string out = l.reusable ? "[reusable]" : "[not reusable]";
    for (const auto &x : l.actions) {
      if (x.type == TSParseActionTypeShift && !x.shift.extra) out += x.shift.repetition ? " SHIFT_REPEAT;" : " SHIFT;";
      else out += " " + action_text(lang, x) + ";";
    }
    return out;
  };
  std::string sa = strip(a, w.s), sb = strip(b, w.o);
  if (sa != sb) {
    // With the same count and identical text from the first "]" on, only the bracketed reusable
    // flag differs; for example, "[reusable] SHIFT;" vs "[not reusable] SHIFT;" both leave "]
    // SHIFT;".
    bool only_flag = a.actions.size() == b.actions.size() && sa.substr(sa.find(']')) == sb.substr(sb.find(']'));
    return std::string(only_flag ? "reusable flag" : "actions") + " on " + symbol_name(w.s, sym) + ": shipped " + as + " | ours " + bs;
  }
  // Reached only when the stripped texts match, so both lists have the same length and non-extra
  // shifts at the same positions; their targets are paired index by index.
  for (size_t i = 0; i < a.actions.size(); i++)
    if (a.actions[i].type == TSParseActionTypeShift && !a.actions[i].shift.extra)
      enqueue(w, a.actions[i].shift.state, b.actions[i].shift.state, index, symbol_name(w.s, sym));
  return "";
}

void visit(Walker &w, int index) {
  uint16_t ss = w.walk.pairs[index].shipped, os = w.walk.pairs[index].ours;
  const TSLexMode &sm = w.s->lex_modes[ss], &om = w.o->lex_modes[os];
  // Only whether each side lexes is compared; lex state numbers are not.
  if ((sm.lex_state == NO_LEX_STATE) != (om.lex_state == NO_LEX_STATE))
    differ(w, index, "one side lexes here, the other does not (end of a non-terminal extra)");
  if (external_row(w.s, sm.external_lex_state) != external_row(w.o, om.external_lex_state)) {
    std::string a, b;
    for (auto &x : external_row(w.s, sm.external_lex_state)) a += " " + x;
    for (auto &x : external_row(w.o, om.external_lex_state)) b += " " + x;
    differ(w, index, "valid external tokens: shipped {" + a + " } ours {" + b + " }");
  }
  auto sc = state_cells(w.s, ss), oc = state_cells(w.o, os);
  // Ours cells are re-keyed to shipped symbol ids, so the loop below can look them up by the
  // shipped symbol.
  std::map<int, uint16_t> ours_cells;  // keyed by the shipped symbol id
  std::vector<uint16_t> unmatched_ours;
  for (auto [sym, v] : oc) {
    // An id past the end of `back` cannot be mapped and is reported instead of indexed.
    if (sym >= w.back.size()) {
      differ(w, index, "ours has a cell for symbol id " + std::to_string(sym) + ", beyond the last symbol");
      continue;
    }
    int b = w.back[sym];
    // A negative entry in `back` means the ours symbol has no shipped counterpart.
    if (b < 0) unmatched_ours.push_back(sym);
    else ours_cells[b] = v;
  }
  for (uint16_t sym : unmatched_ours) differ(w, index, "ours has a cell for " + symbol_label(w.o, sym) + ", which has no shipped counterpart");
  // Each matched cell is erased from ours_cells, so whatever is left afterwards exists only on the
  // ours side.
  for (auto [sym, v] : sc) {
    auto it = ours_cells.find(sym);
    if (it == ours_cells.end()) {
      if (is_token(w.s, sym)) differ(w, index, "only shipped has actions on " + symbol_name(w.s, sym) + ": " + action_list_text(w.s, action_list(w.s, v)));
      else differ(w, index, "only shipped has a goto on " + symbol_name(w.s, sym) + " (to state " + std::to_string(v) + ")");
      continue;
    }
    uint16_t ov = it->second;
    ours_cells.erase(it);
    if (is_token(w.s, sym)) {
      std::string d = compare_entries(w, index, sym, v, ov);
      if (!d.empty()) differ(w, index, d);
    } else {
      // Non-terminal cells are gotos; their targets are paired and queued without any comparison
      // of the numbers.
      enqueue(w, v, ov, index, symbol_name(w.s, sym));
    }
  }
  for (auto [sym, ov] : ours_cells) {
    // The key is already a shipped id, which is why the shipped language is used for is_token and
    // the name, while the actions come from ours with `ov`.
    if (is_token(w.s, static_cast<uint16_t>(sym))) differ(w, index, "only ours has actions on " + symbol_name(w.s, sym) + ": " + action_list_text(w.o, action_list(w.o, ov)));
    else differ(w, index, "only ours has a goto on " + symbol_name(w.s, sym) + " (to state " + std::to_string(ov) + ")");
  }
}

// Action list of a cell without shift targets, "none" for an empty cell.
std::string cell_text(const TSLanguage *l, uint16_t state, uint16_t symbol) {
  uint16_t v = table_cell(l, state, symbol);
  // A cell value of 0 means the state has no entry for the symbol.
  if (!v) return "none";
  // For non-terminals the value is a goto target, and the target is not shown because state
  // numbers may differ.
  if (!is_token(l, symbol)) return "goto";
  std::string out;
  for (const auto &x : action_list(l, v).actions) {
    if (x.type == TSParseActionTypeShift && !x.shift.extra) out += x.shift.repetition ? "SHIFT_REPEAT; " : "SHIFT; ";
    else out += action_text(l, x) + "; ";
  }
  // Drops the trailing "; " after the last action.
  return out.substr(0, out.size() - 2);
}

// For ours states that stand for several shipped states: the tokens on which
// those shipped states act differently, i.e. what the merge lost or added.
void describe_merges(const Walker &w, const std::map<uint16_t, std::set<uint16_t>> &preimages, int max_listed) {
  int listed = 0;
  std::set<uint16_t> described;
  for (const auto &p : w.walk.pairs) {
    auto it = preimages.find(p.ours);
    // Skips ours states that stand for a single shipped state and ours states already described;
    // insert returns false for a repeat.
    if (it == preimages.end() || it->second.size() < 2 || !described.insert(p.ours).second) continue;
    // Pairs are visited in breadth-first order, so the merges described are the first few the walk
    // reached.
    if (listed++ >= max_listed) break;
    std::vector<uint16_t> group(it->second.begin(), it->second.end());
    std::string members;
    // At most six member states are listed, followed by ", ..." if there are more.
    for (size_t i = 0; i < group.size() && i < 6; i++) members += (i ? ", " : "") + std::to_string(group[i]);
    if (group.size() > 6) members += ", ...";
    std::string differing;
    int shown = 0;
    // Only token columns are checked, and at most four differing tokens are shown per merged
    // state.
    for (uint16_t sym = 0; sym < w.s->token_count && shown < 4; sym++) {
      std::set<std::string> seen;
      for (uint16_t st : group) seen.insert(cell_text(w.s, st, sym));
      // One distinct text across the group means the merged shipped states agree on this token.
      if (seen.size() < 2) continue;
      shown++;
      differing += "\n        on " + symbol_name(w.s, sym) + ":";
      for (size_t i = 0; i < group.size() && i < 3; i++)
        differing += " [" + std::to_string(group[i]) + "] " + cell_text(w.s, group[i], sym);
      // `forward` maps the shipped token to ours; a negative value means ours has no such token.
      int mine = w.forward[sym];
      differing += " | ours [" + std::to_string(p.ours) + "] " + (mine < 0 ? "(no such token)" : cell_text(w.o, p.ours, static_cast<uint16_t>(mine)));
    }
    report_note("ours state " + std::to_string(p.ours) + " stands for shipped states " + members +
                (differing.empty() ? " (which act alike on every token)" : ", which differ" + differing));
  }
}

}  // namespace

std::string pair_path(const AutomatonWalk &walk, int index, bool shipped_side) {
  std::vector<int> chain;
  // Follows parent links back to a root, whose parent is -1, collecting indices from the pair
  // upwards.
  for (int i = index; i >= 0; i = walk.pairs[i].parent) chain.push_back(i);
  std::string out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const StatePair &p = walk.pairs[*it];
    // A root has no incoming symbol, so the path starts with its state number alone.
    if (p.parent >= 0) out += " -" + p.via + "-> ";
    out += std::to_string(shipped_side ? p.shipped : p.ours);
  }
  return out;
}

AutomatonWalk walk_automata(const TSLanguage *shipped, const TSLanguage *ours, Tally &tally, int max_listed) {
  Walker w;
  w.s = shipped;
  w.o = ours;
  w.max_listed = max_listed;
  // A bound on queue growth that scales with both tables; 100 shipped and 200 ours states allow
  // 20*300+1000 = 7000 pairs.
  w.max_pairs = 20u * (shipped->state_count + ours->state_count) + 1000;
  w.back = map_symbols(ours, shipped);
  int unmapped = 0;
  w.forward = map_symbols(shipped, ours);
  // Counts symbols with no counterpart on either side; both directions are added together.
  for (uint32_t i = 0; i < shipped->symbol_count; i++) unmapped += w.forward[i] < 0;
  for (uint32_t i = 0; i < ours->symbol_count; i++) unmapped += w.back[i] < 0;
  w.walk.symbols_mapped = unmapped == 0;
  if (unmapped) report_note(std::to_string(unmapped) + " symbols have no counterpart; their columns are reported as differences");
  // Needs at least states 0 and 1 on the ours side before seeding the pairs below.
  if (ours->state_count < 2) {
    report_warn(tally, "ours has fewer than two states; nothing to walk");
    return w.walk;
  }
  // The 1/1 pair is queued first so that it gets index 0; pair 0/0 is a second root.
  enqueue(w, 1, 1, -1, "");
  enqueue(w, 0, 0, -1, "");
  // `pairs` grows while it is being traversed; the loop ends once every queued pair has been
  // visited, and dedup and max_pairs keep the queue finite.
  for (size_t i = 0; i < w.walk.pairs.size(); i++) visit(w, static_cast<int>(i));
  std::set<uint16_t> ours_reached;
  size_t split = 0;
  for (const auto &p : w.walk.pairs) ours_reached.insert(p.ours);
  for (const auto &[s, set] : w.images) split += set.size() > 1;
  std::map<uint16_t, std::set<uint16_t>> preimages;
  // The reverse view of `images`: for each ours state, the shipped states paired with it.
  for (const auto &p : w.walk.pairs) preimages[p.ours].insert(p.shipped);
  size_t merged = 0;
  for (const auto &[o, set] : preimages) merged += set.size() > 1;
  report_note("paired " + std::to_string(w.images.size()) + "/" + std::to_string(shipped->state_count) + " shipped states with " +
              std::to_string(ours_reached.size()) + "/" + std::to_string(ours->state_count) + " ours states in " +
              std::to_string(w.walk.pairs.size()) + " pairs" +
              (split || merged ? "; not a bijection: " + std::to_string(split) + " shipped states pair with several ours states, " +
                                     std::to_string(merged) + " ours states with several shipped states"
                               : "; a bijection") +
              (w.walk.truncated ? " (walk truncated)" : ""));
  // Merges are described only when something differed, as a hint to where the differences come
  // from.
  if (w.walk.differences && merged) describe_merges(w, preimages, 3);
  if (w.walk.differences) report_warn(tally, "automata differ in " + std::to_string(w.walk.differences) + " places (first listed above)");
  else report_note("automata equivalent: every reached state pair has the same actions, gotos and external rows");
  return w.walk;
}
