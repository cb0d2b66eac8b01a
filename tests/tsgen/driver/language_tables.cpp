/*
 * Compares a shipped and an ours language on everything except the parse automaton, and checks one
 * language against the invariants the runtime relies on. compare_tables runs six independent
 * checks in a fixed order; each prints notes and fails, or warns, the shared Tally itself. Several
 * checks compare by name or content (symbols through map_symbols, alias maps by name, production
 * infos as multisets), so a renumbering can be told apart from real loss. validate_tables collects
 * every problem in one pass, prints at most MAX_LISTED of them and returns their count.
 */
#include "language_tables.h"

#include "table_access.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <vector>

namespace {

// Caps the examples printed per check; the counts keep running past it.
constexpr int MAX_LISTED = 8;

// Always leaves at least one space, so an over-long name such as one of 30 characters in a width
// of 28 still stays apart from the next column.
std::string padded(const std::string &s, size_t width) {
  return s.size() >= width ? s + " " : s + std::string(width - s.size(), ' ');
}

struct Count {
  const char *name;
  uint64_t shipped, ours;
  bool required;  // must be equal; otherwise reported side by side only
};

std::string metadata_text(const TSSymbolMetadata &m) {
  std::string out;
  out += m.visible ? "visible" : "hidden";
  out += m.named ? ",named" : ",anonymous";
  if (m.supertype) out += ",supertype";
  return out;
}

void compare_counts(const TSLanguage *s, const TSLanguage *o, Tally &t) {
  // A keyword capture token of 0 is shown as "-", so both sides without one compare equal.
  std::string skw = s->keyword_capture_token ? symbol_name(s, s->keyword_capture_token) : "-";
  std::string okw = o->keyword_capture_token ? symbol_name(o, o->keyword_capture_token) : "-";
  std::vector<Count> counts = {
    {"version", s->version, o->version, true},
    {"symbol_count", s->symbol_count, o->symbol_count, true},
    {"alias_count", s->alias_count, o->alias_count, true},
    {"token_count", s->token_count, o->token_count, true},
    {"external_token_count", s->external_token_count, o->external_token_count, true},
    {"field_count", s->field_count, o->field_count, true},
    {"production_id_count", s->production_id_count, o->production_id_count, true},
    {"max_alias_sequence_length", s->max_alias_sequence_length, o->max_alias_sequence_length, true},
    {"state_count", s->state_count, o->state_count, false},
    {"large_state_count", s->large_state_count, o->large_state_count, false},
    {"external_scanner_rows", external_row_count(s), external_row_count(o), false},
  };
  report_note(padded("count", 28) + padded("shipped", 10) + "ours");
  for (const auto &c : counts) {
    bool same = c.shipped == c.ours;
    report_note(padded(c.name, 28) + padded(std::to_string(c.shipped), 10) + std::to_string(c.ours) +
                (same ? "" : c.required ? "   <-- differs" : "   (differs; allowed)"));
    if (!same && c.required) report_fail(t, std::string("count ") + c.name + " differs");
  }
  report_note(padded("keyword_capture_token", 28) + padded(skw, 10) + okw);
  if (skw != okw) report_fail(t, "keyword_capture_token differs");
  // Only presence of the keyword lex function is compared, via the two negations.
  if (!s->keyword_lex_fn != !o->keyword_lex_fn) report_fail(t, "keyword_lex_fn present on one side only");
}

void compare_symbols(const TSLanguage *s, const TSLanguage *o, Tally &t) {
  // Compares only the ids both sides have, with aliases counted after the symbols. The ids past
  // the shorter side are counted as differing below.
  uint32_t n = std::min(s->symbol_count + s->alias_count, o->symbol_count + o->alias_count);
  int listed = 0, differing = 0;
  for (uint32_t i = 0; i < n; i++) {
    std::string sn = s->symbol_names[i] ? s->symbol_names[i] : "<null>";
    std::string on = o->symbol_names[i] ? o->symbol_names[i] : "<null>";
    std::string sm = metadata_text(s->symbol_metadata[i]), om = metadata_text(o->symbol_metadata[i]);
    std::string sp = symbol_label(s, s->public_symbol_map[i]), op = symbol_label(o, o->public_symbol_map[i]);
    // Equal name, metadata text and public-symbol label mean this id matches; anything else is a
    // difference.
    if (sn == on && sm == om && sp == op) continue;
    differing++;
    if (listed++ < MAX_LISTED)
      report_note("symbol #" + std::to_string(i) + ": shipped \"" + sn + "\" " + sm + " public=" + sp +
                  " | ours \"" + on + "\" " + om + " public=" + op);
  }
  // `differing` rises for every surplus id, while `listed` keeps sharing the single print cap.
  for (uint32_t i = n; i < s->symbol_count + s->alias_count; i++, differing++)
    if (listed++ < MAX_LISTED) report_note("symbol #" + std::to_string(i) + " only shipped: " + symbol_label(s, i));
  for (uint32_t i = n; i < o->symbol_count + o->alias_count; i++, differing++)
    if (listed++ < MAX_LISTED) report_note("symbol #" + std::to_string(i) + " only ours: " + symbol_label(o, i));
  if (differing) {
    report_fail(t, std::to_string(differing) + " symbol ids differ in name, metadata or public symbol");
    // Name-based view, so that a mere renumbering is told apart from real loss.
    std::vector<int> m = map_symbols(s, o), back = map_symbols(o, s);
    int only_s = 0, only_o = 0;
    std::string ex_s, ex_o;
    // Only symbols that map_symbols could not pair are counted.
    for (size_t i = 0; i < m.size(); i++)
      if (m[i] < 0 && only_s++ < MAX_LISTED) ex_s += " " + symbol_label(s, i) + "(" + metadata_text(s->symbol_metadata[i]) + ")";
    for (size_t i = 0; i < back.size(); i++)
      if (back[i] < 0 && only_o++ < MAX_LISTED) ex_o += " " + symbol_label(o, i) + "(" + metadata_text(o->symbol_metadata[i]) + ")";
    report_note("by name+metadata: " + std::to_string(only_s) + " shipped symbols have no counterpart" + ex_s);
    report_note("by name+metadata: " + std::to_string(only_o) + " ours symbols have no counterpart" + ex_o);
  } else {
    report_note("symbols: " + std::to_string(n) + " ids equal (names, metadata, public symbols)");
  }
}

std::vector<std::string> field_names(const TSLanguage *l) {
  std::vector<std::string> out;
  // Field ids start at 1, so the loop runs from 1 through field_count inclusive.
  for (uint32_t i = 1; i <= l->field_count; i++) out.push_back(l->field_names[i] ? l->field_names[i] : "<null>");
  return out;
}

void compare_fields(const TSLanguage *s, const TSLanguage *o, Tally &t) {
  auto sf = field_names(s), of = field_names(o);
  if (sf == of) {
    report_note("fields: " + std::to_string(sf.size()) + " names equal");
    return;
  }
  std::string diff;
  for (size_t i = 0; i < std::max(sf.size(), of.size()); i++) {
    // The shorter list shows "-" where it has run out, so a missing trailing field is reported
    // too.
    std::string a = i < sf.size() ? sf[i] : "-", b = i < of.size() ? of[i] : "-";
    if (a != b) { diff = "field #" + std::to_string(i + 1) + ": shipped " + a + ", ours " + b; break; }
  }
  report_fail(t, "field names differ; first: " + diff);
}

void compare_productions(const TSLanguage *s, const TSLanguage *o, Tally &t) {
  auto infos = [](const TSLanguage *l) {
    std::vector<std::string> out;
    for (uint32_t p = 0; p < l->production_id_count; p++) out.push_back(production_info(l, p, l->max_alias_sequence_length));
    return out;
  };
  auto si = infos(s), oi = infos(o);
  if (si == oi) {
    report_note("production ids: " + std::to_string(si.size()) + " alias sequences and field maps equal, same numbering");
    return;
  }
  // Equal multisets mean the same content with only the numbering changed, which is a warning, not
  // a failure.
  std::multiset<std::string> ss(si.begin(), si.end()), os(oi.begin(), oi.end());
  if (ss == os) {
    report_warn(t, "production ids: same alias sequences and field maps, numbered differently");
    return;
  }
  int listed = 0, missing = 0, extra = 0;
  // The comma expression counts every missing info but prints only while the shared cap allows.
  for (const auto &x : ss)
    if (!os.count(x) && (missing++, listed++ < MAX_LISTED)) report_note("production info only shipped:" + (x.empty() ? std::string(" (none)") : x));
  for (const auto &x : os)
    if (!ss.count(x) && (extra++, listed++ < MAX_LISTED)) report_note("production info only ours:" + (x.empty() ? std::string(" (none)") : x));
  report_fail(t, "production infos differ: " + std::to_string(missing) + " only shipped, " + std::to_string(extra) + " only ours");
}

std::map<std::string, std::set<std::string>> alias_map_by_name(const TSLanguage *l) {
  std::map<std::string, std::set<std::string>> out;
  if (!l->alias_map) return out;
  // The alias map is read as groups of symbol, count and that many alias symbols, ending at a zero
  // symbol. Keys and members are names, so id numbering drops out.
  for (const uint16_t *p = l->alias_map; *p;) {
    uint16_t symbol = *p++;
    uint16_t count = *p++;
    auto &set = out[symbol_name(l, symbol)];
    for (unsigned i = 0; i < count; i++) set.insert(symbol_name(l, *p++));
  }
  return out;
}

void compare_alias_map(const TSLanguage *s, const TSLanguage *o, Tally &t) {
  auto sa = alias_map_by_name(s), oa = alias_map_by_name(o);
  if (sa == oa) {
    report_note("alias map: " + std::to_string(sa.size()) + " aliased non-terminals, equal");
    return;
  }
  // Stops at the first shipped symbol whose alias set differs or is missing on the ours side.
  for (const auto &[sym, set] : sa) {
    auto it = oa.find(sym);
    if (it == oa.end() || it->second != set) {
      std::string a, b;
      for (const auto &x : set) a += " " + x;
      if (it != oa.end()) for (const auto &x : it->second) b += " " + x;
      report_fail(t, "alias map of " + sym + ": shipped {" + a + " } ours {" + b + " }");
      return;
    }
  }
  // Only reached when every shipped entry matched; names listed only by ours are reported here.
  for (const auto &[sym, set] : oa)
    if (!sa.count(sym)) { report_fail(t, "alias map: ours lists " + sym + ", shipped does not"); return; }
}

void compare_externals(const TSLanguage *s, const TSLanguage *o, Tally &t) {
  // With no external tokens on either side, nothing is printed.
  if (s->external_token_count == 0 && o->external_token_count == 0) return;
  std::string sm, om;
  // Compares the names in index order, so a reordering counts as a difference.
  for (unsigned i = 0; i < s->external_token_count; i++) sm += " " + symbol_name(s, s->external_scanner.symbol_map[i]);
  for (unsigned i = 0; i < o->external_token_count; i++) om += " " + symbol_name(o, o->external_scanner.symbol_map[i]);
  if (sm != om) report_fail(t, "external symbol map differs: shipped [" + sm + " ] ours [" + om + " ]");
  else report_note("external symbol map equal: [" + sm + " ]");
}

}  // namespace

// Each check reports on its own; an earlier failure does not stop the later ones.
void compare_tables(const TSLanguage *s, const TSLanguage *o, Tally &t) {
  compare_counts(s, o, t);
  compare_symbols(s, o, t);
  compare_fields(s, o, t);
  compare_productions(s, o, t);
  compare_alias_map(s, o, t);
  compare_externals(s, o, t);
}

int validate_tables(const TSLanguage *l, const std::string &side, Tally &t) {
  std::vector<std::string> problems;
  auto problem = [&](const std::string &p) { problems.push_back(p); };
  // Index 0 of parse_actions must be the empty, non-reusable entry.
  if (l->parse_actions[0].entry.count != 0 || l->parse_actions[0].entry.reusable)
    problem("parse_actions[0] is not the empty entry");
  if (l->state_count < 2) problem("fewer than two states");
  std::set<uint16_t> extra_tokens;
  for (uint32_t st = 0; st < l->state_count; st++) {
    for (auto [sym, value] : state_cells(l, st)) {
      std::string where = "state " + std::to_string(st) + ", " + symbol_label(l, sym);
      if (sym >= l->symbol_count) { problem(where + ": symbol out of range"); continue; }
      if (!is_token(l, sym)) {
        // A goto to 0 or past the last state is out of range.
        if (value >= l->state_count || value == 0) problem(where + ": goto " + std::to_string(value) + " out of range");
        continue;
      }
      ActionList list = action_list(l, value);
      if (list.actions.empty()) problem(where + ": empty action list");
      for (size_t i = 0; i < list.actions.size(); i++) {
        const TSParseAction &a = list.actions[i];
        bool last = i + 1 == list.actions.size();
        if (a.type == TSParseActionTypeShift) {
          // A shift must be the last action of its list.
          if (!last) problem(where + ": shift is not the last action");
          // Extra shifts have no target to check; those outside state 0 are collected for the
          // state-1 check below.
          if (a.shift.extra) { if (st != 0) extra_tokens.insert(sym); }
          else if (a.shift.state == 0 || a.shift.state >= l->state_count) problem(where + ": shift target out of range");
        } else if (a.type == TSParseActionTypeReduce) {
          // A reduce must name a non-terminal, i.e. a symbol in [token_count, symbol_count).
          if (a.reduce.symbol < l->token_count || a.reduce.symbol >= l->symbol_count) problem(where + ": reduce to a non-rule symbol");
          if (a.reduce.production_id >= l->production_id_count) problem(where + ": production id out of range");
        } else if (a.type == TSParseActionTypeRecover) {
          // RECOVER is allowed only as the sole action in state 0.
          if (st != 0 || list.actions.size() != 1) problem(where + ": RECOVER outside state 0 or not alone");
        } else if (a.type == TSParseActionTypeAccept) {
          // ACCEPT is allowed only alone and on symbol 0, the end of input.
          if (list.actions.size() != 1 || sym != 0) problem(where + ": ACCEPT not alone on end");
        } else problem(where + ": unknown action type");
      }
    }
    const TSLexMode &mode = l->lex_modes[st];
    if (mode.lex_state == NO_LEX_STATE && mode.external_lex_state != 0)
      problem("state " + std::to_string(st) + ": no-lex state with an external row");
    // Checked only from version 14 on and only when the table exists. Each state must point to a
    // state at or below it that is its own primary: primary[7] = 3 passes only if primary[3] = 3.
    if (l->version >= 14 && l->primary_state_ids) {
      uint16_t p = l->primary_state_ids[st];
      if (p > st || l->primary_state_ids[p] != p) problem("state " + std::to_string(st) + ": primary state id " + std::to_string(p) + " is not a primary state at or below it");
    }
  }
  // Every terminal extra shifted in some state other than 0 needs a list in state 1 that ends with
  // a shift.
  for (uint16_t sym : extra_tokens) {
    uint16_t cell = table_cell(l, 1, sym);
    ActionList list = action_list(l, cell);
    if (list.actions.empty() || list.actions.back().type != TSParseActionTypeShift)
      problem("terminal extra " + symbol_label(l, sym) + " has no shift in state 1");
  }
  // State 0's entry on symbol 0 must be exactly one RECOVER.
  uint16_t end_cell = table_cell(l, 0, 0);
  ActionList end_list = action_list(l, end_cell);
  if (end_list.actions.size() != 1 || end_list.actions[0].type != TSParseActionTypeRecover)
    problem("state 0 has no RECOVER on end of input");
  // External scanner row 0 must mark no token as valid.
  if (l->external_scanner.states)
    for (unsigned i = 0; i < l->external_token_count; i++)
      if (l->external_scanner.states[i]) problem("external scanner row 0 is not empty");
  // Field names must rise strictly under strcmp, so a repeated name fails as well.
  for (uint32_t i = 2; i <= l->field_count; i++)
    if (std::strcmp(l->field_names[i - 1], l->field_names[i]) >= 0) problem("field names not sorted at id " + std::to_string(i));
  if (l->field_count > 0)
    for (uint32_t p = 0; p < l->production_id_count; p++) {
      TSFieldMapSlice slice = l->field_map_slices[p];
      // Within a production, entries must be ordered by field id and then by child index.
      for (unsigned i = 1; i < slice.length; i++) {
        const TSFieldMapEntry &a = l->field_map_entries[slice.index + i - 1], &b = l->field_map_entries[slice.index + i];
        if (a.field_id > b.field_id || (a.field_id == b.field_id && a.child_index > b.child_index))
          problem("field map of production " + std::to_string(p) + " not sorted");
      }
    }
  for (uint32_t sym = l->token_count; sym < l->symbol_count; sym++) {
    const char *name = l->symbol_names[sym];
    const TSSymbolMetadata &m = l->symbol_metadata[sym];
    // A hidden non-terminal whose name contains "_repeat" must not be marked named.
    if (name && std::strstr(name, "_repeat") && !m.visible && m.named)
      problem(symbol_label(l, sym) + ": repetition helper is named");
  }
  if (l->alias_map) {
    // Starting at -1 lets the first symbol pass; each later symbol must be strictly greater than
    // the one before.
    int previous = -1;
    for (const uint16_t *p = l->alias_map; *p;) {
      if (*p <= previous) problem("alias map not sorted by symbol");
      previous = *p;
      // Skips the symbol, its count and that many alias entries to reach the next group.
      p += 2 + p[1];
    }
  }
  for (size_t i = 0; i < problems.size() && i < MAX_LISTED; i++) report_note(side + ": " + problems[i]);
  // One failure covers all problems, with the total count given even when fewer were printed.
  if (!problems.empty()) report_fail(t, side + " tables violate " + std::to_string(problems.size()) + " runtime invariants");
  else report_note(side + " tables: runtime invariants hold");
  return static_cast<int>(problems.size());
}
