'use strict';
// Sets of Unicode code points as sorted, disjoint, non-adjacent half-open
// ranges stored flat: [start0, end0, start1, end1, ...]. The universe ends at
// CHAR_LIMIT; a set that contains MAX_CHAR is a "negated" set for rendering.

const MAX_CHAR = 0x10ffff;
const CHAR_LIMIT = 0x110000;

function empty_set() {
  return [];
}

function char_set_of(c) {
  return [c, c + 1];
}

function range_set(lo, hi_inclusive) {
  if (hi_inclusive < lo) [lo, hi_inclusive] = [hi_inclusive, lo];
  return [lo, hi_inclusive + 1];
}

function set_is_empty(s) {
  return s.length === 0;
}

function set_contains(s, c) {
  let lo = 0;
  let hi = s.length / 2;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (s[2 * mid + 1] <= c) lo = mid + 1;
    else if (s[2 * mid] > c) hi = mid;
    else return true;
  }
  return false;
}

function set_union(a, b) {
  if (a.length === 0) return b.slice();
  if (b.length === 0) return a.slice();
  const out = [];
  let i = 0;
  let j = 0;
  while (i < a.length || j < b.length) {
    let s;
    let e;
    if (j >= b.length || (i < a.length && a[i] <= b[j])) {
      s = a[i];
      e = a[i + 1];
      i += 2;
    } else {
      s = b[j];
      e = b[j + 1];
      j += 2;
    }
    const n = out.length;
    if (n > 0 && out[n - 1] >= s) {
      if (e > out[n - 1]) out[n - 1] = e;
    } else {
      out.push(s, e);
    }
  }
  return out;
}

function set_add_char(s, c) {
  return set_union(s, [c, c + 1]);
}

function set_add_range(s, lo, hi_inclusive) {
  return set_union(s, range_set(lo, hi_inclusive));
}

function set_negate(s) {
  const out = [];
  let prev = 0;
  for (let i = 0; i < s.length; i += 2) {
    if (s[i] > prev) out.push(prev, s[i]);
    prev = s[i + 1];
  }
  if (prev < CHAR_LIMIT) out.push(prev, CHAR_LIMIT);
  return out;
}

function set_intersection(a, b) {
  const out = [];
  let i = 0;
  let j = 0;
  while (i < a.length && j < b.length) {
    const s = Math.max(a[i], b[j]);
    const e = Math.min(a[i + 1], b[j + 1]);
    if (s < e) out.push(s, e);
    if (a[i + 1] < b[j + 1]) i += 2;
    else j += 2;
  }
  return out;
}

function set_difference(a, b) {
  return set_intersection(a, set_negate(b));
}

function set_symmetric_difference(a, b) {
  return set_union(set_difference(a, b), set_difference(b, a));
}

function sets_intersect(a, b) {
  let i = 0;
  let j = 0;
  while (i < a.length && j < b.length) {
    if (a[i + 1] <= b[j]) i += 2;
    else if (b[j + 1] <= a[i]) j += 2;
    else return true;
  }
  return false;
}

function sets_equal(a, b) {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

function set_size(s) {
  let n = 0;
  for (let i = 0; i < s.length; i += 2) n += s[i + 1] - s[i];
  return n;
}

// Total order used to sort a lexer state's transitions: by number of
// characters, then range by range by length, then by the characters.
function compare_sets(a, b) {
  const sa = set_size(a);
  const sb = set_size(b);
  if (sa !== sb) return sa - sb;
  for (let i = 0; i < a.length && i < b.length; i += 2) {
    const la = a[i + 1] - a[i];
    const lb = b[i + 1] - b[i];
    if (la !== lb) return la - lb;
    if (a[i] !== b[i]) return a[i] - b[i];
  }
  return 0;
}

// Does `s` contain every code point of [lo, hi)?
function set_contains_range(s, lo, hi) {
  for (let i = 0; i < s.length; i += 2) {
    if (s[i] <= lo && s[i + 1] >= hi) return true;
    if (s[i] > lo) return false;
  }
  return false;
}

// Inclusive ranges covering `s`, where characters of `ruled_out` may be
// treated as either in or out (they were handled by earlier tests).
function simplify_ignoring(s, ruled_out) {
  const out = [];
  let prev = null;
  for (let i = 0; i < s.length; i += 2) {
    const lo = s[i];
    const hi = s[i + 1];
    if (set_contains_range(ruled_out, lo, hi)) continue;
    if (prev && set_contains_range(ruled_out, prev[1], lo)) {
      prev[1] = hi;
      continue;
    }
    if (prev) out.push([prev[0], prev[1] - 1]);
    prev = [lo, hi];
  }
  if (prev) out.push([prev[0], prev[1] - 1]);
  return out;
}

function set_key(s) {
  return s.join(',');
}

module.exports = {
  MAX_CHAR,
  CHAR_LIMIT,
  empty_set,
  char_set_of,
  range_set,
  set_is_empty,
  set_contains,
  set_union,
  set_add_char,
  set_add_range,
  set_negate,
  set_intersection,
  set_difference,
  set_symmetric_difference,
  sets_intersect,
  sets_equal,
  set_size,
  compare_sets,
  simplify_ignoring,
  set_key,
};
