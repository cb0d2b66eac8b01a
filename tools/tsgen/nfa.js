'use strict';
// The lexical grammar as one NFA, built backwards from each token's accept
// state, and a cursor that walks sets of NFA states.

const cs = require('./char_set');
const r = require('./rules');
const { parse_regex, RegexError } = require('./regex');
const { GrammarError } = require('./parse_grammar');

const ADVANCE = 0;
const SPLIT = 1;
const ACCEPT = 2;

function implicit_precedence(rule) {
  if (rule.type === 'string') return 2;
  if (rule.type === 'metadata') {
    return implicit_precedence(rule.rule) + (rule.params.is_main_token ? 1 : 0);
  }
  return 0;
}

function completion_precedence(rule) {
  if (rule.type === 'metadata' && rule.params.precedence.kind === 1) return rule.params.precedence.value;
  return 0;
}

class NfaBuilder {
  constructor() {
    this.states = [];
    this.is_sep = true;
    this.precedence_stack = [0];
  }

  last() {
    return this.states.length - 1;
  }

  push_advance(chars, next) {
    this.states.push({
      type: ADVANCE,
      chars,
      next,
      precedence: this.precedence_stack[this.precedence_stack.length - 1],
      is_sep: this.is_sep,
    });
  }

  push_split(other) {
    this.states.push({ type: SPLIT, a: other, b: this.last() });
  }

  // Each expand_* function builds states leading to `next` and returns
  // whether it pushed any (the new entry state is then the last state).
  expand_rule(rule, next) {
    switch (rule.type) {
      case 'pattern':
        return this.expand_regex(parse_regex(rule.value, rule.flags), next);
      case 'string': {
        const chars = Array.from(rule.value);
        for (let i = chars.length - 1; i >= 0; i--) {
          this.push_advance(cs.char_set_of(chars[i].codePointAt(0)), next);
          next = this.last();
        }
        return chars.length > 0;
      }
      case 'choice':
        return this.expand_alternatives(rule.members, next, (m, n) => this.expand_rule(m, n));
      case 'seq': {
        let result = false;
        for (let i = rule.members.length - 1; i >= 0; i--) {
          if (this.expand_rule(rule.members[i], next)) result = true;
          next = this.last();
        }
        return result;
      }
      case 'repeat': {
        this.states.push({ type: ACCEPT, variable_index: 0, precedence: 0 }); // placeholder for a split
        const split = this.last();
        if (this.expand_rule(rule.content, split)) {
          this.states[split] = { type: SPLIT, a: this.last(), b: next };
          return true;
        }
        return false;
      }
      case 'metadata': {
        const has_precedence = rule.params.precedence.kind === 1;
        if (has_precedence) this.precedence_stack.push(rule.params.precedence.value);
        const result = this.expand_rule(rule.rule, next);
        if (has_precedence) this.precedence_stack.pop();
        return result;
      }
      case 'blank':
        return false;
      case 'symbol':
      case 'named_symbol':
        throw new GrammarError('Grammar error: symbols cannot be used inside tokens');
      default:
        throw new GrammarError(`Grammar error: Unexpected rule ${rule.type}`);
    }
  }

  expand_alternatives(members, next, expand) {
    const ids = [];
    for (const m of members) ids.push(expand(m, next) ? this.last() : next);
    const last = this.last();
    const unique = [...new Set(ids)].sort((a, b) => a - b).filter((id) => id !== last);
    for (const id of unique) this.push_split(id);
    return true;
  }

  expand_regex(ast, next) {
    switch (ast.type) {
      case 'empty':
        return false;
      case 'class':
        this.push_advance(ast.set, next);
        return true;
      case 'group':
        return this.expand_regex(ast.ast, next);
      case 'alt':
        return this.expand_alternatives(ast.asts, next, (m, n) => this.expand_regex(m, n));
      case 'concat': {
        let result = false;
        for (let i = ast.asts.length - 1; i >= 0; i--) {
          if (this.expand_regex(ast.asts[i], next)) {
            result = true;
            next = this.last();
          }
        }
        return result;
      }
      case 'repeat': {
        const rep = ast.rep;
        switch (rep.kind) {
          case 'zero_or_one': return this.expand_zero_or_one(ast.ast, next);
          case 'one_or_more': return this.expand_one_or_more(ast.ast, next);
          case 'zero_or_more': return this.expand_zero_or_more(ast.ast, next);
          case 'exactly': return this.expand_count(ast.ast, rep.min, next);
          case 'at_least':
            if (this.expand_zero_or_more(ast.ast, next)) return this.expand_count(ast.ast, rep.min, next);
            return false;
          case 'bounded': {
            let result = this.expand_count(ast.ast, rep.min, next);
            for (let i = rep.min; i < rep.max; i++) {
              if (result) next = this.last();
              if (this.expand_zero_or_one(ast.ast, next)) result = true;
            }
            return result;
          }
          default: throw new Error('unknown repetition');
        }
      }
      default:
        throw new Error(`unknown regex node ${ast.type}`);
    }
  }

  expand_one_or_more(ast, next) {
    this.states.push({ type: ACCEPT, variable_index: 0, precedence: 0 });
    const split = this.last();
    if (this.expand_regex(ast, split)) {
      this.states[split] = { type: SPLIT, a: this.last(), b: next };
      return true;
    }
    this.states.pop();
    return false;
  }

  expand_zero_or_one(ast, next) {
    if (this.expand_regex(ast, next)) {
      this.push_split(next);
      return true;
    }
    return false;
  }

  expand_zero_or_more(ast, next) {
    if (this.expand_one_or_more(ast, next)) {
      this.push_split(next);
      return true;
    }
    return false;
  }

  expand_count(ast, count, next) {
    let result = false;
    for (let i = 0; i < count; i++) {
      if (this.expand_regex(ast, next)) {
        result = true;
        next = this.last();
      }
    }
    return result;
  }
}

// Builds the lexical grammar: {nfa, variables: [{name, kind,
// implicit_precedence, start_state}]}.
function expand_tokens(lexical) {
  const builder = new NfaBuilder();
  const separator_rule = lexical.separators.length
    ? r.repeat(r.choice([...lexical.separators, r.blank()]))
    : r.blank();
  const variables = lexical.variables.map((variable, i) => {
    const is_immediate = variable.rule.type === 'metadata' && variable.rule.params.is_main_token;
    builder.is_sep = false;
    builder.states.push({
      type: ACCEPT,
      variable_index: i,
      precedence: completion_precedence(variable.rule),
    });
    try {
      builder.expand_rule(variable.rule, builder.last());
    } catch (e) {
      if (e instanceof RegexError || e instanceof GrammarError) {
        throw new GrammarError(`Error processing rule ${variable.name}: ${e.message}`);
      }
      throw e;
    }
    if (!is_immediate) {
      builder.is_sep = true;
      try {
        builder.expand_rule(separator_rule, builder.last());
      } catch (e) {
        if (e instanceof RegexError) throw new GrammarError(`Error processing extras: ${e.message}`);
        throw e;
      }
    }
    return {
      name: variable.name,
      kind: variable.kind,
      implicit_precedence: implicit_precedence(variable.rule),
      start_state: builder.last(),
    };
  });
  const nfa = { states: builder.states };
  const grammar = { nfa, variables };
  // NFA state -> token index (each token's states are contiguous and end at
  // its start state).
  const owner = new Int32Array(nfa.states.length);
  let v = 0;
  for (let s = 0; s < nfa.states.length; s++) {
    while (v < variables.length && variables[v].start_state < s) v++;
    owner[s] = v;
  }
  grammar.owner = owner;
  return grammar;
}

// The sorted set of non-split NFA states reachable from `ids` through splits.
// Each state's own closure is computed once and cached on the NFA.
function closure(nfa, ids) {
  if (!nfa.eps) nfa.eps = new Array(nfa.states.length);
  if (ids.length === 1) return state_closure(nfa, ids[0]);
  let result = [];
  for (const id of ids) result = merge_sorted(result, state_closure(nfa, id));
  return result;
}

function state_closure(nfa, id) {
  let c = nfa.eps[id];
  if (c) return c;
  const seen = new Set();
  const out = [];
  const work = [id];
  while (work.length) {
    const s = work.pop();
    if (seen.has(s)) continue;
    seen.add(s);
    const st = nfa.states[s];
    if (st.type === SPLIT) work.push(st.a, st.b);
    else out.push(s);
  }
  c = out.sort((a, b) => a - b);
  nfa.eps[id] = c;
  return c;
}

function merge_sorted(a, b) {
  if (a.length === 0) return b;
  if (b.length === 0) return a;
  const out = [];
  let i = 0;
  let j = 0;
  while (i < a.length || j < b.length) {
    let v;
    if (j >= b.length || (i < a.length && a[i] < b[j])) v = a[i++];
    else if (i >= a.length || b[j] < a[i]) v = b[j++];
    else {
      v = a[i++];
      j++;
    }
    out.push(v);
  }
  return out;
}

// Token indices alive in a sorted NFA state set, in increasing order.
function live_variables(grammar, state_ids) {
  const out = [];
  for (const s of state_ids) {
    const v = grammar.owner[s];
    if (out.length === 0 || out[out.length - 1] !== v) out.push(v);
  }
  return out;
}

function completions(nfa, state_ids) {
  const out = [];
  for (const s of state_ids) {
    const st = nfa.states[s];
    if (st.type === ACCEPT) out.push([st.variable_index, st.precedence]);
  }
  return out;
}

function has_separator_transitions(nfa, state_ids) {
  for (const s of state_ids) {
    const st = nfa.states[s];
    if (st.type === ADVANCE && st.is_sep) return true;
  }
  return false;
}

// The outgoing transitions of a state set, grouped into disjoint character
// classes: each with its target states, separator flag (all contributing
// transitions are separators) and precedence (the highest).
function transitions(nfa, state_ids) {
  const advances = [];
  for (const s of state_ids) {
    const st = nfa.states[s];
    if (st.type === ADVANCE) advances.push(st);
  }
  if (advances.length === 0) return [];
  if (advances.length === 1) {
    const a = advances[0];
    return [{ characters: a.chars, is_separator: a.is_sep, precedence: a.precedence, states: [a.next] }];
  }
  const points = [];
  for (const a of advances) for (const p of a.chars) points.push(p);
  points.sort((x, y) => x - y);
  const bounds = [];
  for (const p of points) if (bounds.length === 0 || bounds[bounds.length - 1] !== p) bounds.push(p);
  // covering[i]: the advances whose characters include interval i.
  const covering = bounds.map(() => []);
  for (let ai = 0; ai < advances.length; ai++) {
    const chars = advances[ai].chars;
    let b = 0;
    for (let k = 0; k < chars.length; k += 2) {
      while (bounds[b] < chars[k]) b++;
      while (bounds[b] < chars[k + 1]) covering[b++].push(ai);
    }
  }
  const groups = new Map();
  const order = [];
  for (let i = 0; i + 1 < bounds.length; i++) {
    const list = covering[i];
    if (list.length === 0) continue;
    const key = list.join(',');
    let g = groups.get(key);
    if (!g) {
      let is_sep = true;
      let precedence = -Infinity;
      const targets = [];
      for (const ai of list) {
        const a = advances[ai];
        if (!a.is_sep) is_sep = false;
        if (a.precedence > precedence) precedence = a.precedence;
        targets.push(a.next);
      }
      targets.sort((x, y) => x - y);
      const states = targets.filter((v, k) => k === 0 || targets[k - 1] !== v);
      g = { characters: [], is_separator: is_sep, precedence, states };
      groups.set(key, g);
      order.push(g);
    }
    const chars = g.characters;
    if (chars.length && chars[chars.length - 1] === bounds[i]) chars[chars.length - 1] = bounds[i + 1];
    else chars.push(bounds[i], bounds[i + 1]);
  }
  // Classes leading to the same states with the same flags are one class.
  const merged = new Map();
  const result = [];
  for (const g of order) {
    const key = `${g.states.join(',')}|${g.is_separator}|${g.precedence}`;
    const existing = merged.get(key);
    if (existing) existing.characters = cs.set_union(existing.characters, g.characters);
    else {
      merged.set(key, g);
      result.push(g);
    }
  }
  return result.sort((a, b) => cs.compare_sets(a.characters, b.characters));
}

module.exports = {
  ADVANCE,
  SPLIT,
  ACCEPT,
  expand_tokens,
  closure,
  live_variables,
  completions,
  has_separator_transitions,
  transitions,
};
