'use strict';
// Helpers over parse-table entries and states shared by the passes after
// construction.

const r = require('./rules');

const SHIFT = 0;
const REDUCE = 1;
const ACCEPT = 2;
const RECOVER = 3;
const SHIFT_EXTRA = 4;

function production_info_key(info) {
  const aliases = info.alias_sequence.map((a) => r.alias_key(a)).join(',');
  const fields = info.field_map
    .map(([name, locations]) => `${name}=${locations.map((l) => `${l.index}${l.inherited ? 'i' : ''}`).join('.')}`)
    .join(';');
  return `${aliases}#${fields}`;
}

function action_key(a) {
  switch (a.type) {
    case SHIFT: return `s${a.state}${a.is_repetition ? 'r' : ''}`;
    case REDUCE: return `r${a.symbol},${a.child_count},${a.dynamic_precedence},${a.production_id}`;
    case ACCEPT: return 'a';
    case RECOVER: return 'v';
    case SHIFT_EXTRA: return 'x';
    default: throw new Error('unknown action');
  }
}

function entry_key(entry) {
  return `${entry.reusable ? 1 : 0}:${entry.actions.map(action_key).join(' ')}`;
}

// Rewrites every shift target and goto of a state through `f(old, state)`.
function update_referenced_states(state, f) {
  const updates = [];
  for (const [symbol, entry] of state.terminal_entries) {
    entry.actions.forEach((action, i) => {
      if (action.type === SHIFT) {
        const result = f(action.state, state);
        if (result !== action.state) updates.push([symbol, i, result]);
      }
    });
  }
  for (const [symbol, goto] of state.nonterminal_entries) {
    if (goto.type === 'goto') {
      const result = f(goto.state, state);
      if (result !== goto.state) updates.push([symbol, 0, result]);
    }
  }
  for (const [symbol, i, result] of updates) {
    if (r.is_non_terminal(symbol)) {
      state.nonterminal_entries.set(symbol, { type: 'goto', state: result });
    } else {
      const entry = state.terminal_entries.get(symbol);
      const old = entry.actions[i];
      const actions = entry.actions.slice();
      actions[i] = { type: SHIFT, state: result, is_repetition: old.is_repetition };
      state.terminal_entries.set(symbol, { actions, reusable: entry.reusable });
    }
  }
  return updates.length > 0;
}

function referenced_states(state) {
  const out = [];
  for (const entry of state.terminal_entries.values()) {
    for (const a of entry.actions) if (a.type === SHIFT) out.push(a.state);
  }
  for (const g of state.nonterminal_entries.values()) if (g.type === 'goto') out.push(g.state);
  return out;
}

function is_end_of_non_terminal_extra(state) {
  return state.terminal_entries.has(r.SYM_END_OF_NON_TERMINAL_EXTRA);
}

module.exports = {
  SHIFT,
  REDUCE,
  ACCEPT,
  RECOVER,
  SHIFT_EXTRA,
  production_info_key,
  action_key,
  entry_key,
  update_referenced_states,
  referenced_states,
  is_end_of_non_terminal_extra,
};
