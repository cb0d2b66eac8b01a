'use strict';
// Default aliases: a symbol that never appears without an alias takes its most
// frequent alias globally, so that it carries that name everywhere (also
// inside ERROR nodes).

const r = require('./rules');

// Returns a Map from symbol to its default alias, and removes the now
// redundant production-specific occurrences of those aliases.
function extract_default_aliases(syntax, lexical) {
  const statuses = new Map();
  const status_of = (symbol) => {
    let s = statuses.get(symbol);
    if (!s) {
      s = { aliases: [], appears_unaliased: false };
      statuses.set(symbol, s);
    }
    return s;
  };
  const inlined = new Set(syntax.variables_to_inline);

  for (const variable of syntax.variables) {
    for (const production of variable.productions) {
      for (const step of production.steps) {
        const status = status_of(step.symbol);
        if (inlined.has(step.symbol)) continue;
        if (step.alias !== null) {
          const entry = status.aliases.find((a) => r.alias_equal(a.alias, step.alias));
          if (entry) entry.count += 1;
          else status.aliases.push({ alias: step.alias, count: 1 });
        } else {
          status.appears_unaliased = true;
        }
      }
    }
  }
  for (const extra of syntax.extra_symbols) status_of(extra).appears_unaliased = true;

  const ordered_symbols = [];
  for (let i = 0; i < lexical.variables.length; i++) ordered_symbols.push(r.terminal(i));
  for (let i = 0; i < syntax.variables.length; i++) ordered_symbols.push(r.non_terminal(i));
  for (let i = 0; i < syntax.external_tokens.length; i++) ordered_symbols.push(r.external(i));

  const result = new Map();
  for (const symbol of ordered_symbols) {
    const status = statuses.get(symbol);
    if (!status) continue;
    if (status.appears_unaliased) {
      status.aliases = [];
    } else if (status.aliases.length > 0) {
      let best = status.aliases[0];
      for (const entry of status.aliases) if (entry.count > best.count) best = entry;
      status.aliases = [best];
      result.set(symbol, best.alias);
    }
  }

  for (const variable of syntax.variables) {
    const positions_to_clear = [];
    variable.productions.forEach((production, i) => {
      production.steps.forEach((step, j) => {
        const status = statuses.get(step.symbol);
        const default_alias = status && status.aliases.length ? status.aliases[0].alias : null;
        if (step.alias !== null && default_alias !== null && r.alias_equal(step.alias, default_alias)) {
          let other_must_use = false;
          variable.productions.forEach((other, other_i) => {
            if (other_must_use || other_i === i || other.steps.length <= j) return;
            const other_step = other.steps[j];
            if (other_step.alias !== null && r.alias_equal(other_step.alias, step.alias)) {
              const other_default = result.get(other_step.symbol) || null;
              if (other_default === null || !r.alias_equal(other_default, step.alias)) other_must_use = true;
            }
          });
          if (!other_must_use) positions_to_clear.push([i, j]);
        }
      });
    });
    for (const [i, j] of positions_to_clear) variable.productions[i].steps[j].alias = null;
  }

  return result;
}

module.exports = { extract_default_aliases };
