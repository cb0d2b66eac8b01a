'use strict';
// Parser for the regular-expression subset accepted in grammar patterns.
// Patterns are written in JavaScript syntax in grammar.js; they are read with
// the conventions of the upstream generator: \d, \w and \s are ASCII-only,
// `.` is any character except a newline, anchors and look-around are errors.

const cs = require('./char_set');
const { unicode_property_set } = require('./unicode');

class RegexError extends Error {}

// Characters that may be escaped redundantly in JavaScript patterns.
const REDUNDANT_ESCAPES = new Set(['!', "'", '"', '/']);

function preprocess(source) {
  // A brace group that cannot be a counted repetition or a code point escape
  // is taken literally (only the first such group, as upstream does).
  const content = source.replace(
    /(^|[^\\pP])\{([^}]*[^0-9A-Fa-f,}][^}]*)\}/,
    (m, before, inner) => `${before}\\{${inner}\\}`,
  );
  let result = '';
  let escaped = false;
  for (const c of content) {
    if (escaped) {
      if (!REDUNDANT_ESCAPES.has(c)) result += '\\';
      result += c;
      escaped = false;
    } else if (c === '\\') {
      escaped = true;
    } else {
      result += c;
    }
  }
  if (escaped) result += '\\';
  return result;
}

const DIGIT = cs.range_set(0x30, 0x39);
const SPACE = [0x09, 0x0e, 0x20, 0x21]; // \t \n \v \f \r and space
const WORD = cs.set_union(
  cs.set_union(cs.range_set(0x30, 0x39), cs.range_set(0x41, 0x5a)),
  cs.set_union(cs.char_set_of(0x5f), cs.range_set(0x61, 0x7a)),
);

function other_case(c) {
  if (c >= 0x61 && c <= 0x7a) return c - 0x20;
  if (c >= 0x41 && c <= 0x5a) return c + 0x20;
  return c;
}

function with_other_case(set) {
  let result = set;
  for (const [lo, hi] of [[0x41, 0x5b], [0x61, 0x7b]]) {
    const part = cs.set_intersection(set, [lo, hi]);
    for (let i = 0; i < part.length; i += 2) {
      result = cs.set_union(result, [other_case(part[i]), other_case(part[i + 1] - 1) + 1]);
    }
  }
  return result;
}

class Parser {
  constructor(source, case_insensitive) {
    this.chars = Array.from(source).map((c) => c.codePointAt(0));
    this.pos = 0;
    this.ci = case_insensitive;
    this.source = source;
  }

  error(message) {
    return new RegexError(`${message} in pattern /${this.source}/ at offset ${this.pos}`);
  }

  peek(offset = 0) {
    return this.chars[this.pos + offset];
  }

  eat(c) {
    if (this.peek() === c) {
      this.pos++;
      return true;
    }
    return false;
  }

  parse() {
    const ast = this.parse_alternation();
    if (this.pos < this.chars.length) throw this.error('Unmatched closing parenthesis');
    return ast;
  }

  parse_alternation() {
    const branches = [this.parse_concat()];
    while (this.eat(0x7c /* | */)) branches.push(this.parse_concat());
    return branches.length === 1 ? branches[0] : { type: 'alt', asts: branches };
  }

  parse_concat() {
    const items = [];
    for (;;) {
      const c = this.peek();
      if (c === undefined || c === 0x7c || c === 0x29 /* ) */) break;
      if (c === 0x2a || c === 0x2b || c === 0x3f || (c === 0x7b && this.is_counted_repetition())) {
        if (items.length === 0) throw this.error('Repetition operator missing expression');
        items.push(this.parse_repetition(items.pop()));
        continue;
      }
      items.push(this.parse_atom());
    }
    if (items.length === 0) return { type: 'empty' };
    return items.length === 1 ? items[0] : { type: 'concat', asts: items };
  }

  is_counted_repetition() {
    let i = this.pos + 1;
    let seen_digit = false;
    while (i < this.chars.length && this.chars[i] >= 0x30 && this.chars[i] <= 0x39) {
      i++;
      seen_digit = true;
    }
    if (!seen_digit) return false;
    if (this.chars[i] === 0x2c) {
      i++;
      while (i < this.chars.length && this.chars[i] >= 0x30 && this.chars[i] <= 0x39) i++;
    }
    return this.chars[i] === 0x7d;
  }

  parse_repetition(ast) {
    const c = this.chars[this.pos++];
    let rep;
    if (c === 0x2a) rep = { kind: 'zero_or_more' };
    else if (c === 0x2b) rep = { kind: 'one_or_more' };
    else if (c === 0x3f) rep = { kind: 'zero_or_one' };
    else {
      const min = this.parse_number();
      if (this.eat(0x2c)) {
        if (this.peek() === 0x7d) rep = { kind: 'at_least', min };
        else rep = { kind: 'bounded', min, max: this.parse_number() };
      } else {
        rep = { kind: 'exactly', min };
      }
      if (!this.eat(0x7d)) throw this.error('Unclosed counted repetition');
      if (rep.kind === 'bounded' && rep.max < rep.min) throw this.error('Invalid counted repetition');
    }
    this.eat(0x3f); // laziness has no meaning for a lexer
    return { type: 'repeat', rep, ast };
  }

  parse_number() {
    let n = 0;
    let any = false;
    while (this.peek() >= 0x30 && this.peek() <= 0x39) {
      n = n * 10 + (this.chars[this.pos++] - 0x30);
      any = true;
    }
    if (!any) throw this.error('Expected a number');
    return n;
  }

  parse_atom() {
    const c = this.chars[this.pos++];
    switch (c) {
      case 0x28: { // (
        if (this.eat(0x3f)) {
          if (this.eat(0x3a)) { // (?:
          } else if (this.peek() === 0x3c && this.peek(1) !== 0x3d && this.peek(1) !== 0x21) {
            this.skip_group_name(0x3e);
          } else if (this.peek() === 0x50 && this.peek(1) === 0x3c) {
            this.pos++;
            this.skip_group_name(0x3e);
          } else if (this.peek() === 0x3d || this.peek() === 0x21 || this.peek() === 0x3c) {
            throw this.error('Look-around assertions are not supported');
          } else {
            throw this.error('Regex flags are not supported');
          }
        }
        const ast = this.parse_alternation();
        if (!this.eat(0x29)) throw this.error('Unclosed group');
        return { type: 'group', ast };
      }
      case 0x5b: // [
        return this.class_node(this.parse_bracket_class());
      case 0x2e: // .
        return { type: 'class', set: cs.set_negate(cs.char_set_of(0x0a)) };
      case 0x5e: // ^
      case 0x24: // $
        throw this.error('Assertions are not supported');
      case 0x5c: // backslash
        return this.parse_escape_atom();
      default:
        return this.literal_node(c);
    }
  }

  skip_group_name(terminator) {
    this.pos++;
    while (this.pos < this.chars.length && this.peek() !== terminator) this.pos++;
    if (!this.eat(terminator)) throw this.error('Unclosed group name');
  }

  literal_node(c) {
    let set = cs.char_set_of(c);
    if (this.ci && other_case(c) !== c) set = cs.set_add_char(set, other_case(c));
    return { type: 'class', set };
  }

  class_node(set) {
    return { type: 'class', set: this.ci ? with_other_case(set) : set };
  }

  parse_escape_atom() {
    const c = this.peek();
    if (c === undefined) throw this.error('Incomplete escape');
    if (c === 0x62 || c === 0x42 || c === 0x41 || c === 0x7a) throw this.error('Assertions are not supported');
    const cls = this.try_parse_class_escape();
    if (cls) return this.class_node(cls);
    return this.literal_node(this.parse_escaped_char());
  }

  // \d \D \s \S \w \W \p{..} \P{..}; returns null for other escapes.
  try_parse_class_escape() {
    const c = this.peek();
    let set = null;
    switch (c) {
      case 0x64: set = DIGIT; break;
      case 0x44: set = cs.set_negate(DIGIT); break;
      case 0x73: set = SPACE; break;
      case 0x53: set = cs.set_negate(SPACE); break;
      case 0x77: set = WORD; break;
      case 0x57: set = cs.set_negate(WORD); break;
      case 0x70:
      case 0x50: {
        this.pos++;
        let name;
        if (this.eat(0x7b)) {
          const start = this.pos;
          while (this.pos < this.chars.length && this.peek() !== 0x7d) this.pos++;
          name = String.fromCodePoint(...this.chars.slice(start, this.pos));
          if (!this.eat(0x7d)) throw this.error('Unclosed Unicode class');
        } else {
          if (this.peek() === undefined) throw this.error('Incomplete Unicode class');
          name = String.fromCodePoint(this.chars[this.pos++]);
        }
        if (name.includes('=') || name.includes(':')) {
          throw this.error('Key-value Unicode properties are not supported');
        }
        const prop = unicode_property_set(name);
        if (!prop) throw this.error(`Unsupported Unicode character class ${name}`);
        return c === 0x50 ? cs.set_negate(prop) : prop;
      }
      default:
        return null;
    }
    this.pos++;
    return set;
  }

  parse_hex(count) {
    let n = 0;
    for (let i = 0; i < count; i++) {
      const d = this.hex_digit(this.peek());
      if (d < 0) throw this.error('Invalid hexadecimal escape');
      n = n * 16 + d;
      this.pos++;
    }
    return n;
  }

  parse_braced_hex() {
    const start = this.pos;
    let n = 0;
    while (this.hex_digit(this.peek()) >= 0) {
      n = n * 16 + this.hex_digit(this.peek());
      this.pos++;
    }
    if (this.pos === start || !this.eat(0x7d)) throw this.error('Invalid code point escape');
    if (n > cs.MAX_CHAR || (n >= 0xd800 && n <= 0xdfff)) throw this.error('Invalid code point');
    return n;
  }

  hex_digit(c) {
    if (c >= 0x30 && c <= 0x39) return c - 0x30;
    if (c >= 0x41 && c <= 0x46) return c - 0x41 + 10;
    if (c >= 0x61 && c <= 0x66) return c - 0x61 + 10;
    return -1;
  }

  parse_escaped_char() {
    const c = this.chars[this.pos++];
    switch (c) {
      case 0x6e: return 0x0a; // n
      case 0x74: return 0x09; // t
      case 0x72: return 0x0d; // r
      case 0x66: return 0x0c; // f
      case 0x76: return 0x0b; // v
      case 0x61: return 0x07; // a
      case 0x30: return 0x00; // 0
      case 0x78: // x
        if (this.eat(0x7b)) return this.parse_braced_hex();
        return this.parse_hex(2);
      case 0x75: // u
        if (this.eat(0x7b)) return this.parse_braced_hex();
        return this.parse_hex(4);
      case 0x55: // U
        if (this.eat(0x7b)) return this.parse_braced_hex();
        return this.parse_hex(8);
      default:
        if ((c >= 0x30 && c <= 0x39) || (c >= 0x41 && c <= 0x5a) || (c >= 0x61 && c <= 0x7a)) {
          this.pos--;
          throw this.error(`Unrecognized escape \\${String.fromCodePoint(c)}`);
        }
        return c;
    }
  }

  // After the opening `[`.
  parse_bracket_class() {
    const negated = this.eat(0x5e);
    let set = this.parse_class_union(true);
    for (;;) {
      const c = this.peek();
      const op = (c === 0x26 || c === 0x2d || c === 0x7e) && this.peek(1) === c ? c : null;
      if (op === null) break;
      this.pos += 2;
      const rhs = this.parse_class_union(false);
      if (op === 0x26) set = cs.set_intersection(set, rhs);
      else if (op === 0x2d) set = cs.set_difference(set, rhs);
      else set = cs.set_symmetric_difference(set, rhs);
    }
    if (!this.eat(0x5d)) throw this.error('Unclosed character class');
    return negated ? cs.set_negate(set) : set;
  }

  parse_class_union(at_start) {
    let set = cs.empty_set();
    let first = at_start;
    for (;;) {
      const c = this.peek();
      if (c === undefined) throw this.error('Unclosed character class');
      if (c === 0x5d && !first) break;
      if ((c === 0x26 || c === 0x7e) && this.peek(1) === c) break;
      if (c === 0x2d && this.peek(1) === 0x2d && !first) break;
      first = false;
      if (c === 0x5b) {
        if (this.peek(1) === 0x3a) throw this.error('ASCII character classes are not supported');
        this.pos++;
        set = cs.set_union(set, this.parse_bracket_class());
        continue;
      }
      const item = this.parse_class_item();
      if (item.set) {
        set = cs.set_union(set, item.set);
        continue;
      }
      if (this.peek() === 0x2d && this.peek(1) !== 0x5d && this.peek(1) !== undefined &&
          !(this.peek(1) === 0x2d)) {
        this.pos++;
        const end = this.parse_class_item();
        if (end.set) throw this.error('Invalid character class range');
        if (end.c < item.c) throw this.error('Invalid character class range');
        set = cs.set_add_range(set, item.c, end.c);
      } else {
        set = cs.set_add_char(set, item.c);
      }
    }
    return set;
  }

  parse_class_item() {
    const c = this.chars[this.pos++];
    if (c !== 0x5c) return { c };
    if (this.peek() === undefined) throw this.error('Incomplete escape');
    const cls = this.try_parse_class_escape();
    if (cls) return { set: cls };
    if (this.peek() === 0x62) { // \b is a backspace inside a class
      this.pos++;
      return { c: 0x08 };
    }
    return { c: this.parse_escaped_char() };
  }
}

function parse_regex(source, flags) {
  const case_insensitive = (flags || '').includes('i');
  return new Parser(preprocess(source), case_insensitive).parse();
}

module.exports = { parse_regex, RegexError, preprocess };
