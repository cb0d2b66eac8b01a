'use strict';
// Canonical LR(1) construction with precedence- and associativity-based
// conflict resolution; declared conflicts are kept as multiple actions.

const r = require('./rules');
const { ItemTable, AUGMENTED } = require('./items');
const { ItemSetBuilder } = require('./item_set_builder');
const { GrammarError } = require('./parse_grammar');
const { production_info_key, SHIFT, REDUCE, ACCEPT, RECOVER, SHIFT_EXTRA } = require('./tables');

function new_entry() {
  return { actions: [], reusable: true };
}

class ParseTableBuilder {
  constructor(syntax, lexical, inlines, variable_info, layout) {
    this.syntax = syntax;
    this.lexical = lexical;
    this.inlines = inlines;
    this.variable_info = variable_info;
    this.layout = layout;
    this.items = new ItemTable(syntax, inlines, variable_info);
    this.builder = new ItemSetBuilder(syntax, lexical, inlines, this.items, layout);
    this.state_ids_by_item_set = new Map();
    this.core_ids_by_core = new Map();
    this.states = [];
    this.state_info = []; // {kernel, creator, symbol, aux}
    this.queue = [];
    this.non_terminal_extra_states = [];
    this.production_infos = [];
    this.production_info_ids = new Map();
    this.max_aliased_production_length = 1;
    this.expected_conflicts = new Set(syntax.expected_conflicts.map((c) => c.join(',')));
    this.unused_conflicts = new Set(this.expected_conflicts);
    this.la_pool = new Map(); // hash -> [[set, id]]
    this.la_count = 0;
  }

  // A small integer identifying a lookahead set's contents.
  la_key(set) {
    let h = 0x811c9dc5;
    for (let i = 0; i < set.length; i++) h = Math.imul(h ^ set[i], 0x01000193);
    let bucket = this.la_pool.get(h);
    if (!bucket) {
      bucket = [];
      this.la_pool.set(h, bucket);
    }
    outer: for (const [other, id] of bucket) {
      for (let i = 0; i < set.length; i++) if (other[i] !== set[i]) continue outer;
      return id;
    }
    const id = this.la_count++;
    bucket.push([set.slice(), id]);
    return id;
  }

  build() {
    this.production_info_id({ alias_sequence: [], field_map: [] });
    this.add_parse_state(null, 0, null, []);
    const start = this.items.item(AUGMENTED, this.items.start_production, 0, false);
    this.add_parse_state(null, 0, null, [{ item: start, lookaheads: this.layout.of([r.SYM_END]) }]);

    // One entry state per first terminal of the non-terminal extras.
    const extra_sets = new Map();
    for (const extra of this.syntax.extra_symbols) {
      if (!r.is_non_terminal(extra)) continue;
      const vi = r.sym_index(extra);
      for (const p of this.syntax.variables[vi].productions) {
        if (p.steps.length === 0) continue;
        const first = p.steps[0].symbol;
        if (!extra_sets.has(first)) extra_sets.set(first, new Map());
        const set = extra_sets.get(first);
        const item = this.items.item(vi, p, 1, false);
        if (!set.has(item.rank)) {
          set.set(item.rank, { item, lookaheads: this.layout.of([r.SYM_END_OF_NON_TERMINAL_EXTRA]) });
        }
      }
    }
    for (const terminal of [...extra_sets.keys()].sort((a, b) => a - b)) {
      const kernel = [...extra_sets.get(terminal).values()].sort((a, b) => a.item.rank - b.item.rank);
      this.non_terminal_extra_states.push([terminal, this.states.length]);
      this.add_parse_state(null, 0, null, kernel);
    }

    for (let q = 0; q < this.queue.length; q++) {
      const state_id = this.queue[q];
      const info = this.state_info[state_id];
      const closure = this.builder.transitive_closure(info.kernel);
      this.add_actions(state_id, closure);
    }

    if (this.unused_conflicts.size > 0) {
      const names = [...this.unused_conflicts].map((c) => c.split(',').map(Number)
        .map((s) => `\`${this.symbol_name(s)}\``).join(', '));
      process.stderr.write(`Warning: unnecessary conflicts\n${names.map((n) => `  ${n}\n`).join('')}`);
    }
    return this;
  }

  kernel_key(kernel) {
    let key = '';
    for (const e of kernel) key += `${e.item.id}:${this.la_key(e.lookaheads)} `;
    return key;
  }

  add_parse_state(creator, symbol, aux, kernel) {
    const key = this.kernel_key(kernel);
    const existing = this.state_ids_by_item_set.get(key);
    if (existing !== undefined) return existing;
    const core_key = kernel.map((e) => e.item.id).join(',');
    let core_id = this.core_ids_by_core.get(core_key);
    if (core_id === undefined) {
      core_id = this.core_ids_by_core.size;
      this.core_ids_by_core.set(core_key, core_id);
    }
    const id = this.states.length;
    this.states.push({
      id,
      core_id,
      terminal_entries: new Map(),
      nonterminal_entries: new Map(),
      lex_state_id: 0,
      external_lex_state_id: 0,
    });
    this.state_info.push({ kernel, creator, symbol, aux });
    this.state_ids_by_item_set.set(key, id);
    this.queue.push(id);
    return id;
  }

  preceding_symbols(state_id) {
    const out = [];
    let s = state_id;
    while (s !== null && this.state_info[s].creator !== null) {
      out.push(this.state_info[s].symbol);
      s = this.state_info[s].creator;
    }
    return out.reverse();
  }

  add_actions(state_id, closure) {
    const state = this.states[state_id];
    const layout = this.layout;
    const terminal_successors = new Map();
    const non_terminal_successors = new Map();
    const conflicts = layout.create();
    const reduction_infos = new Map();
    let aux = this.state_info[state_id].aux;

    const add_successor = (map, symbol, item, lookaheads) => {
      let set = map.get(symbol);
      if (!set) {
        set = new Map();
        map.set(symbol, set);
      }
      const e = set.get(item.rank);
      if (e) r.token_set_insert_all(e.lookaheads, lookaheads);
      else set.set(item.rank, { item, lookaheads: lookaheads.slice() });
    };

    for (const { item, lookaheads } of closure) {
      const step = item.next_step;
      if (step) {
        const next = step.symbol;
        if (r.is_non_terminal(next)) {
          const vi = r.sym_index(next);
          const variable = this.syntax.variables[vi];
          if (variable.kind === r.AUXILIARY) {
            aux = { symbol: next, parents: this.auxiliary_parents(closure, next), prev: aux };
          }
          const hidden = variable.kind === r.HIDDEN || variable.kind === r.AUXILIARY;
          const flag = item.flag || (hidden && this.variable_info[vi].fields.size > 0);
          add_successor(non_terminal_successors, next, this.items.successor(item, flag), lookaheads);
        } else {
          add_successor(terminal_successors, next, this.items.successor(item, item.flag), lookaheads);
        }
      } else {
        const symbol = r.non_terminal(item.variable_index);
        const action = item.is_augmented
          ? { type: ACCEPT }
          : {
            type: REDUCE,
            symbol,
            child_count: item.step_index,
            dynamic_precedence: item.production.dynamic_precedence,
            production_id: this.get_production_id(item),
          };
        const precedence = this.items.precedence(item);
        const associativity = this.items.associativity(item);
        for (const lookahead of layout.symbols(lookaheads)) {
          let entry = state.terminal_entries.get(lookahead);
          if (!entry) {
            entry = new_entry();
            state.terminal_entries.set(lookahead, entry);
          }
          let info = reduction_infos.get(lookahead);
          if (!info) {
            info = new_reduction_info();
            reduction_infos.set(lookahead, info);
          }
          if (entry.actions.length === 0) {
            entry.actions.push(action);
          } else {
            const c = this.compare_precedence(precedence, [symbol], info.precedence, info.symbols);
            if (c > 0) {
              entry.actions = [action];
              layout.remove(conflicts, lookahead);
              Object.assign(info, new_reduction_info());
            } else if (c === 0) {
              entry.actions.push(action);
              layout.insert(conflicts, lookahead);
            } else {
              continue;
            }
          }
          info.precedence = precedence;
          if (!info.symbols.includes(symbol)) {
            info.symbols.push(symbol);
            info.symbols.sort((a, b) => a - b);
          }
          if (associativity === 'left') info.has_left = true;
          else if (associativity === 'right') info.has_right = true;
          else info.has_non = true;
        }
      }
    }

    const sorted_kernel = (set) => [...set.values()].sort((a, b) => a.item.rank - b.item.rank);
    for (const symbol of [...terminal_successors.keys()].sort((a, b) => a - b)) {
      const next_id = this.add_parse_state(state_id, symbol, aux, sorted_kernel(terminal_successors.get(symbol)));
      let entry = state.terminal_entries.get(symbol);
      if (entry && entry.actions.length > 0) layout.insert(conflicts, symbol);
      if (!entry) {
        entry = new_entry();
        state.terminal_entries.set(symbol, entry);
      }
      entry.actions.push({ type: SHIFT, state: next_id, is_repetition: false });
    }
    for (const symbol of [...non_terminal_successors.keys()].sort((a, b) => a - b)) {
      const next_id = this.add_parse_state(state_id, symbol, aux,
        sorted_kernel(non_terminal_successors.get(symbol)));
      state.nonterminal_entries.set(symbol, { type: 'goto', state: next_id });
    }

    for (const symbol of layout.symbols(conflicts)) {
      this.handle_conflict(closure, state_id, aux, symbol, reduction_infos.get(symbol));
    }

    const is_end_of_extra = state.terminal_entries.has(r.SYM_END_OF_NON_TERMINAL_EXTRA);
    if (is_end_of_extra) {
      if (state.terminal_entries.size > 1) {
        const parents = [];
        for (const { item } of closure) {
          if (!item.is_augmented && item.step_index > 0 && !parents.includes(item.variable_index)) {
            parents.push(item.variable_index);
          }
        }
        throw new GrammarError(`Extra rules must have unambiguous endings. Conflicting rules: ${
          parents.map((i) => this.syntax.variables[i].name).join(', ')}`);
      }
    } else {
      for (const [terminal, extra_state] of this.non_terminal_extra_states) {
        if (!state.terminal_entries.has(terminal)) {
          state.terminal_entries.set(terminal, {
            actions: [{ type: SHIFT, state: extra_state, is_repetition: false }],
            reusable: true,
          });
        }
      }
      for (const extra of this.syntax.extra_symbols) {
        if (r.is_non_terminal(extra)) {
          state.nonterminal_entries.set(extra, { type: 'shift_extra' });
        } else if (!state.terminal_entries.has(extra)) {
          state.terminal_entries.set(extra, { actions: [{ type: SHIFT_EXTRA }], reusable: true });
        }
      }
    }
  }

  auxiliary_parents(closure, symbol) {
    const parents = [];
    for (const { item } of closure) {
      if (item.next_step && item.next_step.symbol === symbol && !item.is_augmented &&
          this.syntax.variables[item.variable_index].kind !== r.AUXILIARY) {
        parents.push(r.non_terminal(item.variable_index));
      }
    }
    return parents;
  }

  handle_conflict(closure, state_id, aux, lookahead, reduction_info) {
    const entry = this.states[state_id].terminal_entries.get(lookahead);
    let considered_associativity = false;
    const shift_precedence = [];
    const conflicting_items = [];
    const add_item = (item) => {
      if (!conflicting_items.includes(item)) conflicting_items.push(item);
    };
    for (const { item, lookaheads } of closure) {
      const step = item.next_step;
      if (step) {
        if (item.step_index > 0 && this.layout.contains(this.builder.first_set(step.symbol), lookahead)) {
          if (!item.is_augmented) add_item(item);
          const p = { precedence: this.items.precedence(item), symbol: r.non_terminal(item.variable_index) };
          if (!shift_precedence.some((x) => r.prec_equal(x.precedence, p.precedence) && x.symbol === p.symbol)) {
            shift_precedence.push(p);
          }
        }
      } else if (this.layout.contains(lookaheads, lookahead) && !item.is_augmented) {
        add_item(item);
      }
    }

    const last = entry.actions[entry.actions.length - 1];
    let items = conflicting_items;
    if (last.type === SHIFT) {
      const first_var = items.length ? items[0].variable_index : null;
      if (first_var !== null && this.syntax.variables[first_var].kind === r.AUXILIARY &&
          items.every((i) => i.variable_index === first_var)) {
        last.is_repetition = true;
        return;
      }
      let shift_is_less = false;
      let shift_is_more = false;
      for (const p of shift_precedence) {
        const c = this.compare_precedence(p.precedence, [p.symbol], reduction_info.precedence, reduction_info.symbols);
        if (c > 0) shift_is_more = true;
        else if (c < 0) shift_is_less = true;
      }
      if (shift_is_more && !shift_is_less) {
        entry.actions = [last];
      } else if (shift_is_less && !shift_is_more) {
        entry.actions.pop();
        items = items.filter((i) => i.next_step === null);
      } else if (!shift_is_less && !shift_is_more) {
        considered_associativity = true;
        if (reduction_info.has_left && !reduction_info.has_non && !reduction_info.has_right) {
          entry.actions.pop();
          items = items.filter((i) => i.next_step === null);
        } else if (!reduction_info.has_left && !reduction_info.has_non && reduction_info.has_right) {
          entry.actions = [last];
        }
      }
    }
    if (entry.actions.length === 1) return;

    const actual = [];
    for (const item of items) {
      const symbol = r.non_terminal(item.variable_index);
      if (this.syntax.variables[item.variable_index].kind === r.AUXILIARY) {
        let node = aux;
        while (node && node.symbol !== symbol) node = node.prev;
        if (node) actual.push(...node.parents);
      } else {
        actual.push(symbol);
      }
    }
    const actual_conflict = [...new Set(actual)].sort((a, b) => a - b);
    const key = actual_conflict.join(',');
    if (this.expected_conflicts.has(key)) {
      this.unused_conflicts.delete(key);
      return;
    }
    throw new GrammarError(this.conflict_message(state_id, lookahead, items, actual_conflict,
      considered_associativity));
  }

  conflict_message(state_id, lookahead, items, actual_conflict, considered_associativity) {
    const preceding = this.preceding_symbols(state_id);
    const name = (s) => this.symbol_name(s);
    let msg = 'Unresolved conflict for symbol sequence:\n\n';
    for (const s of preceding) msg += `  ${name(s)}`;
    msg += `  •  ${name(lookahead)}  …\n\n`;
    msg += 'Possible interpretations:\n\n';
    const interpretations = items.map((item) => {
      let line = '';
      for (const s of preceding.slice(0, preceding.length - item.step_index)) line += `  ${name(s)}`;
      line += `  (${this.syntax.variables[item.variable_index].name}`;
      item.production.steps.forEach((step, j) => {
        if (j === item.step_index) line += '  •';
        line += `  ${name(step.symbol)}`;
      });
      line += ')';
      if (item.next_step === null) line += `  •  ${name(lookahead)}  …`;
      const precedence = this.items.precedence(item);
      const associativity = this.items.associativity(item);
      let suffix = null;
      if (associativity !== null) {
        suffix = `(precedence: ${r.prec_display(precedence)}, associativity: ${
          associativity === 'left' ? 'Left' : 'Right'})`;
      } else if (!r.prec_is_none(precedence)) {
        suffix = `(precedence: ${r.prec_display(precedence)})`;
      }
      return [line, suffix];
    });
    const width = Math.max(...interpretations.map(([l]) => [...l].length));
    interpretations.sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0));
    interpretations.forEach(([line, suffix], i) => {
      msg += `  ${i + 1}:${line}`;
      if (suffix) msg += `${' '.repeat(width - [...line].length)}  ${suffix}`;
      msg += '\n';
    });
    msg += '\nPossible resolutions:\n\n';
    let count = 0;
    const shift_items = items.filter((i) => i.next_step !== null).sort((a, b) => this.items.compare(a, b));
    const reduce_items = items.filter((i) => i.next_step === null).sort((a, b) => this.items.compare(a, b));
    const rule_names = (list) => {
      const names = [];
      let last = null;
      for (const item of list) {
        if (item.variable_index === last) continue;
        last = item.variable_index;
        names.push(`\`${name(r.non_terminal(item.variable_index))}\``);
      }
      return names.join(' and');
    };
    if (actual_conflict.length > 1) {
      if (shift_items.length > 0) {
        count += 1;
        msg += `  ${count}:  Specify a higher precedence in ${rule_names(shift_items).replace(/ and`/g, ' and `')} than in the other rules.\n`;
      }
      for (const item of reduce_items) {
        count += 1;
        msg += `  ${count}:  Specify a higher precedence in \`${name(r.non_terminal(item.variable_index))}\` than in the other rules.\n`;
      }
    }
    if (considered_associativity) {
      count += 1;
      msg += `  ${count}:  Specify a left or right associativity in ${rule_names(reduce_items).replace(/ and`/g, ' and `')}\n`;
    }
    count += 1;
    msg += `  ${count}:  Add a conflict for these rules: ${actual_conflict.map((s) => `\`${name(s)}\``).join(', ')}\n`;
    return msg;
  }

  compare_precedence(left, left_symbols, right, right_symbols) {
    if (left.kind === 1 && right.kind === 1 && (left.value !== 0 || right.value !== 0)) {
      return Math.sign(left.value - right.value);
    }
    if (left.kind === 1 && right.kind === 0 && left.value !== 0) return Math.sign(left.value);
    if (left.kind === 0 && right.kind === 1 && right.value !== 0) return Math.sign(-right.value);
    const matches = (entry, precedence, symbols) => {
      if (entry.type === 'name') return precedence.kind === 2 && precedence.value === entry.value;
      return symbols.some((s) => r.is_non_terminal(s) && r.sym_index(s) < this.syntax.variables.length &&
        this.syntax.variables[r.sym_index(s)].name === entry.value);
    };
    for (const list of this.syntax.precedence_orderings) {
      let saw_left = false;
      let saw_right = false;
      for (const entry of list) {
        const ml = matches(entry, left, left_symbols);
        const mr = matches(entry, right, right_symbols);
        if (ml) {
          saw_left = true;
          if (saw_right) return -1;
        } else if (mr) {
          saw_right = true;
          if (saw_left) return 1;
        }
      }
    }
    return 0;
  }

  get_production_id(item) {
    const alias_sequence = [];
    const field_map = new Map();
    const push_field = (name, location) => {
      if (!field_map.has(name)) field_map.set(name, []);
      field_map.get(name).push(location);
    };
    item.production.steps.forEach((step, i) => {
      alias_sequence.push(step.alias);
      if (step.field_name !== null) push_field(step.field_name, { index: i, inherited: false });
      if (r.is_non_terminal(step.symbol) &&
          !r.is_visible_kind(this.syntax.variables[r.sym_index(step.symbol)].kind)) {
        for (const name of this.variable_info[r.sym_index(step.symbol)].fields.keys()) {
          push_field(name, { index: i, inherited: true });
        }
      }
    });
    while (alias_sequence.length && alias_sequence[alias_sequence.length - 1] === null) alias_sequence.pop();
    if (item.production.steps.length > this.max_aliased_production_length) {
      this.max_aliased_production_length = item.production.steps.length;
    }
    const names = [...field_map.keys()].sort(r.compare_strings);
    const info = { alias_sequence, field_map: names.map((n) => [n, field_map.get(n)]) };
    return this.production_info_id(info);
  }

  production_info_id(info) {
    const key = production_info_key(info);
    let id = this.production_info_ids.get(key);
    if (id === undefined) {
      id = this.production_infos.length;
      this.production_infos.push(info);
      this.production_info_ids.set(key, id);
    }
    return id;
  }

  symbol_name(symbol) {
    switch (r.sym_kind(symbol)) {
      case r.END:
      case r.END_OF_NON_TERMINAL_EXTRA:
        return 'EOF';
      case r.EXTERNAL:
        return this.syntax.external_tokens[r.sym_index(symbol)].name;
      case r.NON_TERMINAL:
        return this.syntax.variables[r.sym_index(symbol)].name;
      default: {
        const v = this.lexical.variables[r.sym_index(symbol)];
        return v.kind === r.NAMED ? v.name : `'${v.name}'`;
      }
    }
  }
}

function new_reduction_info() {
  return { precedence: r.PREC_NONE, symbols: [], has_left: false, has_right: false, has_non: false };
}

// Tokens that may directly follow each terminal in some production.
function following_tokens(syntax, lexical, inlines, builder, layout) {
  const n = lexical.variables.length;
  const result = [];
  for (let i = 0; i < n; i++) result.push(layout.create());
  const all_terminals = layout.create();
  for (let i = 0; i < n; i++) layout.insert(all_terminals, r.terminal(i));
  const productions = [];
  for (const v of syntax.variables) productions.push(...v.productions);
  productions.push(...inlines.productions);
  for (const p of productions) {
    for (let i = 1; i < p.steps.length; i++) {
      const left = builder.last_set(p.steps[i - 1].symbol);
      const right = builder.first_set(p.steps[i].symbol);
      for (const t of layout.terminals(left)) {
        const target = result[r.sym_index(t)];
        for (const u of layout.terminals(right)) layout.insert(target, u);
      }
    }
  }
  for (const extra of syntax.extra_symbols) {
    if (r.is_terminal(extra)) {
      for (const set of result) layout.insert(set, extra);
      result[r.sym_index(extra)] = all_terminals.slice();
    }
  }
  return result;
}

function build_parse_table(syntax, lexical, inlines, variable_info) {
  const layout = new r.TokenSetLayout(lexical.variables.length, syntax.external_tokens.length);
  const builder = new ParseTableBuilder(syntax, lexical, inlines, variable_info, layout).build();
  const follows = following_tokens(syntax, lexical, inlines, builder.builder, layout);
  return {
    table: {
      states: builder.states,
      symbols: [],
      external_lex_states: [],
      production_infos: builder.production_infos,
      max_aliased_production_length: builder.max_aliased_production_length,
    },
    following_tokens: follows,
    layout,
    state_count_before_minimization: builder.states.length,
  };
}

module.exports = { build_parse_table, SHIFT, REDUCE, ACCEPT, RECOVER, SHIFT_EXTRA };
