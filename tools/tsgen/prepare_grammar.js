'use strict';
// From the grammar JSON to the syntax grammar (productions), the lexical
// grammar (NFA), the inlined productions and the default aliases.

const { parse_grammar } = require('./parse_grammar');
const { intern_symbols, validate_precedences } = require('./intern_symbols');
const { extract_tokens } = require('./extract_tokens');
const { expand_repeats } = require('./expand_repeats');
const { flatten_grammar } = require('./flatten_grammar');
const { expand_tokens } = require('./nfa');
const { extract_default_aliases } = require('./default_aliases');
const { process_inlines } = require('./inline_productions');

function prepare_grammar(grammar_json, warn) {
  const input = parse_grammar(grammar_json, warn);
  validate_precedences(input);
  const interned = intern_symbols(input);
  const { syntax: extracted, lexical: extracted_lexical } = extract_tokens(interned);
  const expanded = expand_repeats(extracted);
  const syntax = flatten_grammar(expanded);
  const lexical = expand_tokens(extracted_lexical);
  const default_aliases = extract_default_aliases(syntax, lexical);
  const inlines = process_inlines(syntax, lexical);
  return { name: input.name, syntax, lexical, inlines, default_aliases };
}

module.exports = { prepare_grammar };
