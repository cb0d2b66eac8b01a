#!/usr/bin/env node
'use strict';
// Generator tests for features the published-grammar oracle does not cover:
// small grammars are generated, compiled against the tree-sitter runtime that
// the build made and parsed; grammar mistakes must fail with a clear message
// and exit status 1.
//
// usage: run.js [--work DIR] [--only NAME]
// The runtime: QUARNEL_TREE_SITTER_LIB (default build/libtree_sitter_runtime.a)
// and its headers in QUARNEL_TREE_SITTER_INCLUDE (default: those of
// scripts/tree_sitter_runtime); ctest sets both.

const fs = require('fs');
const path = require('path');
const { execFileSync, spawnSync } = require('child_process');

const root = path.resolve(__dirname, '../..');
const cli = path.join(root, 'tools/tsgen/cli.js');
const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
};
const work = path.resolve(option('--work', path.join(root, 'build/tsgen-unit')));
const only = option('--only', null);
const runtime_lib = process.env.QUARNEL_TREE_SITTER_LIB || path.join(root, 'build/libtree_sitter_runtime.a');
const runtime_include = process.env.QUARNEL_TREE_SITTER_INCLUDE ||
  path.join(execFileSync(path.join(root, 'scripts/tree_sitter_runtime'), { encoding: 'utf8' }).trim(), 'include');

const PARSE_CASES = [
  {
    name: 'non_terminal_extras',
    grammar: `grammar({
      name: 'non_terminal_extras',
      extras: $ => [/\\s/, $.note],
      rules: {
        program: $ => repeat($.item),
        item: $ => seq($.word, ';'),
        note: $ => seq('@', $.word, '!'),
        word: $ => /[a-z]+/,
      },
    })`,
    parses: [
      ['a; @ b ! c;', '(program (item (word)) (note (word)) (item (word)))'],
      ['a @ x ! ;', '(program (item (word) (note (word))))'],
      ['@ x !', '(program (note (word)))'],
    ],
  },
  {
    name: 'named_precedences',
    grammar: `grammar({
      name: 'named_precedences',
      precedences: $ => [['unary', 'mul', 'add']],
      rules: {
        program: $ => $._expr,
        _expr: $ => choice($.num, $.binary, $.neg),
        binary: $ => choice(
          prec.left('add', seq($._expr, '+', $._expr)),
          prec.left('mul', seq($._expr, '*', $._expr)),
        ),
        neg: $ => prec('unary', seq('-', $._expr)),
        num: $ => /\\d+/,
      },
    })`,
    parses: [
      ['1+2*3', '(program (binary (num) (binary (num) (num))))'],
      ['1*2+3', '(program (binary (binary (num) (num)) (num)))'],
      ['1+2+3', '(program (binary (binary (num) (num)) (num)))'],
      ['-1*2', '(program (binary (neg (num)) (num)))'],
    ],
  },
  {
    name: 'aliases_and_fields',
    grammar: `grammar({
      name: 'aliases_and_fields',
      rules: {
        program: $ => repeat(choice($.pair, $.single, $.call)),
        pair: $ => seq(alias($.ident, $.key), ':', $.ident),
        single: $ => seq('!', alias($.ident, 'bang_target'), alias(/[0-9]+/, $.digits)),
        call: $ => seq(field('callee', $.ident), $._args),
        _args: $ => seq('(', optional(field('argument', $.ident)), ')'),
        ident: $ => /[a-z]+/,
      },
    })`,
    parses: [
      ['a: b', '(program (pair (key) (ident)))'],
      ['! x 12', '(program (single (digits)))'],
      ['f(x) g()', '(program (call callee: (ident) argument: (ident)) (call callee: (ident)))'],
    ],
  },
  {
    name: 'declared_conflict',
    grammar: `grammar({
      name: 'declared_conflict',
      conflicts: $ => [[$.type_ref, $.var_ref]],
      rules: {
        program: $ => repeat($.stmt),
        stmt: $ => seq(choice($.type_ref, $.var_ref), ';'),
        type_ref: $ => prec.dynamic(1, $.id),
        var_ref: $ => $.id,
        id: $ => /[a-z]+/,
      },
    })`,
    parses: [['x; y;', '(program (stmt (type_ref (id))) (stmt (type_ref (id))))']],
  },
  {
    name: 'keywords',
    grammar: `grammar({
      name: 'keywords',
      word: $ => $.identifier,
      rules: {
        program: $ => repeat(choice($.if_stmt, $.identifier)),
        if_stmt: $ => seq('if', $.identifier),
        identifier: $ => /[a-z_]+/,
      },
    })`,
    parses: [
      ['if x', '(program (if_stmt (identifier)))'],
      ['iffy', '(program (identifier))'],
      ['if if', '(program (if_stmt (identifier)))'],
    ],
  },
  {
    name: 'token_precedence',
    grammar: `grammar({
      name: 'token_precedence',
      rules: {
        program: $ => repeat(choice($.call, $.word, $.number)),
        call: $ => seq($.word, token.immediate('('), ')'),
        word: $ => /[a-z]+/,
        number: $ => token(prec(1, /[0-9a-f]+/)),
      },
    })`,
    parses: [
      ['abc xyz', '(program (number) (word))'],
      ['g() 12', '(program (call (word)) (number))'],
    ],
  },
  {
    name: 'supertypes_and_inline',
    grammar: `grammar({
      name: 'supertypes_and_inline',
      supertypes: $ => [$._value],
      inline: $ => [$._pair_body],
      rules: {
        program: $ => repeat($._value),
        _value: $ => choice($.number, $.pair),
        pair: $ => seq('(', $._pair_body, ')'),
        _pair_body: $ => seq($._value, ',', $._value),
        number: $ => /\\d+/,
      },
    })`,
    parses: [['(1, (2, 3)) 4', '(program (pair (number) (pair (number) (number))) (number))']],
    node_types: (types) => types[0].type === '_value' && types[0].subtypes.length === 2,
  },
  {
    name: 'external_scanner',
    grammar: `grammar({
      name: 'external_scanner',
      externals: $ => [$.raw],
      rules: {
        program: $ => repeat(choice($.raw, $.word)),
        word: $ => /[a-z]+/,
      },
    })`,
    scanner: `#include "tree_sitter/parser.h"
      enum { RAW };
      void *tree_sitter_external_scanner_external_scanner_create(void) { return NULL; }
      void tree_sitter_external_scanner_external_scanner_destroy(void *p) { (void)p; }
      unsigned tree_sitter_external_scanner_external_scanner_serialize(void *p, char *b) {
        (void)p; (void)b; return 0;
      }
      void tree_sitter_external_scanner_external_scanner_deserialize(void *p, const char *b, unsigned n) {
        (void)p; (void)b; (void)n;
      }
      bool tree_sitter_external_scanner_external_scanner_scan(void *p, TSLexer *lexer, const bool *valid) {
        (void)p;
        if (!valid[RAW]) return false;
        while (lexer->lookahead == ' ') lexer->advance(lexer, true);
        if (lexer->lookahead != '<') return false;
        lexer->advance(lexer, false);
        while (lexer->lookahead != '>') {
          if (lexer->eof(lexer)) return false;
          lexer->advance(lexer, false);
        }
        lexer->advance(lexer, false);
        lexer->result_symbol = RAW;
        return true;
      }`,
    parses: [['a <x y> b', '(program (word) (raw) (word))']],
  },
  {
    name: 'pattern_flags_and_end_of_input',
    grammar: `grammar({
      name: 'pattern_flags_and_end_of_input',
      rules: {
        program: $ => repeat(choice($.kw, $.blob)),
        kw: $ => /select/i,
        blob: $ => /a[\\x00-\\x08]*/,
      },
    })`,
    parses: [
      ['SeLeCt select', '(program (kw) (kw))'],
      ['select\vselect\fselect', '(program (kw) (kw) (kw))'],
      ['a', '(program (blob))'],
      ['', '(program)'],
    ],
  },
];

const ERROR_CASES = [
  ['undefined_symbol', `grammar({ name: 'x', rules: { a: $ => $.b } })`, /Undefined symbol 'b'/],
  ['hidden_start_rule', `grammar({ name: 'x', rules: { _a: $ => 'x' } })`, /start rule must be visible/],
  ['empty_rule',
    `grammar({ name: 'x', rules: { a: $ => repeat($.b), b: $ => optional('x') } })`,
    /The rule `b` matches the empty string/],
  ['reduce_reduce_conflict',
    `grammar({ name: 'x', rules: {
      program: $ => repeat($.stmt),
      stmt: $ => seq(choice($.type_ref, $.var_ref), ';'),
      type_ref: $ => $.id, var_ref: $ => $.id, id: $ => /[a-z]+/ } })`,
    /Unresolved conflict for symbol sequence:[^]*id  •  ';'[^]*\(type_ref  id\)[^]*\(var_ref  id\)[^]*Add a conflict for these rules: `type_ref`, `var_ref`/],
  ['shift_reduce_conflict',
    `grammar({ name: 'x', rules: { expr: $ => choice(seq($.expr, '+', $.expr), /\\d+/) } })`,
    /Unresolved conflict[^]*Specify a left or right associativity in `expr`/],
  ['undeclared_precedence',
    `grammar({ name: 'x', rules: { a: $ => prec('nope', 'x') } })`,
    /Undeclared precedence 'nope' in rule 'a'/],
  ['conflicting_precedence_orderings',
    `grammar({ name: 'x', precedences: $ => [['p', 'q'], ['q', 'p']],
      rules: { a: $ => prec('p', 'x') } })`,
    /Conflicting orderings for precedences 'p' and 'q'/],
  ['inlined_token',
    `grammar({ name: 'x', inline: $ => [$.tok], rules: { a: $ => repeat($.tok), tok: $ => /t/ } })`,
    /Token `tok` cannot be inlined/],
  ['non_terminal_word',
    `grammar({ name: 'x', word: $ => $.b, rules: { a: $ => $.b, b: $ => seq('x', 'y') } })`,
    /Non-terminal symbol 'b' cannot be used as the word token/],
  ['external_rule',
    `grammar({ name: 'x', externals: $ => [$.b], rules: { a: $ => $.b, b: $ => seq('x', 'y') } })`,
    /Rule 'b' cannot be used as both an external token and a non-terminal rule/],
  ['ambiguous_extra',
    `grammar({ name: 'x', extras: $ => [/\\s/, $.note],
      rules: { a: $ => repeat('x'), note: $ => seq('@', repeat1($.w)), w: $ => /[a-z]+/ } })`,
    /Extra rules must have unambiguous endings/],
  ['supertype_with_several_children',
    `grammar({ name: 'x', supertypes: $ => [$._v], rules: { a: $ => $._v, _v: $ => seq('p', 'q') } })`,
    /Supertype symbols must always have a single visible child/],
  ['look_around',
    `grammar({ name: 'x', rules: { a: $ => /(?=a)b/ } })`,
    /Look-around assertions are not supported/],
];

let failures = 0;
const fail = (name, message) => {
  failures += 1;
  console.log(`FAIL ${name}: ${message}`);
};

function write_grammar(name, source) {
  const dir = path.join(work, name);
  fs.rmSync(dir, { recursive: true, force: true });
  fs.mkdirSync(dir, { recursive: true });
  fs.writeFileSync(path.join(dir, 'grammar.js'), `module.exports = ${source};\n`);
  return dir;
}

function run_cli(dir) {
  return spawnSync(process.execPath, [cli, 'generate', path.join(dir, 'grammar.js')], { encoding: 'utf8' });
}

for (const c of PARSE_CASES) {
  if (only && c.name !== only) continue;
  const dir = write_grammar(c.name, c.grammar);
  const gen = run_cli(dir);
  if (gen.status !== 0) {
    fail(c.name, `generation failed: ${gen.stderr}`);
    continue;
  }
  const sources = [path.join(dir, 'src/parser.c'), path.join(__dirname, 'parse_driver.c')];
  if (c.scanner) {
    fs.writeFileSync(path.join(dir, 'src/scanner.c'), c.scanner);
    sources.push(path.join(dir, 'src/scanner.c'));
  }
  const exe = path.join(dir, 'parse');
  try {
    execFileSync('cc', ['-std=c99', '-Wall', '-Werror', '-Wno-unused-but-set-variable', '-O0',
      `-I${path.join(dir, 'src')}`, `-I${runtime_include}`, `-DLANGUAGE_FUNCTION=tree_sitter_${c.name}`,
      ...sources, runtime_lib, '-o', exe], { stdio: 'pipe' });
  } catch (e) {
    fail(c.name, `compilation failed: ${e.stderr}`);
    continue;
  }
  const inputs = c.parses.map(([input]) => input);
  const result = spawnSync(exe, inputs, { encoding: 'utf8', timeout: 10000 });
  if (result.status !== 0) {
    fail(c.name, `parser exited with ${result.status}${result.signal ? ` (${result.signal})` : ''}`);
    continue;
  }
  const lines = result.stdout.split('\n');
  c.parses.forEach(([input, expected], i) => {
    if (lines[i] !== expected) fail(c.name, `${JSON.stringify(input)}\n  expected ${expected}\n  got      ${lines[i]}`);
  });
  if (c.node_types) {
    const types = JSON.parse(fs.readFileSync(path.join(dir, 'src/node-types.json'), 'utf8'));
    if (!c.node_types(types)) fail(c.name, 'unexpected node-types.json');
  }
  // The same input gives byte-identical output.
  const first = fs.readFileSync(path.join(dir, 'src/parser.c'), 'utf8');
  run_cli(dir);
  if (fs.readFileSync(path.join(dir, 'src/parser.c'), 'utf8') !== first) fail(c.name, 'output is not deterministic');
}

for (const [name, source, pattern] of ERROR_CASES) {
  if (only && name !== only) continue;
  const result = run_cli(write_grammar(name, source));
  if (result.status !== 1) fail(name, `exit status ${result.status}, expected 1\n${result.stderr}`);
  else if (!pattern.test(result.stderr)) fail(name, `unexpected message:\n${result.stderr}`);
  else if (/Internal error|    at /.test(result.stderr)) fail(name, `stack trace instead of a message:\n${result.stderr}`);
}

console.log(failures === 0 ? 'tsgen unit tests: all passed' : `tsgen unit tests: ${failures} failure(s)`);
process.exitCode = failures === 0 ? 0 : 1;
