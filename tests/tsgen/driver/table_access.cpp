/*
 * Reads a generated TSLanguage record's tables directly and renders entries with symbol names
 * rather than ids, so two records numbered differently can be compared. Parse table lookups handle
 * both the dense layout of large states and the grouped layout of small states. Action indices
 * from token cells lead into parse_actions, whose text spells out alias sequences and field maps
 * by name. map_symbols pairs the ids of two records through a key built from name and metadata.
 */
#include "table_access.h"

#include <algorithm>
#include <map>

uint16_t table_cell(const TSLanguage *l, uint16_t state, uint16_t symbol) {
  // States below large_state_count use a dense row of symbol_count cells. With 100 symbols, state
  // 3 and symbol 7 read cell 307.
  if (state < l->large_state_count) return l->parse_table[state * l->symbol_count + symbol];
  // A small state holds a group count; each group then holds a value, a symbol count and that many
  // symbols sharing the value. A symbol found in no group yields 0.
  const uint16_t *data = &l->small_parse_table[l->small_parse_table_map[state - l->large_state_count]];
  uint16_t groups = *data++;
  for (unsigned g = 0; g < groups; g++) {
    uint16_t value = *data++;
    uint16_t count = *data++;
    for (unsigned i = 0; i < count; i++)
      if (*data++ == symbol) return value;
  }
  return 0;
}

std::vector<std::pair<uint16_t, uint16_t>> state_cells(const TSLanguage *l, uint16_t state) {
  std::vector<std::pair<uint16_t, uint16_t>> cells;
  if (state < l->large_state_count) {
    for (uint16_t s = 0; s < l->symbol_count; s++) {
      uint16_t v = l->parse_table[state * l->symbol_count + s];
      if (v) cells.emplace_back(s, v);
    }
    return cells;
  }
  const uint16_t *data = &l->small_parse_table[l->small_parse_table_map[state - l->large_state_count]];
  uint16_t groups = *data++;
  for (unsigned g = 0; g < groups; g++) {
    uint16_t value = *data++;
    uint16_t count = *data++;
    for (unsigned i = 0; i < count; i++) cells.emplace_back(*data++, value);
  }
  // Groups are ordered by value, not symbol, so sorting gives the same symbol order as the dense
  // branch.
  std::sort(cells.begin(), cells.end());
  return cells;
}

ActionList action_list(const TSLanguage *l, uint16_t index) {
  ActionList out;
  // The entry at `index` is a header carrying the count and the reusable flag; that many actions
  // follow directly after it.
  const TSParseActionEntry &head = l->parse_actions[index];
  out.reusable = head.entry.reusable;
  for (unsigned i = 0; i < head.entry.count; i++) out.actions.push_back(l->parse_actions[index + 1 + i].action);
  return out;
}

bool is_token(const TSLanguage *l, uint16_t symbol) { return symbol < l->token_count; }

std::string symbol_name(const TSLanguage *l, uint16_t symbol) {
  // Valid ids cover symbols and aliases together. Anything past that becomes a marker instead of
  // an out-of-range read of symbol_names.
  if (symbol >= l->symbol_count + l->alias_count) return "<bad symbol " + std::to_string(symbol) + ">";
  const char *name = l->symbol_names[symbol];
  std::string n = name ? name : "<null>";
  const TSSymbolMetadata &m = l->symbol_metadata[symbol];
  // Visible unnamed symbols are quoted, so `(` prints as `"("`; hidden ones keep their bare name.
  if (m.visible && !m.named) n = "\"" + n + "\"";
  return n;
}

std::string symbol_label(const TSLanguage *l, uint16_t symbol) {
  return symbol_name(l, symbol) + "#" + std::to_string(symbol);
}

std::string symbol_key(const TSLanguage *l, uint16_t symbol) {
  const TSSymbolMetadata &m = l->symbol_metadata[symbol];
  std::string key = l->symbol_names[symbol] ? l->symbol_names[symbol] : "";
  // The NUL byte separates the name from the flags, so the name cannot run into them.
  key += '\0';
  key += m.visible ? 'v' : '-';
  key += m.named ? 'n' : '-';
  key += m.supertype ? 's' : '-';
  // The last flag is `t` below token_count, `r` for other ids below symbol_count, and `a` for
  // alias ids.
  key += symbol < l->token_count ? 't' : symbol < l->symbol_count ? 'r' : 'a';
  return key;
}

std::vector<int> map_symbols(const TSLanguage *from, const TSLanguage *to) {
  std::map<std::string, std::vector<int>> by_key;
  for (uint32_t s = 0; s < to->symbol_count + to->alias_count; s++)
    by_key[symbol_key(to, s)].push_back(static_cast<int>(s));
  std::map<std::string, size_t> used;
  std::vector<int> out(from->symbol_count + from->alias_count, -1);
  for (uint32_t s = 0; s < out.size(); s++) {
    std::string key = symbol_key(from, s);
    auto it = by_key.find(key);
    // Rank counts earlier `from` ids with the same key, so the nth duplicate maps to the nth
    // duplicate in `to`. If two `from` ids share key k and `to` has one id with k, the first maps
    // and the second stays -1.
    size_t rank = used[key]++;
    if (it != by_key.end() && rank < it->second.size()) out[s] = it->second[rank];
  }
  return out;
}

std::string production_info(const TSLanguage *l, uint16_t production_id, unsigned child_count) {
  std::string out;
  if (production_id >= l->production_id_count) return "<bad production id " + std::to_string(production_id) + ">";
  std::string aliases;
  // Aliases are read only for nonzero production ids. Each alias_sequences row has
  // max_alias_sequence_length entries, and 0 means the child has no alias.
  if (production_id > 0) {
    for (unsigned i = 0; i < l->max_alias_sequence_length && i < child_count; i++) {
      TSSymbol a = l->alias_sequences[production_id * l->max_alias_sequence_length + i];
      if (a) aliases += (aliases.empty() ? "" : " ") + std::to_string(i) + ":" + symbol_name(l, a);
    }
  }
  if (!aliases.empty()) out += " aliases{" + aliases + "}";
  // Field ids are 1-based, so a field_id equal to field_count still indexes field_names.
  if (l->field_count > 0 && l->field_map_slices) {
    TSFieldMapSlice slice = l->field_map_slices[production_id];
    std::string fields;
    for (unsigned i = 0; i < slice.length; i++) {
      const TSFieldMapEntry &e = l->field_map_entries[slice.index + i];
      const char *name = e.field_id <= l->field_count ? l->field_names[e.field_id] : nullptr;
      fields += (fields.empty() ? "" : " ") + std::string(name ? name : "<bad field>") + ":" +
                std::to_string(e.child_index) + (e.inherited ? "(inherited)" : "");
    }
    if (!fields.empty()) out += " fields{" + fields + "}";
  }
  return out;
}

std::string action_text(const TSLanguage *l, const TSParseAction &a) {
  switch (a.type) {
    case TSParseActionTypeShift:
      if (a.shift.extra) return "SHIFT_EXTRA";
      return std::string(a.shift.repetition ? "SHIFT_REPEAT" : "SHIFT") + " ->" + std::to_string(a.shift.state);
    case TSParseActionTypeReduce: {
      std::string out = "REDUCE " + symbol_name(l, a.reduce.symbol) + "/" + std::to_string(a.reduce.child_count);
      if (a.reduce.dynamic_precedence) out += " dynprec=" + std::to_string(a.reduce.dynamic_precedence);
      return out + production_info(l, a.reduce.production_id, a.reduce.child_count);
    }
    case TSParseActionTypeAccept: return "ACCEPT";
    case TSParseActionTypeRecover: return "RECOVER";
    default: return "<bad action type " + std::to_string(a.type) + ">";
  }
}

std::string action_list_text(const TSLanguage *l, const ActionList &list) {
  std::string out = list.reusable ? "[reusable]" : "[not reusable]";
  for (const auto &a : list.actions) out += " " + action_text(l, a) + ";";
  return out;
}

std::vector<std::string> external_row(const TSLanguage *l, uint16_t row) {
  std::vector<std::string> out;
  // Row 0 yields no tokens. Any other row holds one flag per external token, turned into a grammar
  // symbol through symbol_map.
  if (!l->external_scanner.states || row == 0) return out;
  for (unsigned i = 0; i < l->external_token_count; i++)
    if (l->external_scanner.states[row * l->external_token_count + i])
      out.push_back(symbol_name(l, l->external_scanner.symbol_map[i]));
  return out;
}

uint32_t external_row_count(const TSLanguage *l) {
  uint32_t rows = 0;
  // The row count is one more than the largest external_lex_state used by any state.
  for (uint32_t s = 0; s < l->state_count; s++) rows = std::max<uint32_t>(rows, l->lex_modes[s].external_lex_state + 1u);
  return rows;
}
