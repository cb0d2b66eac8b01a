'use strict';
// Resolving symbol names to rule and external-token symbols, and checking
// the named precedences.

const r = require('./rules');
const { GrammarError } = require('./parse_grammar');

function kind_for_name(name) {
  return name.startsWith('_') ? r.HIDDEN : r.NAMED;
}

function undefined_symbol(name) {
  return new GrammarError(`Undefined symbol \`${name}\``);
}

// Every named precedence used must be declared, and no two declared lists may
// order a pair of entries differently.
function validate_precedences(grammar) {
  const entry_key = (e) => `${e.type === 'name' ? 0 : 1}:${e.value}`;
  const entry_display = (e) => (e.type === 'name' ? `'${e.value}'` : e.value);
  const pairs = new Map();
  for (const list of grammar.precedence_orderings) {
    for (let i = 0; i < list.length; i++) {
      for (let j = i + 1; j < list.length; j++) {
        let a = list[i];
        let b = list[j];
        if (entry_key(a) === entry_key(b)) continue;
        let ordering = 1;
        if (entry_key(a) > entry_key(b)) {
          ordering = -1;
          [a, b] = [b, a];
        }
        const key = `${entry_key(a)}\u0000${entry_key(b)}`;
        if (!pairs.has(key)) pairs.set(key, ordering);
        else if (pairs.get(key) !== ordering) {
          throw new GrammarError(
            `Conflicting orderings for precedences ${entry_display(a)} and ${entry_display(b)}`);
        }
      }
    }
  }
  const names = new Set();
  for (const list of grammar.precedence_orderings) {
    for (const e of list) if (e.type === 'name') names.add(e.value);
  }
  const validate = (rule_name, rule) => {
    switch (rule.type) {
      case 'repeat': validate(rule_name, rule.content); break;
      case 'seq':
      case 'choice': for (const m of rule.members) validate(rule_name, m); break;
      case 'metadata':
        if (rule.params.precedence.kind === 2 && !names.has(rule.params.precedence.value)) {
          throw new GrammarError(
            `Undeclared precedence '${rule.params.precedence.value}' in rule '${rule_name}'`);
        }
        validate(rule_name, rule.rule);
        break;
      default: break;
    }
  };
  for (const v of grammar.variables) validate(v.name, v.rule);
}

function intern_symbols(grammar) {
  if (kind_for_name(grammar.variables[0].name) === r.HIDDEN) {
    throw new GrammarError("A grammar's start rule must be visible.");
  }
  const rule_indices = new Map();
  grammar.variables.forEach((v, i) => {
    if (!rule_indices.has(v.name)) rule_indices.set(v.name, i);
  });
  const external_indices = new Map();
  grammar.external_tokens.forEach((e, i) => {
    if (e.type === 'named_symbol' && !external_indices.has(e.name)) external_indices.set(e.name, i);
  });
  const intern_name = (name) => {
    if (rule_indices.has(name)) return r.non_terminal(rule_indices.get(name));
    if (external_indices.has(name)) return r.external(external_indices.get(name));
    return null;
  };
  const intern_rule = (rule) => {
    switch (rule.type) {
      case 'choice': return r.raw_choice(rule.members.map(intern_rule));
      case 'seq': return r.seq(rule.members.map(intern_rule));
      case 'repeat': return r.repeat(intern_rule(rule.content));
      case 'metadata': return r.metadata(rule.params, intern_rule(rule.rule));
      case 'named_symbol': {
        const s = intern_name(rule.name);
        if (s === null) throw undefined_symbol(rule.name);
        return r.symbol_rule(s);
      }
      default: return rule;
    }
  };
  const intern_required = (name) => {
    const s = intern_name(name);
    if (s === null) throw undefined_symbol(name);
    return s;
  };

  const variables = grammar.variables.map((v) => ({
    name: v.name,
    kind: kind_for_name(v.name),
    rule: intern_rule(v.rule),
  }));
  const external_tokens = grammar.external_tokens.map((e) => {
    const rule = intern_rule(e);
    if (e.type === 'named_symbol') return { name: e.name, kind: kind_for_name(e.name), rule };
    return { name: '', kind: r.ANONYMOUS, rule };
  });
  const extra_symbols = grammar.extra_symbols.map(intern_rule);
  const supertype_symbols = grammar.supertype_symbols.map(intern_required);
  const expected_conflicts = grammar.expected_conflicts.map((c) => c.map(intern_required));
  const variables_to_inline = [];
  for (const name of grammar.variables_to_inline) {
    const s = intern_name(name);
    if (s !== null) variables_to_inline.push(s);
  }
  const word_token = grammar.word_token === null ? null : intern_required(grammar.word_token);

  variables.forEach((v, i) => {
    if (supertype_symbols.includes(r.non_terminal(i))) v.kind = r.HIDDEN;
  });

  return {
    variables,
    external_tokens,
    extra_symbols,
    expected_conflicts,
    precedence_orderings: grammar.precedence_orderings,
    variables_to_inline,
    supertype_symbols,
    word_token,
  };
}

module.exports = { intern_symbols, validate_precedences };
