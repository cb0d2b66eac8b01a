'use strict';
// Inlined rules: for every production position whose symbol is inlined, the
// productions obtained by substituting the inlined rule's productions there.

const r = require('./rules');
const { GrammarError } = require('./parse_grammar');

class InlinedProductionMap {
  constructor() {
    this.productions = []; // every derived production
    this.by_production = new Map(); // production -> Map(step index -> [production])
  }

  inlined_productions(production, step_index) {
    const m = this.by_production.get(production);
    return m ? m.get(step_index) : undefined;
  }
}

function substitute(production, step_index, inlined_production) {
  const removed = production.steps[step_index];
  const inserted = inlined_production.steps.map((s) => ({ ...s }));
  if (removed.alias !== null) for (const s of inserted) s.alias = removed.alias;
  if (removed.field_name !== null) for (const s of inserted) s.field_name = removed.field_name;
  if (inserted.length > 0) {
    const last = inserted[inserted.length - 1];
    if (r.prec_is_none(last.precedence)) last.precedence = removed.precedence;
    if (last.associativity === null) last.associativity = removed.associativity;
  }
  const steps = production.steps.slice(0, step_index).map((s) => ({ ...s }))
    .concat(inserted, production.steps.slice(step_index + 1).map((s) => ({ ...s })));
  let dynamic_precedence = production.dynamic_precedence;
  if (Math.abs(inlined_production.dynamic_precedence) > Math.abs(dynamic_precedence)) {
    dynamic_precedence = inlined_production.dynamic_precedence;
  }
  return { steps, dynamic_precedence, variable_index: production.variable_index };
}

function process_inlines(syntax, lexical) {
  for (const symbol of syntax.variables_to_inline) {
    if (r.is_external(symbol)) {
      throw new GrammarError(
        `External token \`${syntax.external_tokens[r.sym_index(symbol)].name}\` cannot be inlined`);
    }
    if (r.is_terminal(symbol)) {
      throw new GrammarError(`Token \`${lexical.variables[r.sym_index(symbol)].name}\` cannot be inlined`);
    }
    if (r.is_non_terminal(symbol) && r.sym_index(symbol) === 0) {
      throw new GrammarError(
        `Rule \`${syntax.variables[0].name}\` cannot be inlined because it is the first rule`);
    }
  }
  const inlined = new Set(syntax.variables_to_inline);
  const map = new InlinedProductionMap();
  syntax.variables.forEach((v, i) => {
    for (const p of v.productions) p.variable_index = i;
  });

  const inline_at = (production, step_index) => {
    let existing = map.inlined_productions(production, step_index);
    if (existing) return existing;
    const result = [];
    const work = [production];
    while (work.length) {
      const p = work.shift();
      const step = p.steps[step_index];
      if (step && inlined.has(step.symbol)) {
        const replacements = syntax.variables[r.sym_index(step.symbol)].productions
          .map((q) => substitute(p, step_index, q));
        work.unshift(...replacements);
      } else {
        result.push(p);
      }
    }
    for (const p of result) map.productions.push(p);
    if (!map.by_production.has(production)) map.by_production.set(production, new Map());
    map.by_production.get(production).set(step_index, result);
    existing = result;
    return existing;
  };

  for (const variable of syntax.variables) {
    for (const production of variable.productions) {
      // (production, step index) pairs still to visit, in upstream order.
      let pending = [[production, 0]];
      while (pending.length) {
        const next = [];
        let i = 0;
        while (i < pending.length) {
          const [p, step_index] = pending[i];
          const step = p.steps[step_index];
          if (!step) {
            i++;
            continue;
          }
          if (inlined.has(step.symbol)) {
            const derived = inline_at(p, step_index);
            pending.splice(i, 1, ...derived.map((d) => [d, step_index]));
          } else {
            pending[i] = [p, step_index + 1];
            next.push(pending[i]);
            i++;
          }
        }
        pending = next;
      }
    }
  }
  return map;
}

module.exports = { process_inlines, InlinedProductionMap };
