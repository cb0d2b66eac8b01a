#!/usr/bin/env node
'use strict';
// Command line: `node tools/tsgen/cli.js generate [path/to/grammar.js]`.

const { generate_files } = require('./generate');
const { GrammarError } = require('./parse_grammar');

const USAGE = `usage: cli.js generate [--log] [path/to/grammar.js | path/to/grammar.json]

Writes src/grammar.json, src/node-types.json, src/parser.c and
src/tree_sitter/parser.h beside the grammar file.`;

function main(argv) {
  const args = argv.slice(2);
  if (args[0] !== 'generate') {
    process.stderr.write(`${USAGE}\n`);
    return 2;
  }
  let log = false;
  const paths = [];
  for (const a of args.slice(1)) {
    if (a === '--log') log = true;
    else if (a === '-h' || a === '--help') {
      process.stdout.write(`${USAGE}\n`);
      return 0;
    } else if (a.startsWith('-')) {
      process.stderr.write(`unknown option ${a}\n${USAGE}\n`);
      return 2;
    } else paths.push(a);
  }
  if (paths.length > 1) {
    process.stderr.write(`${USAGE}\n`);
    return 2;
  }
  const grammar_path = paths[0] || 'grammar.js';
  const started = Date.now();
  try {
    const out = generate_files(grammar_path, {
      log: log ? (m) => process.stderr.write(`${((Date.now() - started) / 1000).toFixed(2)}s ${m}\n`) : undefined,
    });
    if (log) {
      process.stderr.write(`${((Date.now() - started) / 1000).toFixed(2)}s done: ${out.stats.state_count} parse states, ` +
        `${out.stats.symbol_count} symbols, ${out.stats.lex_state_count} lexer states\n`);
    }
    return 0;
  } catch (e) {
    if (e instanceof GrammarError) {
      process.stderr.write(`Error: ${e.message}\n`);
    } else if (e && e.code === 'MODULE_NOT_FOUND' && String(e.message).includes(grammar_path)) {
      process.stderr.write(`Error: cannot read grammar file ${grammar_path}\n`);
    } else if (e instanceof Error && !(e instanceof TypeError && /Cannot read prop/.test(e.message))) {
      process.stderr.write(`Error: ${e.message}\n`);
    } else {
      process.stderr.write(`Internal error: ${e && e.stack ? e.stack : e}\n`);
    }
    return 1;
  }
}

process.exitCode = main(process.argv);
