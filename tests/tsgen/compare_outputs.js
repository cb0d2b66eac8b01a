#!/usr/bin/env node
// Compares the JSON files the generator writes with the shipped ones:
// grammar.json must deep-equal, node-types.json must be byte-identical.
// Also prints a few sizes of both parser.c files for information.
// usage: compare_outputs.js SHIPPED_SRC_DIR OURS_SRC_DIR
'use strict';
const fs = require('fs');
const path = require('path');

const [shippedDir, oursDir] = process.argv.slice(2);
let failures = 0;

function fail(message) {
  failures++;
  console.log(`  FAIL ${message}`);
}

function read(dir, name) {
  try {
    return fs.readFileSync(path.join(dir, name));
  } catch (e) {
    return null;
  }
}

// Path and both values at the first place where a and b differ, or null.
function firstDifference(a, b, where) {
  if (Object.is(a, b)) return null;
  const kind = (v) => (v === null ? 'null' : Array.isArray(v) ? 'array' : typeof v);
  if (kind(a) !== kind(b) || typeof a !== 'object') return { where, a, b };
  if (Array.isArray(a)) {
    for (let i = 0; i < Math.min(a.length, b.length); i++) {
      const d = firstDifference(a[i], b[i], `${where}[${i}]`);
      if (d) return d;
    }
    if (a.length !== b.length) {
      return { where: `${where}.length`, a: a.length, b: b.length };
    }
    return null;
  }
  const keys = new Set([...Object.keys(a), ...Object.keys(b)]);
  for (const k of keys) {
    if (!(k in b)) return { where: `${where}.${k}`, a: a[k], b: '(absent)' };
    if (!(k in a)) return { where: `${where}.${k}`, a: '(absent)', b: b[k] };
    const d = firstDifference(a[k], b[k], `${where}.${k}`);
    if (d) return d;
  }
  return null;
}

function show(v) {
  const s = typeof v === 'string' && v === '(absent)' ? v : JSON.stringify(v);
  return s.length > 300 ? s.slice(0, 300) + '...' : s;
}

function compareGrammar() {
  const a = read(shippedDir, 'grammar.json');
  const b = read(oursDir, 'grammar.json');
  if (!b) return fail('grammar.json: ours is missing');
  let pa;
  let pb;
  try {
    pa = JSON.parse(a);
    pb = JSON.parse(b);
  } catch (e) {
    return fail(`grammar.json: ours does not parse: ${e.message}`);
  }
  const d = firstDifference(pa, pb, '$');
  if (d) {
    return fail(`grammar.json differs at ${d.where}: shipped ${show(d.a)} | ours ${show(d.b)}`);
  }
  const bytes = a.equals(b) ? 'byte-identical' : 'equal as JSON (bytes differ, e.g. trailing newlines)';
  console.log(`  grammar.json: deep-equal, ${bytes}`);
}

function compareNodeTypes() {
  const a = read(shippedDir, 'node-types.json');
  const b = read(oursDir, 'node-types.json');
  if (!b) return fail('node-types.json: ours is missing');
  if (a.equals(b)) {
    console.log('  node-types.json: byte-identical');
    return;
  }
  const la = a.toString('utf8').split('\n');
  const lb = b.toString('utf8').split('\n');
  let i = 0;
  while (i < la.length && i < lb.length && la[i] === lb[i]) i++;
  let detail = `first differing line ${i + 1}: shipped ${JSON.stringify(la[i])} | ours ${JSON.stringify(lb[i])}`;
  try {
    const ta = JSON.parse(a);
    const tb = JSON.parse(b);
    const key = (t) => `${t.type}${t.named ? '' : ' (anonymous)'}`;
    const ma = new Map(ta.map((t) => [key(t), t]));
    const mb = new Map(tb.map((t) => [key(t), t]));
    const only = (x, y) => [...x.keys()].filter((k) => !y.has(k));
    const changed = [...ma.keys()].filter((k) => mb.has(k) && JSON.stringify(ma.get(k)) !== JSON.stringify(mb.get(k)));
    const list = (l) => (l.length ? l.slice(0, 8).join(', ') + (l.length > 8 ? ', ...' : '') : 'none');
    detail += `\n       types only shipped: ${list(only(ma, mb))}\n       types only ours: ${list(only(mb, ma))}`;
    detail += `\n       types that differ: ${list(changed)}`;
    if (changed.length) {
      const d = firstDifference(ma.get(changed[0]), mb.get(changed[0]), changed[0]);
      if (d) detail += `\n       first: ${d.where}: shipped ${show(d.a)} | ours ${show(d.b)}`;
    } else if (!only(ma, mb).length && !only(mb, ma).length) {
      detail += '\n       same content: order or formatting differs';
    }
  } catch (e) {
    detail += `\n       ours does not parse as JSON: ${e.message}`;
  }
  fail(`node-types.json is not byte-identical; ${detail}`);
}

// Informational sizes read from the C text: lexer states and action entries.
function parserFacts(dir) {
  const text = read(dir, 'parser.c');
  if (!text) return null;
  const c = text.toString('utf8');
  const section = (start) => {
    const i = c.indexOf(start);
    if (i < 0) return '';
    const j = c.indexOf('\n}\n', i);
    return c.slice(i, j < 0 ? undefined : j);
  };
  const cases = (s) => (s.match(/^\s*case \d+:/gm) || []).length;
  const actions = section('static const TSParseActionEntry ts_parse_actions');
  return {
    lexStates: cases(section('static bool ts_lex(')),
    keywordStates: cases(section('static bool ts_lex_keywords(')),
    actionEntries: (actions.match(/\.entry\s*=/g) || []).length,
    bytes: text.length,
  };
}

compareGrammar();
compareNodeTypes();
const fa = parserFacts(shippedDir);
const fb = parserFacts(oursDir);
if (fa && fb) {
  console.log(
    `  parser.c (information, shipped | ours): lexer states ${fa.lexStates} | ${fb.lexStates}, ` +
      `keyword lexer states ${fa.keywordStates} | ${fb.keywordStates}, action entries ${fa.actionEntries} | ${fb.actionEntries}, ` +
      `bytes ${fa.bytes} | ${fb.bytes}`,
  );
}
process.exit(failures ? 1 : 0);
