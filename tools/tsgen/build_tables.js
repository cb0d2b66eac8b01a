'use strict';
// From the prepared grammar to the final tables: parse table, keywords, the
// error-recovery state, symbol ids, minimisation, lexers, external scanner
// states and reusability flags.

const r = require('./rules');
const cs = require('./char_set');
const t = require('./tables');
const nfa_ops = require('./nfa');
const { build_parse_table } = require('./build_parse_table');
const { TokenConflictMap } = require('./token_conflicts');
const { minimize_parse_table } = require('./minimize_parse_table');
const { build_lex_table } = require('./build_lex_table');
const { unicode_property_set } = require('./unicode');

// Which pairs of terminals are both valid in some parse state.
class CoincidentTokenIndex {
  constructor(table, lexical) {
    const n = lexical.variables.length;
    this.n = n;
    this.bits = new Uint8Array(n * n);
    table.states.forEach((state) => {
      const tokens = [];
      for (const sym of state.terminal_entries.keys()) if (r.is_terminal(sym)) tokens.push(r.sym_index(sym));
      for (const a of tokens) {
        const row = a * n;
        for (const b of tokens) this.bits[row + b] = 1;
      }
    });
  }

  contains(a, b) {
    return this.bits[a * this.n + b] === 1;
  }

}

// Are all characters of `chars` alphabetic or underscore?
const ASCII_WORD_START = cs.set_union(cs.set_union(cs.range_set(0x41, 0x5a), cs.range_set(0x61, 0x7a)),
  cs.char_set_of(0x5f));
let alphabetic = null;
function all_alphabetic(chars) {
  const outside = cs.set_difference(chars, ASCII_WORD_START);
  if (outside.length === 0) return true;
  if (outside[0] < 0x80) return false;
  if (!alphabetic) alphabetic = cs.set_union(unicode_property_set('Alphabetic'), cs.range_set(0xd800, 0xdfff));
  return cs.set_difference(outside, alphabetic).length === 0;
}

function identify_keywords(lexical, table, word_token, token_conflicts, coincident) {
  const keywords = new Set();
  if (word_token === null) return keywords;
  const word = r.sym_index(word_token);
  const nfa = lexical.nfa;
  const n = lexical.variables.length;
  const candidates = [];
  lexical.variables.forEach((v, i) => {
    let alphabetic_start = true;
    for (const s of nfa_ops.closure(nfa, [v.start_state])) {
      const st = nfa.states[s];
      if (st.type === nfa_ops.ADVANCE && !st.is_sep && !all_alphabetic(st.chars)) alphabetic_start = false;
    }
    if (alphabetic_start && token_conflicts.does_match_same_string(i, word) &&
        !token_conflicts.does_match_different_string(i, word)) {
      candidates.push(i);
    }
  });
  const candidate_set = new Set(candidates);
  const shadow_free = candidates.filter((i) => !candidates.some(
    (o) => o !== i && token_conflicts.does_match_same_string(o, i)));

  // For each remaining candidate, the tokens it is valid together with in a
  // state where the word token is not valid: there, substituting the word
  // token for the keyword could change how the state lexes.
  const row_of = new Map(shadow_free.map((k, i) => [k, i]));
  const without_word = new Uint8Array(shadow_free.length * n);
  for (const state of table.states) {
    if (state.terminal_entries.has(word_token)) continue;
    const tokens = [];
    for (const sym of state.terminal_entries.keys()) if (r.is_terminal(sym)) tokens.push(r.sym_index(sym));
    for (const k of tokens) {
      const row = row_of.get(k);
      if (row === undefined) continue;
      for (const o of tokens) without_word[row * n + o] = 1;
    }
  }
  shadow_free.forEach((i, row) => {
    for (let o = 0; o < n; o++) {
      if (candidate_set.has(o) || !without_word[row * n + o]) continue;
      if (!token_conflicts.has_same_conflict_status(i, word, o)) return;
    }
    keywords.add(r.terminal(i));
  });
  return keywords;
}

function populate_error_state(table, syntax, lexical, coincident, token_conflicts, keywords) {
  const state = table.states[0];
  const n = lexical.variables.length;
  const conflict_free = [];
  for (let i = 0; i < n; i++) {
    let conflicts = false;
    for (let j = 0; j < n && !conflicts; j++) {
      if (j !== i && !coincident.contains(i, j) && token_conflicts.does_match_shorter_or_longer(i, j)) {
        conflicts = true;
      }
    }
    if (!conflicts) conflict_free.push(i);
  }
  const conflict_free_set = new Set(conflict_free);
  const recover = () => ({ actions: [{ type: t.RECOVER }], reusable: false });
  for (let i = 0; i < n; i++) {
    const symbol = r.terminal(i);
    if (!conflict_free_set.has(i) && !keywords.has(symbol) && syntax.word_token !== symbol) {
      const excluded = conflict_free.some((c) => !coincident.contains(i, c) && token_conflicts.does_conflict(i, c));
      if (excluded) continue;
    }
    if (!state.terminal_entries.has(symbol)) state.terminal_entries.set(symbol, recover());
  }
  syntax.external_tokens.forEach((e, i) => {
    if (e.corresponding_internal_token === null && !state.terminal_entries.has(r.external(i))) {
      state.terminal_entries.set(r.external(i), recover());
    }
  });
  state.terminal_entries.set(r.SYM_END, recover());
}

function populate_used_symbols(table, syntax, lexical) {
  const terminal_used = new Uint8Array(lexical.variables.length);
  const non_terminal_used = new Uint8Array(syntax.variables.length);
  const external_used = new Uint8Array(syntax.external_tokens.length);
  for (const state of table.states) {
    for (const s of state.terminal_entries.keys()) {
      if (r.is_terminal(s)) terminal_used[r.sym_index(s)] = 1;
      else if (r.is_external(s)) external_used[r.sym_index(s)] = 1;
    }
    for (const s of state.nonterminal_entries.keys()) non_terminal_used[r.sym_index(s)] = 1;
  }
  const symbols = [r.SYM_END];
  terminal_used.forEach((used, i) => {
    if (!used) return;
    if (syntax.word_token === r.terminal(i)) symbols.splice(1, 0, r.terminal(i));
    else symbols.push(r.terminal(i));
  });
  external_used.forEach((used, i) => { if (used) symbols.push(r.external(i)); });
  non_terminal_used.forEach((used, i) => { if (used) symbols.push(r.non_terminal(i)); });
  table.symbols = symbols;
}

function populate_external_lex_states(table, syntax) {
  const external_by_internal = new Map();
  syntax.external_tokens.forEach((e, i) => {
    if (e.corresponding_internal_token !== null) external_by_internal.set(e.corresponding_internal_token, i);
  });
  table.external_lex_states = [[]];
  const keys = new Map([['', 0]]);
  for (const state of table.states) {
    const tokens = new Set();
    for (const s of state.terminal_entries.keys()) {
      if (r.is_external(s)) tokens.add(r.sym_index(s));
      else if (r.is_terminal(s) && external_by_internal.has(s)) tokens.add(external_by_internal.get(s));
    }
    const list = [...tokens].sort((a, b) => a - b);
    const key = list.join(',');
    let id = keys.get(key);
    if (id === undefined) {
      id = table.external_lex_states.length;
      table.external_lex_states.push(list);
      keys.set(key, id);
    }
    state.external_lex_state_id = id;
  }
}

// A token lexed in another state may be reused in this one only if no other
// token valid here could have matched differently.
function mark_fragile_tokens(table, lexical, token_conflicts) {
  for (const state of table.states) {
    const valid = [];
    for (const s of state.terminal_entries.keys()) if (r.is_terminal(s)) valid.push(r.sym_index(s));
    for (const [token, entry] of state.terminal_entries) {
      if (!r.is_terminal(token)) continue;
      const ti = r.sym_index(token);
      if (valid.some((i) => token_conflicts.does_overlap(i, ti)) && entry.reusable) {
        state.terminal_entries.set(token, { actions: entry.actions, reusable: false });
      }
    }
  }
}

function build_tables(syntax, lexical, default_aliases, variable_info, inlines, log = () => {}) {
  const { table, following_tokens, layout, state_count_before_minimization } =
    build_parse_table(syntax, lexical, inlines, variable_info);
  log(`parse states before minimisation: ${state_count_before_minimization}`);
  const token_conflicts = new TokenConflictMap(lexical, following_tokens, layout);
  log('token conflicts computed');
  const coincident = new CoincidentTokenIndex(table, lexical);
  const keywords = identify_keywords(lexical, table, syntax.word_token, token_conflicts, coincident);
  populate_error_state(table, syntax, lexical, coincident, token_conflicts, keywords);
  populate_used_symbols(table, syntax, lexical);
  minimize_parse_table(table, syntax, lexical, default_aliases, token_conflicts, keywords, layout);
  log(`parse states after minimisation: ${table.states.length}`);
  const { main_lex_table, keyword_lex_table } =
    build_lex_table(table, syntax, lexical, keywords, coincident, token_conflicts);
  log(`lexer states: ${main_lex_table.states.length}, keyword lexer states: ${keyword_lex_table.states.length}`);
  populate_external_lex_states(table, syntax);
  mark_fragile_tokens(table, lexical, token_conflicts);
  return { table, main_lex_table, keyword_lex_table, keywords };
}

module.exports = { build_tables };
