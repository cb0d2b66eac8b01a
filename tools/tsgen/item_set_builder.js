'use strict';
// FIRST and LAST sets, and the closure of item sets. For each non-terminal
// the items its expansion adds are computed once, each with the lookaheads
// it always gets and whether the expanded item's own lookaheads reach it.

const r = require('./rules');

class ItemSetBuilder {
  constructor(syntax, lexical, inlines, items, layout) {
    this.syntax = syntax;
    this.inlines = inlines;
    this.items = items;
    this.layout = layout;
    this.first_sets = new Map();
    this.last_sets = new Map();
    for (let i = 0; i < lexical.variables.length; i++) {
      const s = r.terminal(i);
      this.first_sets.set(s, layout.of([s]));
      this.last_sets.set(s, layout.of([s]));
    }
    for (let i = 0; i < syntax.external_tokens.length; i++) {
      const s = r.external(i);
      this.first_sets.set(s, layout.of([s]));
      this.last_sets.set(s, layout.of([s]));
    }
    const edge_set = (start, pick) => {
      const set = layout.create();
      const processed = new Set();
      const stack = [start];
      while (stack.length) {
        const s = stack.pop();
        if (!r.is_non_terminal(s)) {
          layout.insert(set, s);
        } else if (!processed.has(s)) {
          processed.add(s);
          for (const p of syntax.variables[r.sym_index(s)].productions) {
            const step = pick(p.steps);
            if (step) stack.push(step.symbol);
          }
        }
      }
      return set;
    };
    for (let i = 0; i < syntax.variables.length; i++) {
      const s = r.non_terminal(i);
      this.first_sets.set(s, edge_set(s, (steps) => steps[0]));
      this.last_sets.set(s, edge_set(s, (steps) => steps[steps.length - 1]));
    }

    const inlined = new Set(syntax.variables_to_inline);
    this.additions = syntax.variables.map((_, i) => {
      const empty = layout.create();
      const stack = [[i, empty, true]];
      const info_by_nt = new Map();
      while (stack.length) {
        const [vi, lookaheads, propagates] = stack.pop();
        let info = info_by_nt.get(vi);
        if (!info) {
          info = { lookaheads: layout.create(), propagates: false };
          info_by_nt.set(vi, info);
        }
        let did_add;
        if (propagates) {
          did_add = !info.propagates;
          info.propagates = true;
        } else {
          did_add = r.token_set_insert_all(info.lookaheads, lookaheads);
        }
        if (!did_add) continue;
        for (const p of syntax.variables[vi].productions) {
          if (p.steps.length === 0) continue;
          const first = p.steps[0].symbol;
          if (!r.is_non_terminal(first)) continue;
          if (p.steps.length === 1) stack.push([r.sym_index(first), lookaheads, propagates]);
          else stack.push([r.sym_index(first), this.first_sets.get(p.steps[1].symbol), false]);
        }
      }
      const result = [];
      const seen = new Set();
      for (const [vi, info] of info_by_nt) {
        if (inlined.has(r.non_terminal(vi))) continue;
        const la_key = r.token_set_key(info.lookaheads);
        const push = (item) => {
          const key = `${item.id}|${la_key}|${info.propagates}`;
          if (seen.has(key)) return;
          seen.add(key);
          result.push({ item, lookaheads: info.lookaheads, propagates: info.propagates });
        };
        for (const p of syntax.variables[vi].productions) {
          const derived = inlines.inlined_productions(p, 0);
          if (derived) for (const d of derived) push(items.item(vi, d, 0, false));
          else push(items.item(vi, p, 0, false));
        }
      }
      return result;
    });
  }

  first_set(symbol) {
    return this.first_sets.get(symbol);
  }

  last_set(symbol) {
    return this.last_sets.get(symbol);
  }

  // The closure of a kernel (array of {item, lookaheads}), as an array of
  // {item, lookaheads} sorted by item order. Items that are equal in that
  // order are merged, keeping the first one inserted.
  transitive_closure(kernel) {
    const by_rank = new Map();
    const insert = (item, lookaheads) => {
      let entry = by_rank.get(item.rank);
      if (!entry) {
        entry = { item, lookaheads: lookaheads.slice() };
        by_rank.set(item.rank, entry);
      } else {
        r.token_set_insert_all(entry.lookaheads, lookaheads);
      }
      return entry;
    };
    const add_item = (item, lookaheads) => {
      const step = item.next_step;
      if (step && r.is_non_terminal(step.symbol)) {
        const next = item.production.steps[item.step_index + 1];
        const following = next ? this.first_sets.get(next.symbol) : lookaheads;
        for (const addition of this.additions[r.sym_index(step.symbol)]) {
          const entry = insert(addition.item, addition.lookaheads);
          if (addition.propagates) r.token_set_insert_all(entry.lookaheads, following);
        }
      }
      insert(item, lookaheads);
    };
    for (const { item, lookaheads } of kernel) {
      const derived = this.inlines.inlined_productions(item.production, item.step_index);
      if (derived) {
        for (const p of derived) {
          add_item(this.items.item(item.variable_index, p, item.step_index, item.flag), lookaheads);
        }
      } else {
        add_item(item, lookaheads);
      }
    }
    return [...by_rank.values()].sort((a, b) => a.item.rank - b.item.rank);
  }
}

module.exports = { ItemSetBuilder };
