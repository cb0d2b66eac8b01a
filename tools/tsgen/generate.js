'use strict';
// The generate command: grammar.js (or grammar.json) in, src/grammar.json,
// src/node-types.json, src/parser.c and src/tree_sitter/parser.h out.

const fs = require('fs');
const path = require('path');
const { evaluate_grammar_file } = require('./dsl');
const { prepare_grammar } = require('./prepare_grammar');
const { get_variable_info, generate_node_types_json, render_node_types_json } = require('./node_types');
const { build_tables } = require('./build_tables');
const { render_c_code } = require('./render');
const { PARSER_H } = require('./parser_h');

// Generates everything from a grammar JSON value; returns the file contents.
function generate_from_json(grammar_json, options = {}) {
  const log = options.log || (() => {});
  const warn = options.warn || ((m) => process.stderr.write(`${m}\n`));
  const { name, syntax, lexical, inlines, default_aliases } = prepare_grammar(grammar_json, warn);
  const variable_info = get_variable_info(syntax, lexical, default_aliases);
  const node_types = render_node_types_json(
    generate_node_types_json(syntax, lexical, default_aliases, variable_info));
  const tables = build_tables(syntax, lexical, default_aliases, variable_info, inlines, log);
  const parser_c = render_c_code(name, tables, syntax, lexical, default_aliases);
  return {
    grammar_json: `${JSON.stringify(grammar_json, null, 2)}\n`,
    node_types_json: node_types,
    parser_c,
    parser_h: PARSER_H,
    stats: {
      state_count: tables.table.states.length,
      symbol_count: tables.table.symbols.length,
      lex_state_count: tables.main_lex_table.states.length,
    },
  };
}

function read_grammar(grammar_path) {
  if (grammar_path.endsWith('.json')) return JSON.parse(fs.readFileSync(grammar_path, 'utf8'));
  return evaluate_grammar_file(grammar_path);
}

function write_if_changed(file, content) {
  if (fs.existsSync(file) && fs.readFileSync(file, 'utf8') === content) return;
  fs.writeFileSync(file, content);
}

// Writes the generated files into <grammar dir>/src.
function generate_files(grammar_path, options = {}) {
  const grammar_json = read_grammar(grammar_path);
  const out = generate_from_json(grammar_json, options);
  const dir = path.dirname(path.resolve(grammar_path));
  const src = grammar_path.endsWith('.json') && path.basename(dir) === 'src' ? dir : path.join(dir, 'src');
  fs.mkdirSync(path.join(src, 'tree_sitter'), { recursive: true });
  if (!grammar_path.endsWith('.json')) write_if_changed(path.join(src, 'grammar.json'), out.grammar_json);
  write_if_changed(path.join(src, 'node-types.json'), out.node_types_json);
  write_if_changed(path.join(src, 'parser.c'), out.parser_c);
  write_if_changed(path.join(src, 'tree_sitter', 'parser.h'), out.parser_h);
  return out;
}

module.exports = { generate_from_json, generate_files };
