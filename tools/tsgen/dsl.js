'use strict';
// The grammar DSL: the global functions a grammar.js file calls, and the
// evaluation of such a file into the plain grammar object that is written to
// src/grammar.json.

const path = require('path');

function alias(rule, value) {
  const result = { type: 'ALIAS', content: normalize(rule), named: false, value: null };
  switch (value === null || value === undefined ? undefined : value.constructor) {
    case String:
      result.named = false;
      result.value = value;
      return result;
    case ReferenceError:
      result.named = true;
      result.value = value.symbol.name;
      return result;
    case Object:
      if (typeof value.type === 'string' && value.type === 'SYMBOL') {
        result.named = true;
        result.value = value.name;
        return result;
      }
      break;
    default:
      break;
  }
  throw new Error(`Invalid alias value ${value}`);
}

function blank() {
  return { type: 'BLANK' };
}

function field(name, rule) {
  return { type: 'FIELD', name, content: normalize(rule) };
}

function choice(...elements) {
  return { type: 'CHOICE', members: elements.map(normalize) };
}

function optional(value) {
  check_arguments(arguments.length, optional, 'optional');
  return choice(value, blank());
}

function check_precedence(value) {
  if (value === undefined || value === null) {
    throw new Error('Missing precedence value');
  }
}

function prec(number, rule) {
  check_precedence(number);
  check_arguments(arguments.length - 1, prec, 'prec', ' and a precedence argument');
  return { type: 'PREC', value: number, content: normalize(rule) };
}

function associative_prec(type, caller_name) {
  const fn = function prec_assoc(number, rule) {
    if (rule == null) {
      rule = number;
      number = 0;
    }
    check_arguments(arguments.length - 1, fn, caller_name, ' and an optional precedence argument');
    return { type, value: number, content: normalize(rule) };
  };
  return fn;
}

prec.left = associative_prec('PREC_LEFT', 'prec.left');
prec.right = associative_prec('PREC_RIGHT', 'prec.right');

prec.dynamic = function prec_dynamic(number, rule) {
  check_precedence(number);
  check_arguments(arguments.length - 1, prec.dynamic, 'prec.dynamic', ' and a precedence argument');
  return { type: 'PREC_DYNAMIC', value: number, content: normalize(rule) };
};

function repeat(rule) {
  check_arguments(arguments.length, repeat, 'repeat');
  return { type: 'REPEAT', content: normalize(rule) };
}

function repeat1(rule) {
  check_arguments(arguments.length, repeat1, 'repeat1');
  return { type: 'REPEAT1', content: normalize(rule) };
}

function seq(...elements) {
  return { type: 'SEQ', members: elements.map(normalize) };
}

function sym(name) {
  return { type: 'SYMBOL', name };
}

function token(value) {
  return { type: 'TOKEN', content: normalize(value) };
}

token.immediate = function immediate(value) {
  return { type: 'IMMEDIATE_TOKEN', content: normalize(value) };
};

function normalize(value) {
  if (typeof value === 'undefined') throw new Error('Undefined symbol');
  if (value === null) throw new TypeError('Invalid rule: null');
  switch (value.constructor) {
    case String:
      return { type: 'STRING', value };
    case RegExp:
      return value.flags
        ? { type: 'PATTERN', value: value.source, flags: value.flags }
        : { type: 'PATTERN', value: value.source };
    case ReferenceError:
      throw value;
    default:
      if (typeof value.type === 'string') return value;
      throw new TypeError(`Invalid rule: ${value.toString()}`);
  }
}

function rule_builder(rule_map) {
  return new Proxy({}, {
    get(target, property_name) {
      const symbol = sym(property_name);
      if (!rule_map || Object.prototype.hasOwnProperty.call(rule_map, property_name)) return symbol;
      const error = new ReferenceError(`Undefined symbol '${String(property_name)}'`);
      error.symbol = symbol;
      return error;
    },
  });
}

function grammar(base_grammar, options) {
  if (!options) {
    options = base_grammar;
    base_grammar = {
      name: null,
      rules: {},
      extras: [normalize(/\s/)],
      conflicts: [],
      externals: [],
      inline: [],
      supertypes: [],
      precedences: [],
    };
  }

  let externals = base_grammar.externals;
  if (options.externals) {
    if (typeof options.externals !== 'function') {
      throw new Error("Grammar's 'externals' property must be a function.");
    }
    const externals_rule_builder = rule_builder(null);
    const external_rules = options.externals.call(
      externals_rule_builder, externals_rule_builder, base_grammar.externals);
    if (!Array.isArray(external_rules)) {
      throw new Error("Grammar's 'externals' property must return an array of rules.");
    }
    externals = external_rules.map(normalize);
  }

  const rule_map = {};
  for (const key in options.rules) rule_map[key] = true;
  for (const key in base_grammar.rules) rule_map[key] = true;
  for (const ext of externals) {
    if (typeof ext.name === 'string') rule_map[ext.name] = true;
  }
  const builder = rule_builder(rule_map);

  const name = options.name;
  if (typeof name !== 'string') throw new Error("Grammar's 'name' property must be a string.");
  if (!/^[a-zA-Z_]\w*$/.test(name)) {
    throw new Error("Grammar's 'name' property must not start with a digit and cannot contain non-word characters.");
  }

  const rules = Object.assign({}, base_grammar.rules);
  if (options.rules) {
    if (typeof options.rules !== 'object') throw new Error("Grammar's 'rules' property must be an object.");
    for (const rule_name in options.rules) {
      const rule_fn = options.rules[rule_name];
      if (typeof rule_fn !== 'function') {
        throw new Error(`Grammar rules must all be functions. '${rule_name}' rule is not.`);
      }
      rules[rule_name] = normalize(rule_fn.call(builder, builder, base_grammar.rules[rule_name]));
    }
  }

  let extras = base_grammar.extras.slice();
  if (options.extras) {
    if (typeof options.extras !== 'function') throw new Error("Grammar's 'extras' property must be a function.");
    extras = options.extras.call(builder, builder, base_grammar.extras);
    if (!Array.isArray(extras)) throw new Error("Grammar's 'extras' function must return an array.");
    extras = extras.map(normalize);
  }

  let word = base_grammar.word;
  if (options.word) {
    word = options.word.call(builder, builder).name;
    if (typeof word !== 'string') throw new Error("Grammar's 'word' property must be a named rule.");
  }

  let conflicts = base_grammar.conflicts;
  if (options.conflicts) {
    if (typeof options.conflicts !== 'function') throw new Error("Grammar's 'conflicts' property must be a function.");
    const base_conflict_rules = base_grammar.conflicts.map((c) => c.map(sym));
    const conflict_rules = options.conflicts.call(builder, builder, base_conflict_rules);
    if (!Array.isArray(conflict_rules)) {
      throw new Error("Grammar's conflicts must be an array of arrays of rules.");
    }
    conflicts = conflict_rules.map((conflict_set) => {
      if (!Array.isArray(conflict_set)) {
        throw new Error("Grammar's conflicts must be an array of arrays of rules.");
      }
      return conflict_set.map((symbol) => normalize(symbol).name);
    });
  }

  let inline = base_grammar.inline;
  if (options.inline) {
    if (typeof options.inline !== 'function') throw new Error("Grammar's 'inline' property must be a function.");
    const base_inline_rules = base_grammar.inline.map(sym);
    const inline_rules = options.inline.call(builder, builder, base_inline_rules);
    if (!Array.isArray(inline_rules)) throw new Error("Grammar's inline must be an array of rules.");
    inline = inline_rules.map((symbol) => symbol.name);
  }

  let supertypes = base_grammar.supertypes;
  if (options.supertypes) {
    if (typeof options.supertypes !== 'function') {
      throw new Error("Grammar's 'supertypes' property must be a function.");
    }
    const base_supertype_rules = base_grammar.supertypes.map(sym);
    const supertype_rules = options.supertypes.call(builder, builder, base_supertype_rules);
    if (!Array.isArray(supertype_rules)) throw new Error("Grammar's supertypes must be an array of rules.");
    supertypes = supertype_rules.map((symbol) => symbol.name);
  }

  let precedences = base_grammar.precedences;
  if (options.precedences) {
    if (typeof options.precedences !== 'function') {
      throw new Error("Grammar's 'precedences' property must be a function");
    }
    precedences = options.precedences.call(builder, builder, base_grammar.precedences);
    if (!Array.isArray(precedences)) throw new Error("Grammar's precedences must be an array of arrays of rules.");
    precedences = precedences.map((list) => {
      if (!Array.isArray(list)) throw new Error("Grammar's precedences must be an array of arrays of rules.");
      return list.map(normalize);
    });
  }

  if (Object.keys(rules).length === 0) throw new Error('Grammar must have at least one rule.');

  return { name, word, rules, extras, conflicts, precedences, externals, inline, supertypes };
}

function check_arguments(rule_count, caller, caller_name, suffix = '') {
  if (rule_count > 1) {
    const error = new Error([
      `The \`${caller_name}\` function only takes one rule argument${suffix}.`,
      'You passed multiple rules. Did you mean to call `seq`?\n',
    ].join('\n'));
    Error.captureStackTrace(error, caller);
    throw error;
  }
}

const DSL_GLOBALS = {
  alias, blank, choice, field, grammar, optional, prec, repeat, repeat1, seq, sym, token,
  // The generator version a grammar may test for.
  TREE_SITTER_CLI_VERSION_MAJOR: 0,
  TREE_SITTER_CLI_VERSION_MINOR: 20,
  TREE_SITTER_CLI_VERSION_PATCH: 9,
};

// Evaluates grammar.js and returns the grammar as a plain JSON value.
function evaluate_grammar_file(file) {
  const saved = {};
  for (const [name, value] of Object.entries(DSL_GLOBALS)) {
    saved[name] = Object.getOwnPropertyDescriptor(global, name);
    global[name] = value;
  }
  try {
    const result = require(path.resolve(file));
    // Round-trip through JSON, exactly as the grammar file's result would be
    // serialised: undefined members disappear, key order is kept.
    return JSON.parse(JSON.stringify(result));
  } finally {
    for (const [name, descriptor] of Object.entries(saved)) {
      if (descriptor) Object.defineProperty(global, name, descriptor);
      else delete global[name];
    }
  }
}

module.exports = { evaluate_grammar_file };
