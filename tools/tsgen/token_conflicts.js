'use strict';
// Lexical relations between every ordered pair of tokens: can one match a
// prefix, a continuation, the same string as the other, or separators?

const cs = require('./char_set');
const r = require('./rules');
const nfa_ops = require('./nfa');

const PREFIX = 1;
const CONTINUATION = 2;
const VALID_CONTINUATION = 4;
const SEPARATORS = 8;
const SAME_STRING = 16;
const DIFFERENT_STRING = 32;

// Is token `left` preferred over token `right` when both match the same
// text? Each side is [completion precedence, token index].
function prefer_token(lexical, left, right) {
  if (left[0] !== right[0]) return left[0] > right[0];
  const li = lexical.variables[left[1]].implicit_precedence;
  const ri = lexical.variables[right[1]].implicit_precedence;
  if (li !== ri) return li > ri;
  return left[1] < right[1];
}

// Does the lexer continue along transition `t` although token
// `completed_id` has already matched?
function prefer_transition(lexical, t, completed_id, completed_precedence, has_separator_transitions) {
  if (t.precedence < completed_precedence) return false;
  if (t.precedence === completed_precedence) {
    if (t.is_separator) return false;
    if (has_separator_transitions &&
        !nfa_ops.live_variables(lexical, t.states).includes(completed_id)) {
      return false;
    }
  }
  return true;
}

// The preferred completed token among a state set's accept states, as
// [index, precedence], or null.
function preferred_completion(lexical, state_ids) {
  let completion = null;
  for (const [id, prec] of nfa_ops.completions(lexical.nfa, state_ids)) {
    if (completion && prefer_token(lexical, [completion[1], completion[0]], [prec, id])) continue;
    completion = [id, prec];
  }
  return completion;
}

class TokenConflictMap {
  constructor(lexical, following_tokens, layout) {
    const n = lexical.variables.length;
    this.n = n;
    this.lexical = lexical;
    this.status = new Uint8Array(n * n);
    const nfa = lexical.nfa;
    const starting_chars = lexical.variables.map((v) => {
      let all = [];
      for (const s of nfa_ops.closure(nfa, [v.start_state])) {
        const st = nfa.states[s];
        if (st.type === nfa_ops.ADVANCE) all = cs.set_union(all, st.chars);
      }
      return all;
    });
    this.starting_chars = starting_chars;
    this.following_chars = following_tokens.map((set) => {
      let chars = [];
      for (const t of layout.terminals(set)) chars = cs.set_union(chars, starting_chars[r.sym_index(t)]);
      return chars;
    });
    // Two tokens that cannot match the empty string, whose first characters
    // differ and are no separator characters, only match different strings:
    // the parallel exploration below would find exactly that.
    const starts = lexical.variables.map((v) => {
      let first = [];
      let separators = [];
      let empty = false;
      for (const s of nfa_ops.closure(nfa, [v.start_state])) {
        const st = nfa.states[s];
        if (st.type === nfa_ops.ADVANCE) {
          if (st.is_sep) separators = cs.set_union(separators, st.chars);
          else first = cs.set_union(first, st.chars);
        } else if (st.type === nfa_ops.ACCEPT) {
          empty = true;
        }
      }
      const simple = !empty && !cs.sets_intersect(first, separators);
      return { first, separators, simple };
    });
    const distinct = (a, b) => a.simple && b.simple && !cs.sets_intersect(a.first, b.first) &&
      !cs.sets_intersect(a.first, b.separators) && !cs.sets_intersect(b.first, a.separators);
    for (let i = 0; i < n; i++) {
      for (let j = 0; j < i; j++) {
        if (distinct(starts[i], starts[j])) {
          this.status[i * n + j] = DIFFERENT_STRING;
          this.status[j * n + i] = DIFFERENT_STRING;
        } else {
          this.compute(i, j);
        }
      }
    }
  }

  closure_of(ids) {
    return nfa_ops.closure(this.lexical.nfa, ids);
  }

  compute(i, j) {
    const lexical = this.lexical;
    const nfa = lexical.nfa;
    let left = 0; // status of i relative to j
    let right = 0; // status of j relative to i
    const visited = new Set();
    const queue = [[lexical.variables[i].start_state, lexical.variables[j].start_state]];
    while (queue.length) {
      const raw = queue.pop();
      const state_ids = this.closure_of(raw);
      const live = nfa_ops.live_variables(lexical, state_ids);
      if (live.length === 1) {
        if (live[0] === i) left |= DIFFERENT_STRING;
        else right |= DIFFERENT_STRING;
        continue;
      }
      const within_separator = nfa_ops.has_separator_transitions(nfa, state_ids);
      let completion = null;
      for (const [id, precedence] of nfa_ops.completions(nfa, state_ids)) {
        if (within_separator) {
          if (id === i) left |= SEPARATORS;
          else right |= SEPARATORS;
        }
        if (completion) {
          if (id === completion[0]) continue;
          let preferred_id;
          if (prefer_token(lexical, [completion[1], completion[0]], [precedence, id])) {
            preferred_id = completion[0];
          } else {
            preferred_id = id;
            completion = [id, precedence];
          }
          if (preferred_id === i) left |= SAME_STRING;
          else right |= SAME_STRING;
        } else {
          completion = [id, precedence];
        }
      }
      for (const t of nfa_ops.transitions(nfa, state_ids)) {
        let can_advance = true;
        if (completion) {
          const [completed_id, completed_precedence] = completion;
          let advanced_id = null;
          let successor_contains_completed = false;
          for (const v of nfa_ops.live_variables(lexical, t.states)) {
            if (v === completed_id) {
              successor_contains_completed = true;
              break;
            }
            advanced_id = v;
          }
          if (advanced_id !== null && !successor_contains_completed) {
            if (prefer_transition(lexical, t, completed_id, completed_precedence, within_separator)) {
              can_advance = true;
              if (advanced_id === i) {
                left |= CONTINUATION;
                if (cs.sets_intersect(t.characters, this.following_chars[j])) left |= VALID_CONTINUATION;
              } else {
                right |= CONTINUATION;
                if (cs.sets_intersect(t.characters, this.following_chars[i])) right |= VALID_CONTINUATION;
              }
            } else if (completed_id === i) {
              left |= PREFIX;
            } else {
              right |= PREFIX;
            }
          }
        }
        const key = t.states.join(',');
        if (can_advance && !visited.has(key)) {
          visited.add(key);
          queue.push(t.states);
        }
      }
    }
    this.status[i * this.n + j] = left;
    this.status[j * this.n + i] = right;
  }

  get(i, j) {
    return this.status[i * this.n + j];
  }

  has_same_conflict_status(a, b, other) {
    return this.get(a, other) === this.get(b, other);
  }

  does_match_different_string(i, j) {
    return (this.get(i, j) & DIFFERENT_STRING) !== 0;
  }

  does_match_same_string(i, j) {
    return (this.get(i, j) & SAME_STRING) !== 0;
  }

  does_conflict(i, j) {
    return (this.get(i, j) & (VALID_CONTINUATION | SEPARATORS | SAME_STRING)) !== 0;
  }

  does_match_prefix(i, j) {
    return (this.get(i, j) & PREFIX) !== 0;
  }

  does_match_shorter_or_longer(i, j) {
    return (this.get(i, j) & (VALID_CONTINUATION | SEPARATORS)) !== 0 &&
      (this.get(j, i) & SEPARATORS) === 0;
  }

  does_overlap(i, j) {
    return (this.get(i, j) & (SEPARATORS | PREFIX | SAME_STRING | CONTINUATION)) !== 0;
  }
}

module.exports = { TokenConflictMap, prefer_token, prefer_transition, preferred_completion };
