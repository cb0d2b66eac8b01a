#!/usr/bin/env node
// Makes one small, deliberate change to a copy of a generated parser.c, so
// that the oracle can be shown to notice it.
// usage: perturb.js KIND FILE   (the file is rewritten in place)
'use strict';
const fs = require('fs');

const KINDS = {
  // Parse state whose lex state differs from state 1's: give it state 1's.
  'lex-state': (c) => {
    const modes = [...c.matchAll(/^  \[(\d+)\] = \{\.lex_state = (\d+)/gm)];
    const base = modes.find((m) => m[1] === '1');
    const victim = modes.find((m) => Number(m[1]) > 1 && m[2] !== base[2]);
    return replaceAt(c, victim.index, victim[0], victim[0].replace(/= \d+$/, `= ${base[2]}`));
  },
  // First shift in the action list: aim it at the next different target.
  action: (c) => {
    const start = c.indexOf('ts_parse_actions[]');
    const shifts = [...c.slice(start).matchAll(/SHIFT\((\d+)\)/g)];
    const first = shifts[0];
    const other = shifts.find((m) => m[1] !== first[1]);
    return replaceAt(c, start + first.index, first[0], `SHIFT(${other[1]})`);
  },
  // First token (other than end of input) accepted by the main lexer: accept
  // the next different one instead.
  lexer: (c) => {
    const start = c.indexOf('static bool ts_lex(');
    const accepts = [...c.slice(start).matchAll(/ACCEPT_TOKEN\((\w+)\)/g)].filter((m) => m[1] !== 'ts_builtin_sym_end');
    const first = accepts[0];
    const other = accepts.find((m) => m[1] !== first[1]);
    return replaceAt(c, start + first.index, first[0], `ACCEPT_TOKEN(${other[1]})`);
  },
  // First visible named non-terminal (the start rule, usually) becomes
  // anonymous.
  metadata: (c) => {
    const tokenCount = Number(/#define TOKEN_COUNT (\d+)/.exec(c)[1]);
    const ids = new Map([...c.matchAll(/^  (\w+) = (\d+),$/gm)].map((m) => [m[1], Number(m[2])]));
    const start = c.indexOf('ts_symbol_metadata[');
    const re = /\[(\w+)\] = \{\n\s*\.visible = true,\n\s*\.named = true,/g;
    re.lastIndex = start;
    let m;
    while ((m = re.exec(c)) && !(ids.get(m[1]) >= tokenCount));
    return replaceAt(c, m.index, m[0], m[0].replace('.named = true', '.named = false'));
  },
  // First field map entry gets the next field id.
  field: (c) => {
    const names = [...c.matchAll(/^  \[(field_\w+)\] = "/gm)].map((m) => m[1]);
    const start = c.indexOf('ts_field_map_entries[');
    const re = /\{(field_\w+), /g;
    re.lastIndex = start;
    const m = re.exec(c);
    const other = names.find((n) => n !== m[1]);
    return replaceAt(c, m.index, m[0], `{${other}, `);
  },
  // First reusable action entry after the empty one is marked not reusable.
  reusable: (c) => {
    const start = c.indexOf('ts_parse_actions[]');
    const re = /\.reusable = true/g;
    re.lastIndex = start;
    const m = re.exec(c);
    return replaceAt(c, m.index, m[0], '.reusable = false');
  },
};

function replaceAt(text, index, before, after) {
  console.log(`perturbed at byte ${index}: ${before.trim()} -> ${after.trim()}`);
  return text.slice(0, index) + after + text.slice(index + before.length);
}

const [kind, file] = process.argv.slice(2);
if (!KINDS[kind]) {
  console.error(`usage: perturb.js {${Object.keys(KINDS).join('|')}} FILE`);
  process.exit(2);
}
fs.writeFileSync(file, KINDS[kind](fs.readFileSync(file, 'utf8')));
