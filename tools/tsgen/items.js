'use strict';
// Parse items (a production with a position) with the identity and order the
// table construction relies on, and the closure of item sets.
//
// Two items are the same when they agree on rule, position, dynamic
// precedence, production length, the precedence and associativity of the
// step just consumed, the aliases and fields of the consumed steps and all
// remaining steps; the symbols of consumed steps only count when the item has
// consumed a hidden child with fields. This lets productions with a common
// suffix share parse states.

const r = require('./rules');

const AUGMENTED = 0xffffffff;

function compare_steps_full(a, b) {
  return (a.symbol - b.symbol) ||
    r.compare_prec(a.precedence, b.precedence) ||
    r.compare_assoc(a.associativity, b.associativity) ||
    r.compare_alias(a.alias, b.alias) ||
    r.compare_opt_strings(a.field_name, b.field_name);
}

function compare_steps_consumed(a, b) {
  return r.compare_alias(a.alias, b.alias) || r.compare_opt_strings(a.field_name, b.field_name);
}

class ItemTable {
  constructor(syntax, inlines, variable_info) {
    this.syntax = syntax;
    this.inlines = inlines;
    this.variable_info = variable_info;
    this.items = []; // by id
    this.eq_ids = new Map();
    this.step_full_ids = new Map();
    this.step_consumed_ids = new Map();
    this.start_production = {
      steps: [{
        symbol: r.non_terminal(0),
        precedence: r.PREC_NONE,
        associativity: null,
        alias: null,
        field_name: null,
      }],
      dynamic_precedence: 0,
    };
    this.productions = [];
    this.register_production(this.start_production, AUGMENTED);
    syntax.variables.forEach((v) => {
      for (const p of v.productions) this.register_production(p);
    });
    for (const p of inlines.productions) this.register_production(p);
    this.rank_items();
  }

  step_id(map, key) {
    let id = map.get(key);
    if (id === undefined) {
      id = map.size;
      map.set(key, id);
    }
    return id;
  }

  register_production(p) {
    if (p._items) return;
    Object.defineProperty(p, '_items', { value: [], enumerable: false, writable: true });
    p._full = p.steps.map((s) => this.step_id(this.step_full_ids,
      `${s.symbol}|${r.prec_key(s.precedence)}|${s.associativity}|${r.alias_key(s.alias)}|${s.field_name}`));
    p._consumed = p.steps.map((s) => this.step_id(this.step_consumed_ids,
      `${r.alias_key(s.alias)}|${s.field_name}`));
    this.productions.push(p);
  }

  // The item for (rule, production, position, flag), created on first use.
  item(variable_index, production, step_index, flag) {
    const slot = variable_index === AUGMENTED ? 0 : variable_index + 1;
    let per_var = production._items[slot];
    if (!per_var) {
      per_var = [];
      production._items[slot] = per_var;
    }
    const k = step_index * 2 + (flag ? 1 : 0);
    let item = per_var[k];
    if (item) return item;
    const prev = step_index > 0 ? production.steps[step_index - 1] : null;
    let key = `${variable_index}|${step_index}|${production.dynamic_precedence}|${production.steps.length}|` +
      `${prev ? r.prec_key(prev.precedence) : 'n'}|${prev ? prev.associativity : null}|${flag ? 1 : 0}|`;
    for (let i = 0; i < step_index; i++) {
      key += flag ? `${production._consumed[i]}/${production.steps[i].symbol},` : `${production._consumed[i]},`;
    }
    key += '|';
    for (let i = step_index; i < production.steps.length; i++) key += `${production._full[i]},`;
    let canonical = this.eq_ids.get(key);
    item = {
      variable_index,
      production,
      step_index,
      flag,
      id: 0,
      rank: 0,
      is_augmented: variable_index === AUGMENTED,
      next_step: production.steps[step_index] || null,
      prev_step: prev,
      successor_without_flag: null,
      successor_with_flag: null,
    };
    if (canonical === undefined) {
      if (this.ranked) throw new Error('parse item created after ranking');
      item.id = this.items.length;
      this.items.push(item);
      this.eq_ids.set(key, item.id);
    } else {
      const c = this.items[canonical];
      item.id = c.id;
      item.rank = c.rank;
    }
    per_var[k] = item;
    return item;
  }

  precedence(item) {
    return item.prev_step ? item.prev_step.precedence : r.PREC_NONE;
  }

  associativity(item) {
    return item.prev_step ? item.prev_step.associativity : null;
  }

  compare(a, b) {
    if (a.step_index !== b.step_index) return a.step_index - b.step_index;
    if (a.variable_index !== b.variable_index) return a.variable_index < b.variable_index ? -1 : 1;
    const pa = a.production;
    const pb = b.production;
    if (pa.dynamic_precedence !== pb.dynamic_precedence) return pa.dynamic_precedence - pb.dynamic_precedence;
    if (pa.steps.length !== pb.steps.length) return pa.steps.length - pb.steps.length;
    const c = r.compare_prec(this.precedence(a), this.precedence(b)) ||
      r.compare_assoc(this.associativity(a), this.associativity(b));
    if (c) return c;
    for (let i = 0; i < pa.steps.length; i++) {
      const d = i < a.step_index
        ? (pa._consumed[i] === pb._consumed[i] ? 0 : compare_steps_consumed(pa.steps[i], pb.steps[i]))
        : (pa._full[i] === pb._full[i] ? 0 : compare_steps_full(pa.steps[i], pb.steps[i]));
      if (d) return d;
    }
    return 0;
  }

  // Creates every item up front and numbers them in sort order, so that item
  // sets can be sorted by an integer rank (equal ranks: equal in that order).
  rank_items() {
    for (const p of this.productions) {
      const v = p === this.start_production ? AUGMENTED : p.variable_index;
      for (let i = 0; i <= p.steps.length; i++) {
        this.item(v, p, i, false);
        this.item(v, p, i, true);
      }
    }
    const sorted = this.items.slice().sort((a, b) => this.compare(a, b));
    let rank = 0;
    for (let i = 0; i < sorted.length; i++) {
      if (i > 0 && this.compare(sorted[i - 1], sorted[i]) !== 0) rank += 1;
      sorted[i].rank = rank;
    }
    this.rank_count = rank + 1;
    for (const p of this.productions) {
      for (const per_var of p._items) {
        if (!per_var) continue;
        for (const it of per_var) if (it) it.rank = this.items[it.id].rank;
      }
    }
    this.ranked = true;
  }

  successor(item, flag) {
    const k = flag ? 'successor_with_flag' : 'successor_without_flag';
    let next = item[k];
    if (!next) {
      next = this.item(item.variable_index, item.production, item.step_index + 1, flag);
      item[k] = next;
    }
    return next;
  }
}

module.exports = { ItemTable, AUGMENTED };
