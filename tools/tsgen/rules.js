'use strict';
// Grammar rules, symbols, precedences, aliases and token sets: the vocabulary
// shared by every pass of the generator.

// Symbol kinds, in the order in which symbols sort.
const EXTERNAL = 0;
const END = 1;
const END_OF_NON_TERMINAL_EXTRA = 2;
const TERMINAL = 3;
const NON_TERMINAL = 4;

const INDEX_BITS = 20;
const INDEX_MASK = (1 << INDEX_BITS) - 1;

// A symbol is an integer: kind in the high bits, index in the low bits, so
// that numeric order is (kind, index) order.
function make_symbol(kind, index) {
  return kind * (1 << INDEX_BITS) + index;
}
const sym_kind = (s) => Math.floor(s / (1 << INDEX_BITS));
const sym_index = (s) => s & INDEX_MASK;
const terminal = (i) => make_symbol(TERMINAL, i);
const non_terminal = (i) => make_symbol(NON_TERMINAL, i);
const external = (i) => make_symbol(EXTERNAL, i);
const SYM_END = make_symbol(END, 0);
const SYM_END_OF_NON_TERMINAL_EXTRA = make_symbol(END_OF_NON_TERMINAL_EXTRA, 0);
const is_terminal = (s) => sym_kind(s) === TERMINAL;
const is_non_terminal = (s) => sym_kind(s) === NON_TERMINAL;
const is_external = (s) => sym_kind(s) === EXTERNAL;

// Variable kinds, in the order used by visibility comparisons.
const HIDDEN = 0;
const AUXILIARY = 1;
const ANONYMOUS = 2;
const NAMED = 3;
const is_visible_kind = (k) => k === NAMED || k === ANONYMOUS;

// Precedences: none < integer < named.
const PREC_NONE = Object.freeze({ kind: 0, value: 0 });
const prec_int = (n) => ({ kind: 1, value: n });
const prec_name = (s) => ({ kind: 2, value: s });
const prec_is_none = (p) => p.kind === 0;
function compare_prec(a, b) {
  if (a.kind !== b.kind) return a.kind - b.kind;
  if (a.kind === 1) return a.value - b.value;
  if (a.kind === 2) return compare_strings(a.value, b.value);
  return 0;
}
const prec_equal = (a, b) => compare_prec(a, b) === 0;
function prec_key(p) {
  return p.kind === 0 ? 'n' : p.kind === 1 ? `i${p.value}` : `s${p.value}`;
}
function prec_display(p) {
  return p.kind === 1 ? String(p.value) : p.kind === 2 ? `'${p.value}'` : 'none';
}

// Associativity: null < 'left' < 'right'.
function compare_assoc(a, b) {
  const rank = (x) => (x === null ? 0 : x === 'left' ? 1 : 2);
  return rank(a) - rank(b);
}

// Byte-order comparison of strings (UTF-8 order equals code point order).
function compare_strings(a, b) {
  if (a === b) return 0;
  const ca = Array.from(a);
  const cb = Array.from(b);
  for (let i = 0; i < ca.length && i < cb.length; i++) {
    const x = ca[i].codePointAt(0);
    const y = cb[i].codePointAt(0);
    if (x !== y) return x - y;
  }
  return ca.length - cb.length;
}

// Aliases: {value, is_named}; null means none and sorts first.
function compare_alias(a, b) {
  if (a === null || b === null) return (a === null ? 0 : 1) - (b === null ? 0 : 1);
  return compare_strings(a.value, b.value) || (a.is_named ? 1 : 0) - (b.is_named ? 1 : 0);
}
const alias_equal = (a, b) => compare_alias(a, b) === 0;
const alias_key = (a) => (a === null ? '-' : `${a.is_named ? 'N' : 'A'}${a.value}`);
const alias_kind = (a) => (a.is_named ? NAMED : ANONYMOUS);

function compare_opt_strings(a, b) {
  if (a === null || b === null) return (a === null ? 0 : 1) - (b === null ? 0 : 1);
  return compare_strings(a, b);
}

// ---- Rules ----------------------------------------------------------------

function default_params() {
  return {
    precedence: PREC_NONE,
    dynamic_precedence: 0,
    associativity: null,
    is_token: false,
    is_main_token: false,
    alias: null,
    field_name: null,
  };
}

const blank = () => ({ type: 'blank' });
const string_rule = (value) => ({ type: 'string', value });
const pattern_rule = (value, flags) => ({ type: 'pattern', value, flags: flags || '' });
const named_symbol = (name) => ({ type: 'named_symbol', name });
const symbol_rule = (symbol) => ({ type: 'symbol', symbol });
const seq = (members) => ({ type: 'seq', members });
const repeat = (content) => ({ type: 'repeat', content });
const metadata = (params, rule) => ({ type: 'metadata', params, rule });

function params_key(p) {
  return [
    prec_key(p.precedence),
    p.dynamic_precedence,
    p.associativity || '',
    p.is_token ? 1 : 0,
    p.is_main_token ? 1 : 0,
    alias_key(p.alias),
    p.field_name === null ? '-' : `:${p.field_name}`,
  ].join('\u0001');
}

function params_are_default(p) {
  return params_key(p) === params_key(default_params());
}

// Structural identity of a rule, as a string.
function rule_key(rule) {
  if (rule._key !== undefined) return rule._key;
  let key;
  switch (rule.type) {
    case 'blank': key = 'B'; break;
    case 'string': key = `S${JSON.stringify(rule.value)}`; break;
    case 'pattern': key = `P${JSON.stringify(rule.value)}/${rule.flags}`; break;
    case 'named_symbol': key = `N${JSON.stringify(rule.name)}`; break;
    case 'symbol': key = `Y${rule.symbol}`; break;
    case 'choice': key = `C(${rule.members.map(rule_key).join(',')})`; break;
    case 'seq': key = `Q(${rule.members.map(rule_key).join(',')})`; break;
    case 'repeat': key = `R(${rule_key(rule.content)})`; break;
    case 'metadata': key = `M[${params_key(rule.params)}](${rule_key(rule.rule)})`; break;
    default: throw new Error(`unknown rule type ${rule.type}`);
  }
  Object.defineProperty(rule, '_key', { value: key, enumerable: false });
  return key;
}

// A choice, with nested choices spliced in and duplicate members dropped.
function choice(members) {
  const out = [];
  const seen = new Set();
  const add = (rule) => {
    if (rule.type === 'choice') {
      for (const m of rule.members) add(m);
    } else {
      const k = rule_key(rule);
      if (!seen.has(k)) {
        seen.add(k);
        out.push(rule);
      }
    }
  };
  for (const m of members) add(m);
  return { type: 'choice', members: out };
}

function raw_choice(members) {
  return { type: 'choice', members };
}

// Adds a parameter to a rule: written into an existing non-token metadata
// node, otherwise into a new wrapper.
function add_metadata(rule, apply) {
  if (rule.type === 'metadata' && !rule.params.is_token) {
    const params = { ...rule.params };
    apply(params);
    return metadata(params, rule.rule);
  }
  const params = default_params();
  apply(params);
  return metadata(params, rule);
}

// ---- Token sets -----------------------------------------------------------

// A set of terminals, externals, the end symbol and the end-of-extra marker,
// stored as a bit array laid out in that order (which is also the order of
// iteration).
class TokenSetLayout {
  constructor(terminal_count, external_count) {
    this.terminal_count = terminal_count;
    this.external_count = external_count;
    this.end_bit = terminal_count + external_count;
    this.eoe_bit = this.end_bit + 1;
    this.bit_count = this.eoe_bit + 1;
    this.words = (this.bit_count + 31) >>> 5;
  }

  bit_of(symbol) {
    const k = sym_kind(symbol);
    if (k === TERMINAL) return sym_index(symbol);
    if (k === EXTERNAL) return this.terminal_count + sym_index(symbol);
    if (k === END) return this.end_bit;
    if (k === END_OF_NON_TERMINAL_EXTRA) return this.eoe_bit;
    throw new Error('non-terminals cannot be stored in a token set');
  }

  symbol_of(bit) {
    if (bit < this.terminal_count) return terminal(bit);
    if (bit < this.end_bit) return external(bit - this.terminal_count);
    if (bit === this.end_bit) return SYM_END;
    return SYM_END_OF_NON_TERMINAL_EXTRA;
  }

  create() {
    return new Uint32Array(this.words);
  }

  of(symbols) {
    const s = this.create();
    for (const sym of symbols) this.insert(s, sym);
    return s;
  }

  insert(set, symbol) {
    const b = this.bit_of(symbol);
    const mask = 1 << (b & 31);
    const old = set[b >>> 5];
    set[b >>> 5] = old | mask;
    return (old & mask) === 0;
  }

  remove(set, symbol) {
    const b = this.bit_of(symbol);
    set[b >>> 5] &= ~(1 << (b & 31));
  }

  contains(set, symbol) {
    const b = this.bit_of(symbol);
    return (set[b >>> 5] & (1 << (b & 31))) !== 0;
  }

  *symbols(set) {
    for (let w = 0; w < set.length; w++) {
      let bits = set[w];
      while (bits !== 0) {
        const low = bits & -bits;
        const b = (w << 5) + 31 - Math.clz32(low);
        yield this.symbol_of(b);
        bits ^= low;
      }
    }
  }

  *terminals(set) {
    for (const s of this.symbols(set)) if (is_terminal(s)) yield s;
  }
}

function token_set_insert_all(set, other) {
  let changed = false;
  for (let i = 0; i < set.length; i++) {
    const v = (set[i] | other[i]) >>> 0;
    if (v !== set[i]) {
      set[i] = v;
      changed = true;
    }
  }
  return changed;
}

function token_set_is_empty(set) {
  for (let i = 0; i < set.length; i++) if (set[i] !== 0) return false;
  return true;
}

function token_set_key(set) {
  return set.join(',');
}

module.exports = {
  EXTERNAL,
  END,
  END_OF_NON_TERMINAL_EXTRA,
  TERMINAL,
  NON_TERMINAL,
  make_symbol,
  sym_kind,
  sym_index,
  terminal,
  non_terminal,
  external,
  SYM_END,
  SYM_END_OF_NON_TERMINAL_EXTRA,
  is_terminal,
  is_non_terminal,
  is_external,
  HIDDEN,
  AUXILIARY,
  ANONYMOUS,
  NAMED,
  is_visible_kind,
  PREC_NONE,
  prec_int,
  prec_name,
  prec_is_none,
  compare_prec,
  prec_equal,
  prec_key,
  prec_display,
  compare_assoc,
  compare_strings,
  compare_alias,
  alias_equal,
  alias_key,
  alias_kind,
  compare_opt_strings,
  default_params,
  blank,
  string_rule,
  pattern_rule,
  named_symbol,
  symbol_rule,
  seq,
  repeat,
  metadata,
  params_key,
  params_are_default,
  rule_key,
  choice,
  raw_choice,
  add_metadata,
  TokenSetLayout,
  token_set_insert_all,
  token_set_is_empty,
  token_set_key,
};
