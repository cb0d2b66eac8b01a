'use strict';
// Splitting the grammar into a syntax grammar and a lexical grammar: strings,
// patterns and token(...) rules become terminals.

const r = require('./rules');
const { GrammarError } = require('./parse_grammar');

class TokenExtractor {
  constructor() {
    this.current_variable_name = '';
    this.current_variable_token_count = 0;
    this.extracted_variables = [];
    this.extracted_usage_counts = [];
    this.index_by_key = new Map();
  }

  extract_in_variable(variable) {
    this.current_variable_name = variable.name;
    this.current_variable_token_count = 0;
    variable.rule = this.extract_in_rule(variable.rule);
  }

  extract_in_rule(rule) {
    switch (rule.type) {
      case 'string':
        return r.symbol_rule(this.extract_token(rule, rule.value));
      case 'pattern':
        return r.symbol_rule(this.extract_token(rule, null));
      case 'metadata': {
        if (rule.params.is_token) {
          const params = { ...rule.params, is_token: false };
          const string_value = rule.rule.type === 'string' ? rule.rule.value : null;
          const to_extract = r.params_are_default(params) ? rule.rule : rule;
          return r.symbol_rule(this.extract_token(to_extract, string_value));
        }
        return r.metadata(rule.params, this.extract_in_rule(rule.rule));
      }
      case 'repeat':
        return r.repeat(this.extract_in_rule(rule.content));
      case 'seq':
        return r.seq(rule.members.map((m) => this.extract_in_rule(m)));
      case 'choice':
        return r.raw_choice(rule.members.map((m) => this.extract_in_rule(m)));
      default:
        return rule;
    }
  }

  extract_token(rule, string_value) {
    const key = r.rule_key(rule);
    const existing = this.index_by_key.get(key);
    if (existing !== undefined) {
      this.extracted_usage_counts[existing] += 1;
      return r.terminal(existing);
    }
    const index = this.extracted_variables.length;
    let variable;
    if (string_value !== null) {
      variable = { name: string_value, kind: r.ANONYMOUS, rule };
    } else {
      this.current_variable_token_count += 1;
      variable = {
        name: `${this.current_variable_name}_token${this.current_variable_token_count}`,
        kind: r.AUXILIARY,
        rule,
      };
    }
    this.extracted_variables.push(variable);
    this.extracted_usage_counts.push(1);
    this.index_by_key.set(key, index);
    return r.terminal(index);
  }
}

class SymbolReplacer {
  constructor(replacements, removed_sorted) {
    this.replacements = replacements; // non-terminal index -> terminal index
    this.removed_sorted = removed_sorted;
  }

  replace_symbol(symbol) {
    if (!r.is_non_terminal(symbol)) return symbol;
    const index = r.sym_index(symbol);
    if (this.replacements.has(index)) return r.terminal(this.replacements.get(index));
    let adjusted = index;
    for (const removed of this.removed_sorted) {
      if (removed < index) adjusted -= 1;
      else break;
    }
    return r.non_terminal(adjusted);
  }

  replace_in_rule(rule) {
    switch (rule.type) {
      case 'symbol': return r.symbol_rule(this.replace_symbol(rule.symbol));
      case 'choice': return r.raw_choice(rule.members.map((m) => this.replace_in_rule(m)));
      case 'seq': return r.seq(rule.members.map((m) => this.replace_in_rule(m)));
      case 'repeat': return r.repeat(this.replace_in_rule(rule.content));
      case 'metadata': return r.metadata(rule.params, this.replace_in_rule(rule.rule));
      default: return rule;
    }
  }
}

function extract_tokens(grammar) {
  const extractor = new TokenExtractor();
  for (const v of grammar.variables) extractor.extract_in_variable(v);
  for (const e of grammar.external_tokens) extractor.extract_in_variable(e);

  const lexical_variables = extractor.extracted_variables.map((v) => ({ ...v }));

  // A rule whose whole body became a token used nowhere else gives its name
  // to that token and leaves the syntax grammar.
  const variables = [];
  const replacements = new Map();
  grammar.variables.forEach((variable, i) => {
    if (variable.rule.type === 'symbol' && r.is_terminal(variable.rule.symbol)) {
      const index = r.sym_index(variable.rule.symbol);
      if (i > 0 && extractor.extracted_usage_counts[index] === 1) {
        lexical_variables[index].kind = variable.kind;
        lexical_variables[index].name = variable.name;
        replacements.set(i, index);
        return;
      }
    }
    variables.push(variable);
  });
  const replacer = new SymbolReplacer(replacements, [...replacements.keys()].sort((a, b) => a - b));
  for (const v of variables) v.rule = replacer.replace_in_rule(v.rule);

  const expected_conflicts = grammar.expected_conflicts.map((conflict) => {
    const result = [...new Set(conflict.map((s) => replacer.replace_symbol(s)))];
    return result.sort((a, b) => a - b);
  });
  const supertype_symbols = grammar.supertype_symbols.map((s) => replacer.replace_symbol(s));
  const variables_to_inline = grammar.variables_to_inline.map((s) => replacer.replace_symbol(s));

  const separators = [];
  const extra_symbols = [];
  for (const rule of grammar.extra_symbols) {
    if (rule.type === 'symbol') {
      extra_symbols.push(replacer.replace_symbol(rule.symbol));
    } else {
      const key = r.rule_key(rule);
      const index = lexical_variables.findIndex((v) => r.rule_key(v.rule) === key);
      if (index >= 0) extra_symbols.push(r.terminal(index));
      else separators.push(rule);
    }
  }

  const external_tokens = [];
  for (const ext of grammar.external_tokens) {
    const rule = replacer.replace_in_rule(ext.rule);
    if (rule.type !== 'symbol') {
      throw new GrammarError('Non-symbol rules cannot be used as external tokens');
    }
    const symbol = rule.symbol;
    if (r.is_non_terminal(symbol)) {
      throw new GrammarError(
        `Rule '${variables[r.sym_index(symbol)].name}' cannot be used as both an external token and a non-terminal rule`);
    }
    if (r.is_external(symbol)) {
      external_tokens.push({ name: ext.name, kind: ext.kind, corresponding_internal_token: null });
    } else {
      external_tokens.push({
        name: lexical_variables[r.sym_index(symbol)].name,
        kind: ext.kind,
        corresponding_internal_token: symbol,
      });
    }
  }

  let word_token = null;
  if (grammar.word_token !== null) {
    const token = replacer.replace_symbol(grammar.word_token);
    if (r.is_non_terminal(token)) {
      throw new GrammarError(
        `Non-terminal symbol '${variables[r.sym_index(token)].name}' cannot be used as the word token`);
    }
    word_token = token;
  }

  return {
    syntax: {
      variables,
      expected_conflicts,
      extra_symbols,
      variables_to_inline,
      supertype_symbols,
      external_tokens,
      word_token,
      precedence_orderings: grammar.precedence_orderings,
    },
    lexical: { variables: lexical_variables, separators },
  };
}

module.exports = { extract_tokens };
