'use strict';
// Reading the grammar JSON into the generator's rule representation.

const r = require('./rules');

class GrammarError extends Error {}

function parse_precedence_value(value, context) {
  if (typeof value === 'number' && Number.isInteger(value)) return r.prec_int(value);
  if (typeof value === 'string') return r.prec_name(value);
  throw new GrammarError(`Invalid precedence value ${JSON.stringify(value)} in ${context}`);
}

function pattern_flags(flags, warn) {
  let result = '';
  for (const c of flags || '') {
    if (c === 'i') result += c;
    else if (c !== 'u') warn(`Warning: unsupported flag ${c}`);
  }
  return result;
}

function parse_rule(json, warn) {
  if (json === null || typeof json !== 'object' || typeof json.type !== 'string') {
    throw new GrammarError(`Invalid rule ${JSON.stringify(json)}`);
  }
  const child = () => parse_rule(json.content, warn);
  switch (json.type) {
    case 'ALIAS': {
      const alias = { value: json.value, is_named: Boolean(json.named) };
      return r.add_metadata(child(), (p) => { p.alias = alias; });
    }
    case 'BLANK':
      return r.blank();
    case 'STRING':
      return r.string_rule(json.value);
    case 'PATTERN':
      return r.pattern_rule(json.value, pattern_flags(json.flags, warn));
    case 'SYMBOL':
      return r.named_symbol(json.name);
    case 'CHOICE':
      return r.choice(json.members.map((m) => parse_rule(m, warn)));
    case 'FIELD':
      return r.add_metadata(child(), (p) => { p.field_name = json.name; });
    case 'SEQ':
      return r.seq(json.members.map((m) => parse_rule(m, warn)));
    case 'REPEAT1':
      return r.repeat(child());
    case 'REPEAT':
      return r.choice([r.repeat(child()), r.blank()]);
    case 'PREC': {
      const precedence = parse_precedence_value(json.value, 'prec');
      return r.add_metadata(child(), (p) => { p.precedence = precedence; });
    }
    case 'PREC_LEFT':
    case 'PREC_RIGHT': {
      const precedence = parse_precedence_value(json.value, 'prec');
      const assoc = json.type === 'PREC_LEFT' ? 'left' : 'right';
      return r.add_metadata(child(), (p) => {
        p.associativity = assoc;
        p.precedence = precedence;
      });
    }
    case 'PREC_DYNAMIC': {
      if (!Number.isInteger(json.value)) throw new GrammarError('prec.dynamic requires an integer value');
      return r.add_metadata(child(), (p) => { p.dynamic_precedence = json.value; });
    }
    case 'TOKEN':
      return r.add_metadata(child(), (p) => { p.is_token = true; });
    case 'IMMEDIATE_TOKEN':
      return r.add_metadata(child(), (p) => {
        p.is_token = true;
        p.is_main_token = true;
      });
    default:
      throw new GrammarError(`Unknown rule type ${json.type}`);
  }
}

function parse_grammar(json, warn = (m) => process.stderr.write(`${m}\n`)) {
  if (typeof json.name !== 'string') throw new GrammarError("Grammar's 'name' property must be a string.");
  const variables = [];
  for (const [name, rule] of Object.entries(json.rules || {})) {
    variables.push({ name, kind: r.NAMED, rule: parse_rule(rule, warn) });
  }
  if (variables.length === 0) throw new GrammarError('Grammar must have at least one rule.');
  const precedence_orderings = (json.precedences || []).map((list) => list.map((entry) => {
    if (entry.type === 'STRING') return { type: 'name', value: entry.value };
    if (entry.type === 'SYMBOL') return { type: 'symbol', value: entry.name };
    throw new GrammarError('Invalid rule in precedences array. Only strings and symbols are allowed');
  }));
  return {
    name: json.name,
    variables,
    extra_symbols: (json.extras || []).map((e) => parse_rule(e, warn)),
    expected_conflicts: json.conflicts || [],
    precedence_orderings,
    external_tokens: (json.externals || []).map((e) => parse_rule(e, warn)),
    variables_to_inline: json.inline || [],
    supertype_symbols: json.supertypes || [],
    word_token: typeof json.word === 'string' ? json.word : null,
  };
}

module.exports = { parse_grammar, GrammarError };
