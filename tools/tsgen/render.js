'use strict';
// Rendering the tables as parser.c for the ABI-14 language record.

const r = require('./rules');
const cs = require('./char_set');
const t = require('./tables');
const { GrammarError } = require('./parse_grammar');

const SMALL_STATE_THRESHOLD = 64;
const LARGE_CHARACTER_RANGE_COUNT = 8;

const PUNCTUATION_NAMES = new Map(Object.entries({
  '~': 'TILDE', '`': 'BQUOTE', '!': 'BANG', '@': 'AT', '#': 'POUND', $: 'DOLLAR', '%': 'PERCENT',
  '^': 'CARET', '&': 'AMP', '*': 'STAR', '(': 'LPAREN', ')': 'RPAREN', '-': 'DASH', '+': 'PLUS',
  '=': 'EQ', '{': 'LBRACE', '}': 'RBRACE', '[': 'LBRACK', ']': 'RBRACK', '\\': 'BSLASH', '|': 'PIPE',
  ':': 'COLON', ';': 'SEMI', '"': 'DQUOTE', "'": 'SQUOTE', '<': 'LT', '>': 'GT', ',': 'COMMA',
  '.': 'DOT', '?': 'QMARK', '/': 'SLASH', '\n': 'LF', '\r': 'CR', '\t': 'TAB', '\0': 'NULL',
  '\u0001': 'SOH', '\u0002': 'STX', '\u0003': 'ETX', '\u0004': 'EOT', '\u0005': 'ENQ', '\u0006': 'ACK',
  '\u0007': 'BEL', '\u0008': 'BS', '\u000b': 'VTAB', '\u000c': 'FF', '\u000e': 'SO', '\u000f': 'SI',
  '\u0010': 'DLE', '\u0011': 'DC1', '\u0012': 'DC2', '\u0013': 'DC3', '\u0014': 'DC4', '\u0015': 'NAK',
  '\u0016': 'SYN', '\u0017': 'ETB', '\u0018': 'CAN', '\u0019': 'EM', '\u001a': 'SUB', '\u001b': 'ESC',
  '\u001c': 'FS', '\u001d': 'GS', '\u001e': 'RS', '\u001f': 'US', '\u007f': 'DEL', '\ufeff': 'BOM',
}));

function sanitize_identifier(name) {
  let result = '';
  for (const c of name) {
    if (/^[A-Za-z0-9_]$/.test(c)) {
      result += c;
      continue;
    }
    let replacement;
    if (c === ' ') {
      if (name.length !== 1) continue;
      replacement = 'SPACE';
    } else if (PUNCTUATION_NAMES.has(c)) {
      replacement = PUNCTUATION_NAMES.get(c);
    } else {
      const cp = c.codePointAt(0);
      result += cp > 0xffff ? `U${cp.toString(16).padStart(8, '0')}` : `u${cp.toString(16).padStart(4, '0')}`;
      continue;
    }
    if (result.length > 0 && !result.endsWith('_')) result += '_';
    result += replacement;
  }
  return result;
}

function sanitize_string(name) {
  let result = '';
  for (const c of name) {
    const cp = c.codePointAt(0);
    switch (c) {
      case '"': result += '\\"'; break;
      case '?': result += '\\?'; break;
      case '\\': result += '\\\\'; break;
      case '\u0007': result += '\\a'; break;
      case '\u0008': result += '\\b'; break;
      case '\u000b': result += '\\v'; break;
      case '\u000c': result += '\\f'; break;
      case '\n': result += '\\n'; break;
      case '\r': result += '\\r'; break;
      case '\t': result += '\\t'; break;
      case '\0': result += '\\0'; break;
      default:
        if (cp < 0x20) result += `\\x${cp.toString(16).padStart(2, '0')}`;
        else if (cp >= 0x7f && cp <= 0xffff) result += `\\u${cp.toString(16).padStart(4, '0')}`;
        else if (cp > 0xffff) result += `\\U${cp.toString(16).padStart(8, '0')}`;
        else result += c;
    }
  }
  return result;
}

function c_character(c) {
  switch (c) {
    case 0x27: return "'\\''";
    case 0x5c: return "'\\\\'";
    case 0x0c: return "'\\f'";
    case 0x0a: return "'\\n'";
    case 0x09: return "'\\t'";
    case 0x0d: return "'\\r'";
    default:
      if (c >= 0x20 && c <= 0x7e) return `'${String.fromCharCode(c)}'`;
      return String(c);
  }
}

class Renderer {
  constructor(name, tables, syntax, lexical, default_aliases) {
    this.name = name;
    this.table = tables.table;
    this.main_lex_table = tables.main_lex_table;
    this.keyword_lex_table = tables.keyword_lex_table;
    this.syntax = syntax;
    this.lexical = lexical;
    this.default_aliases = default_aliases;
    this.out = [];
    this.symbol_ids = new Map();
    this.symbol_order = new Map();
    this.symbol_map = new Map();
    this.alias_ids = new Map();
    this.unique_aliases = [];
    this.field_names = [];
  }

  line(s = '') {
    this.out.push(s);
  }

  metadata_for_symbol(symbol) {
    switch (r.sym_kind(symbol)) {
      case r.END:
      case r.END_OF_NON_TERMINAL_EXTRA:
        return ['end', r.HIDDEN];
      case r.NON_TERMINAL: {
        const v = this.syntax.variables[r.sym_index(symbol)];
        return [v.name, v.kind];
      }
      case r.TERMINAL: {
        const v = this.lexical.variables[r.sym_index(symbol)];
        return [v.name, v.kind];
      }
      default: {
        const v = this.syntax.external_tokens[r.sym_index(symbol)];
        return [v.name, v.kind];
      }
    }
  }

  init() {
    const symbols = this.table.symbols;
    const used = new Set();
    for (const symbol of symbols) {
      let id;
      if (symbol === r.SYM_END) {
        id = 'ts_builtin_sym_end';
      } else {
        const [name, kind] = this.metadata_for_symbol(symbol);
        const prefix = kind === r.AUXILIARY ? 'aux_sym_' : kind === r.ANONYMOUS ? 'anon_sym_' : 'sym_';
        const base = prefix + sanitize_identifier(name);
        id = base;
        for (let n = 2; used.has(id); n++) id = base + n;
      }
      used.add(id);
      this.symbol_ids.set(symbol, id);
    }
    this.symbol_ids.set(r.SYM_END_OF_NON_TERMINAL_EXTRA, this.symbol_ids.get(r.SYM_END));

    const same_metadata = (a, b) => a[0] === b[0] && a[1] === b[1];
    for (const symbol of symbols) {
      let mapping = symbol;
      const alias = this.default_aliases.get(symbol);
      if (alias) {
        const kind = r.alias_kind(alias);
        for (const other of symbols) {
          const other_alias = this.default_aliases.get(other);
          if (other_alias) {
            if (other < mapping && r.alias_equal(other_alias, alias)) mapping = other;
          } else if (same_metadata(this.metadata_for_symbol(other), [alias.value, kind])) {
            mapping = other;
            break;
          }
        }
      } else if (r.is_terminal(symbol)) {
        const metadata = this.metadata_for_symbol(symbol);
        for (const other of symbols) {
          if (same_metadata(this.metadata_for_symbol(other), metadata)) {
            if (this.symbol_map.get(other) !== symbol) mapping = other;
            break;
          }
        }
      }
      this.symbol_map.set(symbol, mapping);
    }

    for (const info of this.table.production_infos) {
      for (const [field_name] of info.field_map) {
        if (!this.field_names.includes(field_name)) this.field_names.push(field_name);
      }
      for (const alias of info.alias_sequence) {
        if (alias === null) continue;
        const existing = symbols.find((symbol) => {
          const d = this.default_aliases.get(symbol);
          if (d) return r.alias_equal(d, alias);
          return same_metadata(this.metadata_for_symbol(symbol), [alias.value, r.alias_kind(alias)]);
        });
        let alias_id;
        if (existing !== undefined) {
          alias_id = this.symbol_ids.get(this.symbol_map.get(existing));
        } else {
          if (!this.unique_aliases.some((a) => r.alias_equal(a, alias))) {
            this.unique_aliases.push(alias);
            this.unique_aliases.sort(r.compare_alias);
          }
          alias_id = `${alias.is_named ? 'alias_sym_' : 'anon_alias_sym_'}${sanitize_identifier(alias.value)}`;
        }
        const key = r.alias_key(alias);
        if (!this.alias_ids.has(key)) this.alias_ids.set(key, alias_id);
      }
    }
    this.field_names.sort(r.compare_strings);

    const threshold = Math.min(SMALL_STATE_THRESHOLD, Math.floor(symbols.length / 2));
    let large = 0;
    for (const s of this.table.states) {
      if (large <= 1 || s.terminal_entries.size + s.nonterminal_entries.size > threshold) large += 1;
      else break;
    }
    this.large_state_count = large;
  }

  generate() {
    this.init();
    this.line('#include "tree_sitter/parser.h"');
    this.line();
    this.line('#if defined(__GNUC__) || defined(__clang__)');
    this.line('#pragma GCC diagnostic push');
    this.line('#pragma GCC diagnostic ignored "-Wmissing-field-initializers"');
    this.line('#endif');
    this.line();
    if (this.main_lex_table.states.length > 300) {
      this.line('#ifdef _MSC_VER');
      this.line('#pragma optimize("", off)');
      this.line('#elif defined(__clang__)');
      this.line('#pragma clang optimize off');
      this.line('#elif defined(__GNUC__)');
      this.line('#pragma GCC optimize ("O0")');
      this.line('#endif');
      this.line();
    }
    this.add_stats();
    this.add_symbol_enum();
    this.add_symbol_names();
    this.add_symbol_map();
    this.add_symbol_metadata();
    if (this.field_names.length > 0) {
      this.add_field_enum();
      this.add_field_names();
      this.add_field_sequences();
    }
    this.add_alias_sequences();
    this.add_non_terminal_alias_map();
    this.add_primary_state_ids();
    this.add_lex_function('ts_lex', this.main_lex_table, true);
    if (this.has_keyword_lexer()) this.add_lex_function('ts_lex_keywords', this.keyword_lex_table, false);
    this.add_lex_modes();
    this.add_parse_table();
    if (this.syntax.external_tokens.length > 0) {
      this.add_external_token_enum();
      this.add_external_scanner_symbol_map();
      this.add_external_scanner_states();
    }
    this.add_parser_export();
    return `${this.out.join('\n')}\n`;
  }

  // A word token that no parse state uses has no id and needs no keyword lexer.
  has_keyword_lexer() {
    return this.syntax.word_token !== null && this.symbol_ids.has(this.syntax.word_token);
  }

  token_count() {
    return this.table.symbols.filter((s) => {
      if (r.is_terminal(s) || s === r.SYM_END) return true;
      if (r.is_external(s)) return this.syntax.external_tokens[r.sym_index(s)].corresponding_internal_token === null;
      return false;
    }).length;
  }

  add_stats() {
    this.line('#define LANGUAGE_VERSION 14');
    this.line(`#define STATE_COUNT ${this.table.states.length}`);
    this.line(`#define LARGE_STATE_COUNT ${this.large_state_count}`);
    this.line(`#define SYMBOL_COUNT ${this.table.symbols.length}`);
    this.line(`#define ALIAS_COUNT ${this.unique_aliases.length}`);
    this.line(`#define TOKEN_COUNT ${this.token_count()}`);
    this.line(`#define EXTERNAL_TOKEN_COUNT ${this.syntax.external_tokens.length}`);
    this.line(`#define FIELD_COUNT ${this.field_names.length}`);
    this.line(`#define MAX_ALIAS_SEQUENCE_LENGTH ${this.table.max_aliased_production_length}`);
    this.line(`#define PRODUCTION_ID_COUNT ${this.table.production_infos.length}`);
    this.line();
  }

  alias_id(alias) {
    return this.alias_ids.get(r.alias_key(alias));
  }

  add_symbol_enum() {
    this.line('enum ts_symbol_identifiers {');
    this.symbol_order.set(r.SYM_END, 0);
    let i = 1;
    for (const symbol of this.table.symbols) {
      if (symbol === r.SYM_END) continue;
      this.symbol_order.set(symbol, i);
      this.line(`  ${this.symbol_ids.get(symbol)} = ${i},`);
      i += 1;
    }
    for (const alias of this.unique_aliases) {
      this.line(`  ${this.alias_id(alias)} = ${i},`);
      i += 1;
    }
    this.line('};');
    this.line();
  }

  add_symbol_names() {
    this.line('static const char * const ts_symbol_names[] = {');
    for (const symbol of this.table.symbols) {
      const alias = this.default_aliases.get(symbol);
      const name = alias ? alias.value : this.metadata_for_symbol(symbol)[0];
      this.line(`  [${this.symbol_ids.get(symbol)}] = "${sanitize_string(name)}",`);
    }
    for (const alias of this.unique_aliases) {
      this.line(`  [${this.alias_id(alias)}] = "${sanitize_string(alias.value)}",`);
    }
    this.line('};');
    this.line();
  }

  add_symbol_map() {
    this.line('static const TSSymbol ts_symbol_map[] = {');
    for (const symbol of this.table.symbols) {
      this.line(`  [${this.symbol_ids.get(symbol)}] = ${this.symbol_ids.get(this.symbol_map.get(symbol))},`);
    }
    for (const alias of this.unique_aliases) {
      this.line(`  [${this.alias_id(alias)}] = ${this.alias_id(alias)},`);
    }
    this.line('};');
    this.line();
  }

  add_symbol_metadata() {
    this.line('static const TSSymbolMetadata ts_symbol_metadata[] = {');
    for (const symbol of this.table.symbols) {
      this.line(`  [${this.symbol_ids.get(symbol)}] = {`);
      const alias = this.default_aliases.get(symbol);
      if (alias) {
        this.line('    .visible = true,');
        this.line(`    .named = ${alias.is_named},`);
      } else {
        switch (this.metadata_for_symbol(symbol)[1]) {
          case r.NAMED:
            this.line('    .visible = true,');
            this.line('    .named = true,');
            break;
          case r.ANONYMOUS:
            this.line('    .visible = true,');
            this.line('    .named = false,');
            break;
          case r.HIDDEN:
            this.line('    .visible = false,');
            this.line('    .named = true,');
            if (this.syntax.supertype_symbols.includes(symbol)) this.line('    .supertype = true,');
            break;
          default:
            this.line('    .visible = false,');
            this.line('    .named = false,');
        }
      }
      this.line('  },');
    }
    for (const alias of this.unique_aliases) {
      this.line(`  [${this.alias_id(alias)}] = {`);
      this.line('    .visible = true,');
      this.line(`    .named = ${alias.is_named},`);
      this.line('  },');
    }
    this.line('};');
    this.line();
  }

  field_id(name) {
    return `field_${name}`;
  }

  add_field_enum() {
    this.line('enum ts_field_identifiers {');
    this.field_names.forEach((name, i) => this.line(`  ${this.field_id(name)} = ${i + 1},`));
    this.line('};');
    this.line();
  }

  add_field_names() {
    this.line('static const char * const ts_field_names[] = {');
    this.line('  [0] = NULL,');
    for (const name of this.field_names) this.line(`  [${this.field_id(name)}] = "${name}",`);
    this.line('};');
    this.line();
  }

  add_field_sequences() {
    const flat_maps = [[0, []]];
    let next_index = 0;
    const map_id = (flat) => {
      const key = JSON.stringify(flat);
      const found = flat_maps.find(([, m]) => JSON.stringify(m) === key);
      if (found) return found[0];
      const id = next_index;
      flat_maps.push([id, flat]);
      next_index += flat.length;
      return id;
    };
    const slices = this.table.production_infos.map((info) => {
      if (info.field_map.length === 0) return [0, 0];
      const flat = [];
      for (const [name, locations] of info.field_map) {
        for (const l of locations) flat.push([name, l.index, l.inherited]);
      }
      return [map_id(flat), flat.length];
    });
    this.line('static const TSFieldMapSlice ts_field_map_slices[PRODUCTION_ID_COUNT] = {');
    slices.forEach(([index, length], p) => {
      if (length > 0) this.line(`  [${p}] = {.index = ${index}, .length = ${length}},`);
    });
    this.line('};');
    this.line();
    this.line('static const TSFieldMapEntry ts_field_map_entries[] = {');
    for (const [index, entries] of flat_maps.slice(1)) {
      this.line(`  [${index}] =`);
      for (const [name, child, inherited] of entries) {
        this.line(`    {${this.field_id(name)}, ${child}${inherited ? ', .inherited = true' : ''}},`);
      }
    }
    this.line('};');
    this.line();
  }

  add_alias_sequences() {
    this.line('static const TSSymbol ts_alias_sequences[PRODUCTION_ID_COUNT][MAX_ALIAS_SEQUENCE_LENGTH] = {');
    this.table.production_infos.forEach((info, i) => {
      if (info.alias_sequence.length === 0) {
        if (i === 0) this.line('  [0] = {0},');
        return;
      }
      this.line(`  [${i}] = {`);
      info.alias_sequence.forEach((alias, j) => {
        if (alias !== null) this.line(`    [${j}] = ${this.alias_id(alias)},`);
      });
      this.line('  },');
    });
    this.line('};');
    this.line();
  }

  add_non_terminal_alias_map() {
    const by_symbol = new Map();
    for (const v of this.syntax.variables) {
      for (const p of v.productions) {
        for (const step of p.steps) {
          if (step.alias === null || !r.is_non_terminal(step.symbol)) continue;
          const d = this.default_aliases.get(step.symbol);
          if (d && r.alias_equal(d, step.alias)) continue;
          if (!this.symbol_ids.has(step.symbol)) continue;
          const alias_id = this.alias_id(step.alias);
          if (alias_id === undefined) continue;
          if (!by_symbol.has(step.symbol)) by_symbol.set(step.symbol, []);
          const list = by_symbol.get(step.symbol);
          if (!list.includes(alias_id)) list.push(alias_id);
        }
      }
    }
    this.line('static const uint16_t ts_non_terminal_alias_map[] = {');
    for (const symbol of [...by_symbol.keys()].sort((a, b) => a - b)) {
      const ids = by_symbol.get(symbol).sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
      this.line(`  ${this.symbol_ids.get(symbol)}, ${1 + ids.length},`);
      this.line(`    ${this.symbol_ids.get(this.symbol_map.get(symbol))},`);
      for (const id of ids) this.line(`    ${id},`);
    }
    this.line('  0,');
    this.line('};');
    this.line();
  }

  add_primary_state_ids() {
    this.line('static const TSStateId ts_primary_state_ids[STATE_COUNT] = {');
    const first_for_core = new Map();
    this.table.states.forEach((state, i) => {
      if (!first_for_core.has(state.core_id)) first_for_core.set(state.core_id, i);
      this.line(`  [${i}] = ${first_for_core.get(state.core_id)},`);
    });
    this.line('};');
    this.line();
  }

  // The characters each transition tests: sorted inclusive ranges, where
  // characters handled by earlier transitions of the state may go either way.
  // A set containing the highest code point is tested by its complement,
  // always excluding NUL (the lookahead at end of input).
  transition_summaries(state) {
    let ruled_out = [];
    return state.advance_actions.map((action) => {
      const chars = action.characters;
      const included = !cs.set_contains(chars, cs.MAX_CHAR);
      let ranges;
      if (included) {
        ranges = cs.simplify_ignoring(chars, ruled_out);
        ruled_out = cs.set_union(ruled_out, chars);
      } else {
        ranges = cs.simplify_ignoring(cs.set_negate(chars), ruled_out);
        ranges.unshift([0, 0]);
      }
      return { action, included, ranges, helper: null };
    });
  }

  // The token a lexer state leads to, found breadth-first (names helpers).
  symbol_for_lex_state(lex_table, start) {
    const ids = [start];
    for (let i = 0; i < ids.length; i++) {
      const state = lex_table.states[ids[i]];
      if (state.accept_action !== null) return state.accept_action;
      for (const a of state.advance_actions) if (!ids.includes(a.state)) ids.push(a.state);
    }
    return null;
  }

  add_lex_function(name, lex_table, extract_helpers) {
    const summaries = lex_table.states.map((state) => this.transition_summaries(state));
    // Large character sets become helper functions shared by all states.
    const helpers = [];
    if (extract_helpers) {
      for (const list of summaries) {
        for (const t of list) {
          if (t.ranges.length <= LARGE_CHARACTER_RANGE_COUNT) continue;
          if (t.included && t.ranges[0][0] === 0) continue; // keeps its end-of-input guard inline
          const key = JSON.stringify(t.ranges);
          let helper = helpers.find((h) => h.key === key);
          if (!helper) {
            const symbol = this.symbol_for_lex_state(lex_table, t.action.state);
            if (symbol === null) continue;
            const index = helpers.filter((h) => h.symbol === symbol).length + 1;
            helper = { key, symbol, index, ranges: t.ranges, name: `${this.symbol_ids.get(symbol)}_character_set_${index}` };
            helpers.push(helper);
          }
          t.helper = helper;
        }
      }
      helpers.sort((a, b) => (this.symbol_order.get(a.symbol) - this.symbol_order.get(b.symbol)) || a.index - b.index);
      for (const h of helpers) {
        this.line(`static inline bool ${h.name}(int32_t c) {`);
        this.line(`  return ${this.character_tree(h.ranges, '  ')};`);
        this.line('}');
        this.line();
      }
    }
    this.line(`static bool ${name}(TSLexer *lexer, TSStateId state) {`);
    this.line('  START_LEXER();');
    this.line('  eof = lexer->eof(lexer);');
    this.line('  switch (state) {');
    lex_table.states.forEach((state, i) => {
      this.line(`    case ${i}:`);
      this.add_lex_state(state, summaries[i]);
    });
    this.line('    default:');
    this.line('      return false;');
    this.line('  }');
    this.line('}');
    this.line();
  }

  // A balanced tree of comparisons: is `c` in one of the sorted ranges?
  character_tree(ranges, indent) {
    if (ranges.length === 1) {
      const [lo, hi] = ranges[0];
      return lo === hi ? `c == ${c_character(lo)}` : `(${c_character(lo)} <= c && c <= ${c_character(hi)})`;
    }
    const mid = ranges.length >> 1;
    const deeper = `${indent}  `;
    return `(c < ${c_character(ranges[mid][0])}\n${deeper}? ${this.character_tree(ranges.slice(0, mid), deeper)}` +
      `\n${deeper}: ${this.character_tree(ranges.slice(mid), deeper)})`;
  }

  add_lex_state(state, summaries) {
    const indent = '      ';
    if (state.accept_action !== null) this.line(`${indent}ACCEPT_TOKEN(${this.symbol_ids.get(state.accept_action)});`);
    if (state.eof_action) this.line(`${indent}if (eof) ADVANCE(${state.eof_action.state});`);
    for (const { action, included, ranges, helper } of summaries) {
      const step = action.in_main_token ? `ADVANCE(${action.state});` : `SKIP(${action.state})`;
      if (helper) {
        this.line(`${indent}if (${included ? '' : '!'}${helper.name}(lookahead)) ${step}`);
      } else if (ranges.length === 0) {
        this.line(indent + step);
      } else {
        this.line(`${indent}if (${this.range_conditions(ranges, included, `\n${indent}    `)}) ${step}`);
      }
    }
    this.line(`${indent}END_STATE();`);
  }

  range_conditions(ranges, included, line_break) {
    const parts = [];
    for (const [lo, hi] of ranges) {
      if (included) {
        let s;
        if (hi === lo) s = `lookahead == ${c_character(lo)}`;
        else if (hi === lo + 1) s = `lookahead == ${c_character(lo)} ||${line_break}lookahead == ${c_character(hi)}`;
        else s = `(${c_character(lo)} <= lookahead && lookahead <= ${c_character(hi)})`;
        // NUL is the lookahead at end of input: it must not take the transition then.
        parts.push(lo === 0 ? `(!eof && ${s.includes(' || ') ? `(${s})` : s})` : s);
      } else if (hi === lo) {
        parts.push(`lookahead != ${c_character(lo)}`);
      } else if (hi === lo + 1) {
        parts.push(`lookahead != ${c_character(lo)} &&${line_break}lookahead != ${c_character(hi)}`);
      } else if (lo !== 0) {
        parts.push(`(lookahead < ${c_character(lo)} || ${c_character(hi)} < lookahead)`);
      } else {
        parts.push(`lookahead > ${c_character(hi)}`);
      }
    }
    return parts.join(included ? ` ||${line_break}` : ` &&${line_break}`);
  }

  add_lex_modes() {
    this.line('static const TSLexMode ts_lex_modes[STATE_COUNT] = {');
    this.table.states.forEach((state, i) => {
      if (t.is_end_of_non_terminal_extra(state)) {
        this.line(`  [${i}] = {(TSStateId)(-1)},`);
      } else if (state.external_lex_state_id > 0) {
        this.line(`  [${i}] = {.lex_state = ${state.lex_state_id}, .external_lex_state = ${state.external_lex_state_id}},`);
      } else {
        this.line(`  [${i}] = {.lex_state = ${state.lex_state_id}},`);
      }
    });
    this.line('};');
    this.line();
  }

  add_parse_table() {
    const entries = new Map();
    const entry_list = [];
    let next_index = 0;
    const entry_id = (entry) => {
      const key = t.entry_key(entry);
      let id = entries.get(key);
      if (id === undefined) {
        id = next_index;
        entries.set(key, id);
        entry_list.push([id, entry]);
        next_index += 1 + entry.actions.length;
      }
      return id;
    };
    entry_id({ actions: [], reusable: false });

    const order = (symbol) => this.symbol_order.get(symbol);
    const sorted_terminals = (state) => [...state.terminal_entries].sort((a, b) => order(a[0]) - order(b[0]));

    this.line('static const uint16_t ts_parse_table[LARGE_STATE_COUNT][SYMBOL_COUNT] = {');
    for (let i = 0; i < this.large_state_count; i++) {
      const state = this.table.states[i];
      this.line(`  [${i}] = {`);
      for (const [symbol, goto] of [...state.nonterminal_entries].sort((a, b) => a[0] - b[0])) {
        this.line(`    [${this.symbol_ids.get(symbol)}] = STATE(${goto.type === 'goto' ? goto.state : i}),`);
      }
      for (const [symbol, entry] of sorted_terminals(state)) {
        this.line(`    [${this.symbol_ids.get(symbol)}] = ACTIONS(${entry_id(entry)}),`);
      }
      this.line('  },');
    }
    this.line('};');
    this.line();

    const state_count = this.table.states.length;
    if (this.large_state_count < state_count) {
      this.line('static const uint16_t ts_small_parse_table[] = {');
      let index = 0;
      const small_indices = [];
      for (let i = this.large_state_count; i < state_count; i++) {
        const state = this.table.states[i];
        small_indices.push(index);
        const groups = new Map();
        const add = (value, kind, symbol) => {
          const key = `${kind}:${value}`;
          if (!groups.has(key)) groups.set(key, { value, kind, symbols: [] });
          groups.get(key).symbols.push(symbol);
        };
        for (const [symbol, entry] of sorted_terminals(state)) add(entry_id(entry), 0, symbol);
        for (const [symbol, goto] of state.nonterminal_entries) add(goto.type === 'goto' ? goto.state : i, 1, symbol);
        const list = [...groups.values()].sort((a, b) => (a.symbols.length - b.symbols.length) ||
          (a.kind - b.kind) || (a.value - b.value) || (a.symbols[0] - b.symbols[0]));
        this.line(`  [${index}] = ${list.length},`);
        for (const g of list) {
          this.line(`    ${g.kind === 1 ? 'STATE' : 'ACTIONS'}(${g.value}), ${g.symbols.length},`);
          for (const symbol of g.symbols.sort((a, b) => a - b)) this.line(`      ${this.symbol_ids.get(symbol)},`);
        }
        index += 1 + list.reduce((n, g) => n + 2 + g.symbols.length, 0);
      }
      this.line('};');
      this.line();
      this.line('static const uint32_t ts_small_parse_table_map[] = {');
      for (let i = this.large_state_count; i < state_count; i++) {
        this.line(`  [SMALL_STATE(${i})] = ${small_indices[i - this.large_state_count]},`);
      }
      this.line('};');
      this.line();
    }

    this.action_list_size = next_index;
    this.line('static const TSParseActionEntry ts_parse_actions[] = {');
    for (const [id, entry] of entry_list) {
      let s = `  [${id}] = {.entry = {.count = ${entry.actions.length}, .reusable = ${entry.reusable}}},`;
      for (const action of entry.actions) s += ` ${this.render_action(action)},`;
      this.line(s);
    }
    this.line('};');
    this.line();
  }

  render_action(action) {
    switch (action.type) {
      case t.ACCEPT: return 'ACCEPT_INPUT()';
      case t.RECOVER: return 'RECOVER()';
      case t.SHIFT_EXTRA: return 'SHIFT_EXTRA()';
      case t.SHIFT: return action.is_repetition ? `SHIFT_REPEAT(${action.state})` : `SHIFT(${action.state})`;
      case t.REDUCE: {
        let s = `REDUCE(${this.symbol_ids.get(action.symbol)}, ${action.child_count}`;
        if (action.dynamic_precedence !== 0) s += `, .dynamic_precedence = ${action.dynamic_precedence}`;
        if (action.production_id !== 0) s += `, .production_id = ${action.production_id}`;
        return `${s})`;
      }
      default: throw new Error('unknown action');
    }
  }

  external_token_id(token) {
    return `ts_external_token_${sanitize_identifier(token.name)}`;
  }

  add_external_token_enum() {
    this.line('enum ts_external_scanner_symbol_identifiers {');
    this.syntax.external_tokens.forEach((token, i) => this.line(`  ${this.external_token_id(token)} = ${i},`));
    this.line('};');
    this.line();
  }

  add_external_scanner_symbol_map() {
    this.line('static const TSSymbol ts_external_scanner_symbol_map[EXTERNAL_TOKEN_COUNT] = {');
    this.syntax.external_tokens.forEach((token, i) => {
      const symbol = token.corresponding_internal_token !== null ? token.corresponding_internal_token : r.external(i);
      const id = this.symbol_ids.has(symbol) ? this.symbol_ids.get(symbol) : '0';
      this.line(`  [${this.external_token_id(token)}] = ${id},`);
    });
    this.line('};');
    this.line();
  }

  add_external_scanner_states() {
    const rows = this.table.external_lex_states;
    this.line(`static const bool ts_external_scanner_states[${rows.length}][EXTERNAL_TOKEN_COUNT] = {`);
    rows.forEach((row, i) => {
      if (row.length === 0) return;
      this.line(`  [${i}] = {`);
      for (const index of row) this.line(`    [${this.external_token_id(this.syntax.external_tokens[index])}] = true,`);
      this.line('  },');
    });
    this.line('};');
    this.line();
  }

  add_parser_export() {
    const fn = `tree_sitter_${this.name}`;
    const scanner = `${fn}_external_scanner`;
    const has_externals = this.syntax.external_tokens.length > 0;
    this.line('#ifdef __cplusplus');
    this.line('extern "C" {');
    this.line('#endif');
    if (has_externals) {
      this.line(`void *${scanner}_create(void);`);
      this.line(`void ${scanner}_destroy(void *);`);
      this.line(`bool ${scanner}_scan(void *, TSLexer *, const bool *);`);
      this.line(`unsigned ${scanner}_serialize(void *, char *);`);
      this.line(`void ${scanner}_deserialize(void *, const char *, unsigned);`);
      this.line();
    }
    this.line('#ifdef _WIN32');
    this.line('#define extern __declspec(dllexport)');
    this.line('#endif');
    this.line();
    this.line(`extern const TSLanguage *${fn}(void) {`);
    this.line('  static const TSLanguage language = {');
    this.line('    .version = LANGUAGE_VERSION,');
    this.line('    .symbol_count = SYMBOL_COUNT,');
    this.line('    .alias_count = ALIAS_COUNT,');
    this.line('    .token_count = TOKEN_COUNT,');
    this.line('    .external_token_count = EXTERNAL_TOKEN_COUNT,');
    this.line('    .state_count = STATE_COUNT,');
    this.line('    .large_state_count = LARGE_STATE_COUNT,');
    this.line('    .production_id_count = PRODUCTION_ID_COUNT,');
    this.line('    .field_count = FIELD_COUNT,');
    this.line('    .max_alias_sequence_length = MAX_ALIAS_SEQUENCE_LENGTH,');
    this.line('    .parse_table = &ts_parse_table[0][0],');
    if (this.large_state_count < this.table.states.length) {
      this.line('    .small_parse_table = ts_small_parse_table,');
      this.line('    .small_parse_table_map = ts_small_parse_table_map,');
    }
    this.line('    .parse_actions = ts_parse_actions,');
    this.line('    .symbol_names = ts_symbol_names,');
    if (this.field_names.length > 0) {
      this.line('    .field_names = ts_field_names,');
      this.line('    .field_map_slices = ts_field_map_slices,');
      this.line('    .field_map_entries = ts_field_map_entries,');
    }
    this.line('    .symbol_metadata = ts_symbol_metadata,');
    this.line('    .public_symbol_map = ts_symbol_map,');
    this.line('    .alias_map = ts_non_terminal_alias_map,');
    this.line('    .alias_sequences = &ts_alias_sequences[0][0],');
    this.line('    .lex_modes = ts_lex_modes,');
    this.line('    .lex_fn = ts_lex,');
    if (this.has_keyword_lexer()) {
      this.line('    .keyword_lex_fn = ts_lex_keywords,');
      this.line(`    .keyword_capture_token = ${this.symbol_ids.get(this.syntax.word_token)},`);
    }
    if (has_externals) {
      this.line('    .external_scanner = {');
      this.line('      &ts_external_scanner_states[0][0],');
      this.line('      ts_external_scanner_symbol_map,');
      this.line(`      ${scanner}_create,`);
      this.line(`      ${scanner}_destroy,`);
      this.line(`      ${scanner}_scan,`);
      this.line(`      ${scanner}_serialize,`);
      this.line(`      ${scanner}_deserialize,`);
      this.line('    },');
    }
    this.line('    .primary_state_ids = ts_primary_state_ids,');
    this.line('  };');
    this.line('  return &language;');
    this.line('}');
    this.line('#ifdef __cplusplus');
    this.line('}');
    this.line('#endif');
  }
}

// The runtime stores states, symbols, action indices and lexer states in 16
// bits and child counts in 8 bits: a grammar beyond that cannot be rendered.
function check_limits(renderer) {
  const { table } = renderer;
  const fail = (what) => {
    throw new GrammarError(`The grammar is too large for the runtime's tables: ${what}`);
  };
  if (table.states.length > 0xfffe) fail(`${table.states.length} parse states (at most 65534)`);
  const ids = table.symbols.length + renderer.unique_aliases.length;
  if (ids > 0xfffd) fail(`${ids} symbols and aliases (at most 65533)`);
  if (renderer.main_lex_table.states.length > 0xfffe) fail(`${renderer.main_lex_table.states.length} lexer states`);
  if (table.max_aliased_production_length > 0xff) {
    fail(`a production of ${table.max_aliased_production_length} steps (at most 255)`);
  }
  for (const state of table.states) {
    for (const entry of state.terminal_entries.values()) {
      if (entry.actions.length > 0xff) fail(`${entry.actions.length} actions for one lookahead (at most 255)`);
    }
  }
}

function render_c_code(name, tables, syntax, lexical, default_aliases) {
  const renderer = new Renderer(name, tables, syntax, lexical, default_aliases);
  const text = renderer.generate();
  check_limits(renderer);
  if (renderer.action_list_size > 0x10000) {
    throw new GrammarError(
      `The grammar is too large for the runtime's tables: ${renderer.action_list_size} action slots (at most 65536)`);
  }
  return text;
}

module.exports = { render_c_code, sanitize_identifier };
