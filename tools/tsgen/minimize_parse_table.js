'use strict';
// Shrinking the canonical LR(1) table: merging compatible states with the
// same core, removing unit reductions through invisible rules, dropping
// unreachable states, and ordering states by size.

const r = require('./rules');
const t = require('./tables');

// Splits groups of state ids: within each group, every state incompatible
// with an earlier kept state moves to a new group. Returns whether anything
// was split.
function split_state_id_groups(states, groups, group_of, start, incompatible) {
  let result = false;
  for (let g = start; g < groups.length; g++) {
    const ids = groups[g];
    const split = new Set();
    for (let i = 0; i < ids.length; i++) {
      if (split.has(ids[i])) continue;
      const left = states[ids[i]];
      for (let j = i + 1; j < ids.length; j++) {
        if (split.has(ids[j])) continue;
        if (incompatible(left, states[ids[j]], group_of)) split.add(ids[j]);
      }
    }
    if (split.size > 0) {
      result = true;
      groups[g] = ids.filter((id) => !split.has(id));
      const new_group = groups.length;
      const moved = ids.filter((id) => split.has(id));
      for (const id of moved) group_of[id] = new_group;
      groups.push(moved);
    }
  }
  return result;
}

class Minimizer {
  constructor(table, syntax, lexical, default_aliases, token_conflicts, keywords, layout) {
    this.table = table;
    this.syntax = syntax;
    this.lexical = lexical;
    this.default_aliases = default_aliases;
    this.token_conflicts = token_conflicts;
    this.keywords = keywords;
    this.layout = layout;
    this.internal_twins = new Set(
      syntax.external_tokens.filter((e) => e.corresponding_internal_token !== null)
        .map((e) => e.corresponding_internal_token));
  }

  merge_compatible_states() {
    const states = this.table.states;
    let core_count = 0;
    for (const s of states) core_count = Math.max(core_count, s.core_id + 1);
    const groups = [];
    for (let i = 0; i < core_count; i++) groups.push([]);
    const group_of = new Int32Array(states.length);
    states.forEach((s, i) => {
      groups[s.core_id].push(i);
      group_of[i] = s.core_id;
    });

    split_state_id_groups(states, groups, group_of, 0, (a, b, g) => this.states_conflict(a, b, g));
    while (split_state_id_groups(states, groups, group_of, 0, (a, b, g) => this.successors_differ(a, b, g))) {
      // repeat until stable
    }

    const error_group = groups.findIndex((g) => g.includes(0));
    [groups[0], groups[error_group]] = [groups[error_group], groups[0]];
    const start_group = groups.findIndex((g) => g.includes(1));
    [groups[1], groups[start_group]] = [groups[start_group], groups[1]];
    groups.forEach((g, i) => { for (const id of g) group_of[id] = i; });

    const new_states = groups.map((ids) => {
      const first = states[ids[0]];
      const merged = {
        ...first,
        terminal_entries: new Map(first.terminal_entries),
        nonterminal_entries: new Map(first.nonterminal_entries),
      };
      for (const id of ids.slice(1)) {
        for (const [k, v] of states[id].terminal_entries) merged.terminal_entries.set(k, v);
        for (const [k, v] of states[id].nonterminal_entries) merged.nonterminal_entries.set(k, v);
      }
      t.update_referenced_states(merged, (s) => group_of[s]);
      return merged;
    });
    this.table.states = new_states;
  }

  states_conflict(left, right, group_of) {
    for (const [token, left_entry] of left.terminal_entries) {
      const right_entry = right.terminal_entries.get(token);
      if (right_entry) {
        if (this.entries_conflict(left_entry, right_entry, group_of)) return true;
      } else if (this.token_conflicts_with(right, token)) {
        return true;
      }
    }
    for (const token of right.terminal_entries.keys()) {
      if (!left.terminal_entries.has(token) && this.token_conflicts_with(left, token)) return true;
    }
    return false;
  }

  successors_differ(a, b, group_of) {
    for (const [token, e1] of a.terminal_entries) {
      const last1 = e1.actions[e1.actions.length - 1];
      if (last1.type !== t.SHIFT) continue;
      const e2 = b.terminal_entries.get(token);
      if (!e2) continue;
      const last2 = e2.actions[e2.actions.length - 1];
      if (last2.type === t.SHIFT && group_of[last1.state] !== group_of[last2.state]) return true;
    }
    for (const [symbol, g1] of a.nonterminal_entries) {
      const g2 = b.nonterminal_entries.get(symbol);
      if (!g2) continue;
      if (g1.type === 'shift_extra' && g2.type === 'shift_extra') continue;
      if (g1.type === 'goto' && g2.type === 'goto') {
        if (group_of[g1.state] !== group_of[g2.state]) return true;
        continue;
      }
      return true;
    }
    return false;
  }

  entries_conflict(e1, e2, group_of) {
    if (e1.actions.length !== e2.actions.length) return true;
    for (let i = 0; i < e1.actions.length; i++) {
      const a1 = e1.actions[i];
      const a2 = e2.actions[i];
      if (a1.type === t.SHIFT && a2.type === t.SHIFT) {
        if (group_of[a1.state] === group_of[a2.state] && a1.is_repetition === a2.is_repetition) continue;
        return true;
      }
      if (t.action_key(a1) !== t.action_key(a2)) return true;
    }
    return false;
  }

  // Would adding `new_token` to `state` change how that state lexes?
  token_conflicts_with(state, new_token) {
    if (new_token === r.SYM_END_OF_NON_TERMINAL_EXTRA) return true;
    if (r.is_external(new_token)) return true;
    if (this.internal_twins.has(new_token)) return true;
    const word = this.syntax.word_token;
    // The end symbol is checked like terminal 0, exactly as the reference
    // generator does; this keeps the same states apart.
    const ni = r.sym_index(new_token);
    for (const token of state.terminal_entries.keys()) {
      if (!r.is_terminal(token)) continue;
      if (word === token && this.keywords.has(new_token)) continue;
      if (word === new_token && this.keywords.has(token)) continue;
      const ti = r.sym_index(token);
      if (this.token_conflicts.does_conflict(ni, ti) || this.token_conflicts.does_match_same_string(ni, ti)) {
        return true;
      }
    }
    return false;
  }

  remove_unit_reductions() {
    const aliased = new Set();
    for (const v of this.syntax.variables) {
      for (const p of v.productions) for (const s of p.steps) if (s.alias !== null) aliased.add(s.symbol);
    }
    const unit_symbol_by_state = new Map();
    this.table.states.forEach((state, i) => {
      let only_unit = true;
      let unit_symbol = null;
      outer: for (const entry of state.terminal_entries.values()) {
        for (const action of entry.actions) {
          if (action.type === t.SHIFT_EXTRA) continue;
          if (action.type === t.REDUCE && action.child_count === 1 && action.production_id === 0) {
            const s = action.symbol;
            if (!this.default_aliases.has(s) &&
                !this.syntax.supertype_symbols.includes(s) &&
                !this.syntax.extra_symbols.includes(s) &&
                !aliased.has(s) &&
                this.syntax.variables[r.sym_index(s)].kind !== r.NAMED &&
                (unit_symbol === null || unit_symbol === s)) {
              unit_symbol = s;
              continue;
            }
          }
          only_unit = false;
          break outer;
        }
      }
      if (unit_symbol !== null && only_unit) unit_symbol_by_state.set(i, unit_symbol);
    });

    for (const state of this.table.states) {
      for (let guard = 0; guard < 1000; guard++) {
        let changed = false;
        t.update_referenced_states(state, (other, s) => {
          const symbol = unit_symbol_by_state.get(other);
          if (symbol === undefined) return other;
          const g = s.nonterminal_entries.get(symbol);
          if (g && g.type === 'goto' && g.state !== other) {
            changed = true;
            return g.state;
          }
          return other;
        });
        if (!changed) break;
      }
    }
  }

  remove_unused_states() {
    const states = this.table.states;
    const used = new Uint8Array(states.length);
    used[0] = 1;
    used[1] = 1;
    for (const s of states) for (const id of t.referenced_states(s)) used[id] = 1;
    const replacement = new Int32Array(states.length);
    let removed = 0;
    for (let i = 0; i < states.length; i++) {
      replacement[i] = i - removed;
      if (!used[i]) removed += 1;
    }
    const kept = [];
    states.forEach((s, i) => {
      if (!used[i]) return;
      t.update_referenced_states(s, (other) => replacement[other]);
      kept.push(s);
    });
    this.table.states = kept;
  }

  reorder_states_by_descending_size() {
    const states = this.table.states;
    const size = (s) => s.terminal_entries.size + s.nonterminal_entries.size;
    const order = states.map((_, i) => i);
    order.sort((a, b) => {
      const ka = a <= 1 ? a - 1000000 : -size(states[a]);
      const kb = b <= 1 ? b - 1000000 : -size(states[b]);
      return ka - kb || a - b;
    });
    const new_id = new Int32Array(states.length);
    order.forEach((old, i) => { new_id[old] = i; });
    this.table.states = order.map((old) => {
      const s = states[old];
      t.update_referenced_states(s, (id) => new_id[id]);
      return s;
    });
  }
}

function minimize_parse_table(table, syntax, lexical, default_aliases, token_conflicts, keywords, layout) {
  const m = new Minimizer(table, syntax, lexical, default_aliases, token_conflicts, keywords, layout);
  m.merge_compatible_states();
  m.remove_unit_reductions();
  m.remove_unused_states();
  m.reorder_states_by_descending_size();
}

module.exports = { minimize_parse_table, split_state_id_groups };
