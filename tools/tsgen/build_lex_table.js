'use strict';
// Lexer DFAs: parse states with compatible token sets share one lexer entry
// state; each DFA is built by subset construction over the lexical NFA.

const r = require('./rules');
const cs = require('./char_set');
const nfa_ops = require('./nfa');
const { prefer_transition, preferred_completion } = require('./token_conflicts');
const { split_state_id_groups } = require('./minimize_parse_table');

class LexTableBuilder {
  constructor(lexical) {
    this.lexical = lexical;
    this.states = [];
    this.queue = [];
    this.ids = new Map();
  }

  // Adds the entry state for a token set (terminal symbols plus possibly the
  // end symbol) and everything reachable from it; returns its id.
  add_state_for_tokens(tokens) {
    let eof_valid = false;
    const nfa_states = [];
    for (const token of tokens) {
      if (r.is_terminal(token)) nfa_states.push(this.lexical.variables[r.sym_index(token)].start_state);
      else eof_valid = true;
    }
    const id = this.add_state(nfa_states, eof_valid);
    while (this.queue.length) {
      const entry = this.queue.shift();
      this.populate_state(entry.id, entry.nfa_states, entry.eof_valid);
    }
    return id;
  }

  add_state(raw_states, eof_valid) {
    const nfa_states = nfa_ops.closure(this.lexical.nfa, raw_states);
    const key = `${nfa_states.join(',')}|${eof_valid ? 1 : 0}`;
    const existing = this.ids.get(key);
    if (existing !== undefined) return existing;
    const id = this.states.length;
    this.states.push({ accept_action: null, eof_action: null, advance_actions: [] });
    this.ids.set(key, id);
    this.queue.push({ id, nfa_states, eof_valid });
    return id;
  }

  populate_state(id, nfa_states, eof_valid) {
    const nfa = this.lexical.nfa;
    const completion = preferred_completion(this.lexical, nfa_states);
    const transitions = nfa_ops.transitions(nfa, nfa_states);
    const has_sep = nfa_ops.has_separator_transitions(nfa, nfa_states);
    const state = this.states[id];
    if (eof_valid) state.eof_action = { state: this.add_state([], false), in_main_token: true };
    for (const transition of transitions) {
      if (completion && !prefer_transition(this.lexical, transition, completion[0], completion[1], has_sep)) {
        continue;
      }
      const next = this.add_state(transition.states, eof_valid && transition.is_separator);
      state.advance_actions.push({
        characters: transition.characters,
        state: next,
        in_main_token: !transition.is_separator,
      });
    }
    if (completion) state.accept_action = r.terminal(completion[0]);
    else if (nfa_states.length === 0) state.accept_action = r.SYM_END;
  }
}

// Can two parse states with these token sets share a lexer state?
function merge_token_set(tokens, other, lexical, token_conflicts, coincident) {
  const n = lexical.variables.length;
  const has = (set, i) => set.has(r.terminal(i));
  for (let i = 0; i < n; i++) {
    const in_a = has(tokens, i);
    const in_b = has(other, i);
    if (in_a === in_b) continue;
    const without = in_a ? other : tokens;
    for (const existing of without) {
      if (!r.is_terminal(existing)) continue;
      const e = r.sym_index(existing);
      if (token_conflicts.does_conflict(i, e) || token_conflicts.does_match_prefix(i, e)) return false;
      if (!coincident.contains(i, e) &&
          (token_conflicts.does_overlap(e, i) || token_conflicts.does_overlap(i, e))) {
        return false;
      }
    }
  }
  for (const t of other) tokens.add(t);
  return true;
}

function minimize_lex_table(table, parse_states) {
  const signature_groups = new Map();
  table.states.forEach((state, i) => {
    const sig = [
      i === 0 ? 1 : 0,
      state.accept_action === null ? '-' : state.accept_action,
      state.eof_action ? 1 : 0,
      state.advance_actions.map((a) => `${cs.set_key(a.characters)}/${a.in_main_token ? 1 : 0}`).join(';'),
    ].join('|');
    if (!signature_groups.has(sig)) signature_groups.set(sig, []);
    signature_groups.get(sig).push(i);
  });
  const groups = [...signature_groups.values()];
  groups.sort((a, b) => a[0] - b[0]);
  const group_of = new Int32Array(table.states.length);
  groups.forEach((g, i) => { for (const id of g) group_of[id] = i; });
  const differ = (left, right, g) => left.advance_actions.some(
    (a, k) => g[a.state] !== g[right.advance_actions[k].state]) ||
    (left.eof_action && g[left.eof_action.state] !== g[right.eof_action.state]);
  while (split_state_id_groups(table.states, groups, group_of, 1, differ)) {
    // repeat until stable
  }
  table.states = groups.map((ids) => {
    const s = table.states[ids[0]];
    return {
      accept_action: s.accept_action,
      eof_action: s.eof_action ? { state: group_of[s.eof_action.state], in_main_token: true } : null,
      advance_actions: s.advance_actions.map((a) => ({ ...a, state: group_of[a.state] })),
    };
  });
  for (const ps of parse_states) ps.lex_state_id = group_of[ps.lex_state_id];
}

function build_lex_table(parse_table, syntax, lexical, keywords, coincident, token_conflicts) {
  let keyword_lex_table = { states: [] };
  if (syntax.word_token !== null) {
    const builder = new LexTableBuilder(lexical);
    builder.add_state_for_tokens([...keywords].sort((a, b) => a - b));
    keyword_lex_table = { states: builder.states };
  }

  const groups = [];
  parse_table.states.forEach((state, i) => {
    const tokens = new Set();
    for (const token of state.terminal_entries.keys()) {
      if (r.is_terminal(token)) tokens.add(keywords.has(token) ? syntax.word_token : token);
      else if (token === r.SYM_END) tokens.add(token);
    }
    for (const g of groups) {
      if (merge_token_set(g.tokens, tokens, lexical, token_conflicts, coincident)) {
        g.states.push(i);
        return;
      }
    }
    groups.push({ tokens, states: [i] });
  });

  const builder = new LexTableBuilder(lexical);
  for (const g of groups) {
    const id = builder.add_state_for_tokens([...g.tokens].sort((a, b) => a - b));
    for (const s of g.states) parse_table.states[s].lex_state_id = id;
  }
  const table = { states: builder.states };
  minimize_lex_table(table, parse_table.states);
  return { main_lex_table: table, keyword_lex_table };
}

module.exports = { build_lex_table };
