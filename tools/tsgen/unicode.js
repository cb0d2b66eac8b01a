'use strict';
// Unicode property sets (\p{...}) computed with the JavaScript engine's own
// Unicode tables: general categories (one-letter and long names), binary
// properties and scripts.

const cache = new Map();

function property_regex(name) {
  for (const candidate of [name, `Script=${name}`]) {
    try {
      return new RegExp(`^\\p{${candidate}}$`, 'u');
    } catch (e) {
      // try the next spelling
    }
  }
  return null;
}

function compute_set(re) {
  const out = [];
  let start = -1;
  for (let c = 0; c <= 0x10ffff; c++) {
    const inside = !(c >= 0xd800 && c <= 0xdfff) && re.test(String.fromCodePoint(c));
    if (inside && start < 0) start = c;
    if (!inside && start >= 0) {
      out.push(start, c);
      start = -1;
    }
  }
  if (start >= 0) out.push(start, 0x110000);
  return out;
}

// Returns the set of code points with the property, or null if unknown.
function unicode_property_set(name) {
  if (cache.has(name)) return cache.get(name);
  const re = property_regex(name);
  const result = re ? compute_set(re) : null;
  cache.set(name, result);
  return result;
}

module.exports = { unicode_property_set };
