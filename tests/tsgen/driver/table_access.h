// Reading a generated TSLanguage record directly: parse table cells, action
// lists, production infos (alias sequence and field map), symbol labels, and
// the correspondence between the symbols of two records.
#pragma once

#include <tree_sitter/api.h>
#include <tree_sitter/parser.h>

#include <string>
#include <utility>
#include <vector>

constexpr uint16_t NO_LEX_STATE = 0xFFFF;

// Cell (state, symbol): an action-list index for tokens, a goto state for
// non-terminals, 0 for none.
uint16_t table_cell(const TSLanguage *l, uint16_t state, uint16_t symbol);

// Every non-zero cell of a state, sorted by symbol.
std::vector<std::pair<uint16_t, uint16_t>> state_cells(const TSLanguage *l, uint16_t state);

struct ActionList {
  bool reusable = false;
  std::vector<TSParseAction> actions;
};
ActionList action_list(const TSLanguage *l, uint16_t index);

bool is_token(const TSLanguage *l, uint16_t symbol);

// `identifier` for named symbols, `"("` for anonymous ones, `_hidden`: equal
// across records for the same symbol.
std::string symbol_name(const TSLanguage *l, uint16_t symbol);
// The same with the id: `identifier#5`.
std::string symbol_label(const TSLanguage *l, uint16_t symbol);

// Key identifying a symbol across records: name, visible, named, supertype,
// terminal-ness.
std::string symbol_key(const TSLanguage *l, uint16_t symbol);

// For every id of `from` (symbols and aliases), the id of `to` with the same
// key and the same occurrence rank among equal keys; -1 when none.
std::vector<int> map_symbols(const TSLanguage *from, const TSLanguage *to);

// Alias sequence and field map of a production id, in names, so that records
// which number production ids differently can be compared.
std::string production_info(const TSLanguage *l, uint16_t production_id, unsigned child_count);

// One action, e.g. `REDUCE expression/3 prec=1 {aliases..} {fields..}`,
// `SHIFT ->45`, `SHIFT_EXTRA`, `RECOVER`.
std::string action_text(const TSLanguage *l, const TSParseAction &a);
std::string action_list_text(const TSLanguage *l, const ActionList &list);

// The external tokens enabled in a row of the external scanner table.
std::vector<std::string> external_row(const TSLanguage *l, uint16_t row);
uint32_t external_row_count(const TSLanguage *l);
