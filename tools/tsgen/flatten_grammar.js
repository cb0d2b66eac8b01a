'use strict';
// Flattening each rule into a list of productions: sequences of steps that
// carry a symbol and the precedence, associativity, alias and field name in
// effect at that step.

const r = require('./rules');
const { GrammarError } = require('./parse_grammar');

function step_key(s) {
  return `${s.symbol}|${r.prec_key(s.precedence)}|${s.associativity || ''}|${r.alias_key(s.alias)}|${
    s.field_name === null ? '-' : `:${s.field_name}`}`;
}

function production_key(p) {
  return `${p.dynamic_precedence};${p.steps.map(step_key).join(';')}`;
}

// Expands choices: every alternative becomes a rule without choices.
function extract_choices(rule) {
  switch (rule.type) {
    case 'seq': {
      let result = [r.blank()];
      for (const element of rule.members) {
        const extraction = extract_choices(element);
        const next = [];
        for (const entry of result) {
          for (const e of extraction) next.push(r.seq([entry, e]));
        }
        result = next;
      }
      return result;
    }
    case 'choice': {
      const result = [];
      for (const m of rule.members) result.push(...extract_choices(m));
      return result;
    }
    case 'metadata':
      return extract_choices(rule.rule).map((x) => r.metadata(rule.params, x));
    default:
      return [rule];
  }
}

function flatten_rule(rule) {
  const production = { steps: [], dynamic_precedence: 0 };
  const precedence_stack = [];
  const associativity_stack = [];
  const alias_stack = [];
  const field_name_stack = [];
  const top = (stack, none) => (stack.length ? stack[stack.length - 1] : none);

  const apply = (rule, at_end) => {
    switch (rule.type) {
      case 'seq': {
        let result = false;
        const last = rule.members.length - 1;
        rule.members.forEach((m, i) => {
          if (apply(m, i === last && at_end)) result = true;
        });
        return result;
      }
      case 'metadata': {
        const p = rule.params;
        const has_precedence = !r.prec_is_none(p.precedence);
        if (has_precedence) precedence_stack.push(p.precedence);
        const has_associativity = p.associativity !== null;
        if (has_associativity) associativity_stack.push(p.associativity);
        if (p.alias !== null) alias_stack.push(p.alias);
        if (p.field_name !== null) field_name_stack.push(p.field_name);
        if (Math.abs(p.dynamic_precedence) > Math.abs(production.dynamic_precedence)) {
          production.dynamic_precedence = p.dynamic_precedence;
        }
        const did_push = apply(rule.rule, at_end);
        if (has_precedence) {
          precedence_stack.pop();
          if (did_push && !at_end) {
            production.steps[production.steps.length - 1].precedence = top(precedence_stack, r.PREC_NONE);
          }
        }
        if (has_associativity) {
          associativity_stack.pop();
          if (did_push && !at_end) {
            production.steps[production.steps.length - 1].associativity = top(associativity_stack, null);
          }
        }
        if (p.alias !== null) alias_stack.pop();
        if (p.field_name !== null) field_name_stack.pop();
        return did_push;
      }
      case 'symbol':
        production.steps.push({
          symbol: rule.symbol,
          precedence: top(precedence_stack, r.PREC_NONE),
          associativity: top(associativity_stack, null),
          alias: top(alias_stack, null),
          field_name: top(field_name_stack, null),
        });
        return true;
      default:
        return false;
    }
  };
  apply(rule, true);
  return production;
}

function flatten_grammar(grammar) {
  const variables = grammar.variables.map((variable) => {
    const productions = [];
    const seen = new Set();
    for (const alternative of extract_choices(variable.rule)) {
      const production = flatten_rule(alternative);
      const key = production_key(production);
      if (!seen.has(key)) {
        seen.add(key);
        productions.push(production);
      }
    }
    return { name: variable.name, kind: variable.kind, productions };
  });

  const used = new Set();
  for (const v of variables) {
    for (const p of v.productions) for (const s of p.steps) used.add(s.symbol);
  }
  variables.forEach((variable, i) => {
    for (const p of variable.productions) {
      if (p.steps.length === 0 && used.has(r.non_terminal(i))) {
        throw new GrammarError(
          `The rule \`${variable.name}\` matches the empty string.\n\n` +
          'Tree-sitter does not support syntactic rules that match the empty string\n' +
          "unless they are used only as the grammar's start rule.\n");
      }
    }
  });

  return { ...grammar, variables };
}

module.exports = { flatten_grammar, step_key, production_key };
