'use strict';
// Replacing one-or-more repetitions by auxiliary binary rules
// `R -> R R | x`, which the runtime later rebalances.

const r = require('./rules');

function wrap_in_binary_tree(symbol, rule) {
  return r.choice([r.seq([r.symbol_rule(symbol), r.symbol_rule(symbol)]), rule]);
}

function expand_repeats(grammar) {
  const preceding_symbol_count = grammar.variables.length;
  const auxiliary_variables = [];
  const existing_repeats = new Map();
  let variable_name = '';
  let repeat_count = 0;

  const expand_rule = (rule) => {
    switch (rule.type) {
      case 'choice': return r.raw_choice(rule.members.map(expand_rule));
      case 'seq': return r.seq(rule.members.map(expand_rule));
      case 'metadata': return r.metadata(rule.params, expand_rule(rule.rule));
      case 'repeat': {
        const inner = expand_rule(rule.content);
        const key = r.rule_key(inner);
        if (existing_repeats.has(key)) return r.symbol_rule(existing_repeats.get(key));
        repeat_count += 1;
        const symbol = r.non_terminal(preceding_symbol_count + auxiliary_variables.length);
        existing_repeats.set(key, symbol);
        auxiliary_variables.push({
          name: `${variable_name}_repeat${repeat_count}`,
          kind: r.AUXILIARY,
          rule: wrap_in_binary_tree(symbol, inner),
        });
        return r.symbol_rule(symbol);
      }
      default: return rule;
    }
  };

  grammar.variables.forEach((variable, i) => {
    variable_name = variable.name;
    repeat_count = 0;
    if (variable.kind === r.HIDDEN && variable.rule.type === 'repeat') {
      // A hidden rule that is one repetition becomes the binary rule itself.
      const inner = expand_rule(variable.rule.content);
      variable.rule = wrap_in_binary_tree(r.non_terminal(i), inner);
      variable.kind = r.AUXILIARY;
      grammar.variables_to_inline = grammar.variables_to_inline.filter((s) => s !== r.non_terminal(i));
    } else {
      variable.rule = expand_rule(variable.rule);
    }
  });
  grammar.variables.push(...auxiliary_variables);
  return grammar;
}

module.exports = { expand_repeats };
