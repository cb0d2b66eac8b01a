'use strict';
// The public structure of each node type: which children and fields it can
// have (used for inherited field entries in the parse table), and its
// rendering as node-types.json.

const r = require('./rules');
const { GrammarError } = require('./parse_grammar');

// Child types: {symbol} for a plain symbol, {alias} for an aliased one.
// Plain symbols sort before aliases.
function compare_child_types(a, b) {
  const ka = a.alias ? 1 : 0;
  const kb = b.alias ? 1 : 0;
  if (ka !== kb) return ka - kb;
  if (ka === 0) return a.symbol - b.symbol;
  return r.compare_alias(a.alias, b.alias);
}

function sorted_insert(list, value, compare) {
  let lo = 0;
  let hi = list.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    const c = compare(list[mid], value);
    if (c === 0) return false;
    if (c < 0) lo = mid + 1;
    else hi = mid;
  }
  list.splice(lo, 0, value);
  return true;
}

const insert_child_type = (list, t) => sorted_insert(list, t, compare_child_types);

const quantity_zero = () => ({ exists: false, required: false, multiple: false });
const quantity_one = () => ({ exists: true, required: true, multiple: false });

function quantity_append(q, other) {
  if (other.exists) {
    if (q.exists || other.multiple) q.multiple = true;
    if (other.required) q.required = true;
    q.exists = true;
  }
}

function quantity_union(q, other) {
  let changed = false;
  if (!q.exists && other.exists) {
    changed = true;
    q.exists = true;
  }
  if (q.required && !other.required) {
    changed = true;
    q.required = false;
  }
  if (!q.multiple && other.multiple) {
    changed = true;
    q.multiple = true;
  }
  return changed;
}

function clone_field(f) {
  return { quantity: { ...f.quantity }, types: f.types.slice() };
}

function clone_info(info) {
  const fields = new Map();
  for (const [name, f] of info.fields) fields.set(name, clone_field(f));
  return {
    fields,
    children: clone_field(info.children),
    children_without_fields: clone_field(info.children_without_fields),
    has_multi_step_production: info.has_multi_step_production,
  };
}

const default_field = () => ({ quantity: quantity_one(), types: [] });

function empty_info() {
  return {
    fields: new Map(),
    children: default_field(),
    children_without_fields: default_field(),
    has_multi_step_production: false,
  };
}

function variable_kind_for_child_type(t, syntax, lexical) {
  if (t.alias) return r.alias_kind(t.alias);
  const s = t.symbol;
  if (syntax.supertype_symbols.includes(s)) return r.NAMED;
  if (syntax.variables_to_inline.includes(s)) return r.HIDDEN;
  switch (r.sym_kind(s)) {
    case r.NON_TERMINAL: return syntax.variables[r.sym_index(s)].kind;
    case r.TERMINAL: return lexical.variables[r.sym_index(s)].kind;
    case r.EXTERNAL: return syntax.external_tokens[r.sym_index(s)].kind;
    default: return r.HIDDEN;
  }
}

function extend_sorted(list, values) {
  let changed = false;
  for (const v of values) if (insert_child_type(list, v)) changed = true;
  return changed;
}

// For every rule: its possible children (through hidden rules), its fields
// and its named children without a field, each with the types it can hold
// and a quantity (exists / required / multiple).
function get_variable_info(syntax, lexical, default_aliases) {
  const is_visible = (t) => variable_kind_for_child_type(t, syntax, lexical) >= r.ANONYMOUS;
  const is_named = (t) => variable_kind_for_child_type(t, syntax, lexical) === r.NAMED;
  const supertypes = new Set(syntax.supertype_symbols);

  let did_change = true;
  let all_initialized = false;
  const result = syntax.variables.map(() => empty_info());
  while (did_change) {
    did_change = false;
    syntax.variables.forEach((variable, i) => {
      const info = clone_info(result[i]);
      for (const production of variable.productions) {
        const field_quantities = new Map();
        const quantity_of = (name) => {
          if (!field_quantities.has(name)) field_quantities.set(name, quantity_zero());
          return field_quantities.get(name);
        };
        const children_quantity = quantity_zero();
        const children_without_fields_quantity = quantity_zero();
        let has_uninitialized_invisible_children = false;
        if (production.steps.length > 1) info.has_multi_step_production = true;

        for (const step of production.steps) {
          const child_symbol = step.symbol;
          let child_type;
          if (step.alias !== null) child_type = { alias: step.alias };
          else if (default_aliases.has(child_symbol)) child_type = { alias: default_aliases.get(child_symbol) };
          else child_type = { symbol: child_symbol };
          const child_is_hidden = !is_visible(child_type) && !supertypes.has(child_symbol);

          if (extend_sorted(info.children.types, [child_type])) did_change = true;
          if (!child_is_hidden) quantity_append(children_quantity, quantity_one());

          if (step.field_name !== null) {
            if (!info.fields.has(step.field_name)) info.fields.set(step.field_name, default_field());
            const field_info = info.fields.get(step.field_name);
            if (extend_sorted(field_info.types, [child_type])) did_change = true;
            const field_quantity = quantity_of(step.field_name);
            if (child_is_hidden && r.is_non_terminal(child_symbol)) {
              const child_info = result[r.sym_index(child_symbol)];
              if (extend_sorted(field_info.types, child_info.children.types)) did_change = true;
              quantity_append(field_quantity, child_info.children.quantity);
            } else {
              quantity_append(field_quantity, quantity_one());
            }
          } else if (is_named(child_type)) {
            quantity_append(children_without_fields_quantity, quantity_one());
            if (extend_sorted(info.children_without_fields.types, [child_type])) did_change = true;
          }

          if (child_is_hidden && r.is_non_terminal(child_symbol)) {
            const child_info = result[r.sym_index(child_symbol)];
            if (child_info.has_multi_step_production) info.has_multi_step_production = true;
            for (const [field_name, child_field] of child_info.fields) {
              quantity_append(quantity_of(field_name), child_field.quantity);
              if (!info.fields.has(field_name)) info.fields.set(field_name, default_field());
              if (extend_sorted(info.fields.get(field_name).types, child_field.types)) did_change = true;
            }
            quantity_append(children_quantity, child_info.children.quantity);
            if (extend_sorted(info.children.types, child_info.children.types)) did_change = true;
            if (step.field_name === null) {
              const grandchildren = child_info.children_without_fields;
              if (grandchildren.types.length > 0) {
                quantity_append(children_without_fields_quantity, grandchildren.quantity);
                if (extend_sorted(info.children_without_fields.types, grandchildren.types)) did_change = true;
              }
            }
          }

          if (r.sym_index(child_symbol) >= i && !all_initialized) {
            has_uninitialized_invisible_children = true;
          }
        }

        if (!has_uninitialized_invisible_children) {
          if (quantity_union(info.children.quantity, children_quantity)) did_change = true;
          if (quantity_union(info.children_without_fields.quantity, children_without_fields_quantity)) {
            did_change = true;
          }
          for (const [field_name, field_info] of info.fields) {
            if (quantity_union(field_info.quantity, field_quantities.get(field_name) || quantity_zero())) {
              did_change = true;
            }
          }
        }
      }
      result[i] = info;
    });
    all_initialized = true;
  }

  for (const s of syntax.supertype_symbols) {
    if (result[r.sym_index(s)].has_multi_step_production) {
      throw new GrammarError(
        'Grammar error: Supertype symbols must always have a single visible child, but ' +
        `\`${syntax.variables[r.sym_index(s)].name}\` can have multiple`);
    }
  }

  for (const s of syntax.supertype_symbols) {
    const info = result[r.sym_index(s)];
    info.children.types = info.children.types.filter(is_visible);
  }
  for (const info of result) {
    for (const [name, f] of [...info.fields]) {
      f.types = f.types.filter(is_visible);
      if (f.types.length === 0) info.fields.delete(name);
    }
    info.children_without_fields.types = info.children_without_fields.types.filter(is_visible);
  }
  return result;
}

// ---- node-types.json -------------------------------------------------------

function compare_node_types(a, b) {
  return r.compare_strings(a.type, b.type) || (a.named ? 1 : 0) - (b.named ? 1 : 0);
}

function node_type_key(t) {
  return `${t.named ? 'N' : 'A'}${t.type}`;
}

function sort_dedup_node_types(list) {
  list.sort(compare_node_types);
  return list.filter((t, i) => i === 0 || compare_node_types(list[i - 1], t) !== 0);
}

function stable_sort(list, compare) {
  const indexed = list.map((v, i) => [v, i]);
  indexed.sort((x, y) => compare(x[0], y[0]) || x[1] - y[1]);
  indexed.forEach(([v], i) => { list[i] = v; });
}

function generate_node_types_json(syntax, lexical, default_aliases, variable_info) {
  const node_types = new Map(); // type name -> entry

  const child_type_to_node_type = (t) => {
    if (t.alias) return { type: t.alias.value, named: t.alias.is_named };
    const s = t.symbol;
    if (default_aliases.has(s)) {
      const a = default_aliases.get(s);
      return { type: a.value, named: a.is_named };
    }
    let variable;
    switch (r.sym_kind(s)) {
      case r.NON_TERMINAL: variable = syntax.variables[r.sym_index(s)]; break;
      case r.TERMINAL: variable = lexical.variables[r.sym_index(s)]; break;
      case r.EXTERNAL: variable = syntax.external_tokens[r.sym_index(s)]; break;
      default: throw new Error('Unexpected symbol type');
    }
    return { type: variable.name, named: variable.kind !== r.ANONYMOUS };
  };

  const populate_field_info_json = (json, info) => {
    if (info.types.length > 0) {
      json.multiple = json.multiple || info.quantity.multiple;
      json.required = json.required && info.quantity.required;
      json.types = sort_dedup_node_types(json.types.concat(info.types.map(child_type_to_node_type)));
    } else {
      json.required = false;
    }
  };
  const new_field_json = () => ({ multiple: false, required: true, types: [] });

  // The names under which each symbol appears: null means its own name.
  const aliases_by_symbol = new Map();
  const add_alias = (symbol, alias) => {
    if (!aliases_by_symbol.has(symbol)) aliases_by_symbol.set(symbol, new Map());
    aliases_by_symbol.get(symbol).set(alias === null ? '' : r.alias_key(alias), alias);
  };
  for (const [symbol, alias] of default_aliases) add_alias(symbol, alias);
  for (const extra of syntax.extra_symbols) {
    if (!default_aliases.has(extra)) add_alias(extra, null);
  }
  for (const variable of syntax.variables) {
    for (const production of variable.productions) {
      for (const step of production.steps) {
        add_alias(step.symbol, step.alias !== null ? step.alias : default_aliases.get(step.symbol) || null);
      }
    }
  }
  aliases_by_symbol.set(r.non_terminal(0), new Map([['', null]]));

  const subtype_map = [];
  variable_info.forEach((info, i) => {
    const symbol = r.non_terminal(i);
    const variable = syntax.variables[i];
    if (syntax.supertype_symbols.includes(symbol)) {
      if (!node_types.has(variable.name)) {
        node_types.set(variable.name, { type: variable.name, named: true });
      }
      const entry = node_types.get(variable.name);
      const subtypes = sort_dedup_node_types(info.children.types.map(child_type_to_node_type));
      subtype_map.push([{ type: entry.type, named: true }, subtypes.slice()]);
      entry.subtypes = subtypes;
    } else if (!syntax.variables_to_inline.includes(symbol)) {
      const aliases = aliases_by_symbol.get(symbol);
      if (!aliases) return;
      for (const alias of aliases.values()) {
        let kind;
        let named;
        if (alias !== null) {
          kind = alias.value;
          named = alias.is_named;
        } else if (r.is_visible_kind(variable.kind)) {
          kind = variable.name;
          named = variable.kind === r.NAMED;
        } else {
          continue;
        }
        const existed = node_types.has(kind);
        if (!existed) node_types.set(kind, { type: kind, named, fields: new Map() });
        const entry = node_types.get(kind);
        if (!entry.fields) entry.fields = new Map();
        for (const [field, field_info] of info.fields) {
          if (!entry.fields.has(field)) {
            // Another rule shown under this name lacks the field.
            const field_json = new_field_json();
            if (existed) field_json.required = false;
            entry.fields.set(field, field_json);
          }
          populate_field_info_json(entry.fields.get(field), field_info);
        }
        for (const [existing, field_json] of entry.fields) {
          if (!info.fields.has(existing)) field_json.required = false;
        }
        if (!entry.children) entry.children = new_field_json();
        populate_field_info_json(entry.children, info.children_without_fields);
      }
    }
  });

  // Subtypes are processed before their supertypes.
  const contains_type = (list, t) => list.some((x) => compare_node_types(x, t) === 0);
  stable_sort(subtype_map, (a, b) => {
    if (contains_type(b[1], a[0])) return -1;
    if (contains_type(a[1], b[0])) return 1;
    return 0;
  });
  const process_supertypes = (info) => {
    for (const [supertype, subtypes] of subtype_map) {
      if (info.types.some((t) => compare_node_types(t, supertype) === 0)) {
        info.types = info.types.filter((t) => !subtypes.some((s) => compare_node_types(s, t) === 0));
      }
    }
  };
  for (const entry of node_types.values()) {
    if (entry.children && entry.children.types.length === 0) delete entry.children;
    if (entry.children) process_supertypes(entry.children);
    if (entry.fields) for (const f of entry.fields.values()) process_supertypes(f);
  }

  const anonymous = [];
  const token_names = [];
  const add_token_names = (variable, symbol) => {
    const aliases = aliases_by_symbol.get(symbol);
    if (!aliases) return;
    for (const alias of aliases.values()) {
      if (alias !== null) token_names.push([alias.value, r.alias_kind(alias)]);
      else token_names.push([variable.name, variable.kind]);
    }
  };
  lexical.variables.forEach((variable, i) => add_token_names(variable, r.terminal(i)));
  syntax.external_tokens.forEach((token, i) => add_token_names(token, r.external(i)));
  for (const [name, kind] of token_names) {
    if (kind === r.NAMED) {
      if (!node_types.has(name)) node_types.set(name, { type: name, named: true });
      const entry = node_types.get(name);
      if (entry.children) entry.children.required = false;
      if (entry.fields) for (const f of entry.fields.values()) f.required = false;
    } else if (kind === r.ANONYMOUS) {
      anonymous.push({ type: name, named: false });
    }
  }

  const entries = [...node_types.values()].sort((a, b) => r.compare_strings(a.type, b.type));
  const all = entries.concat(anonymous);
  const is_leaf = (e) => !e.children && !e.fields;
  const indexed = all.map((e, index) => ({ e, index }));
  indexed.sort((x, y) => {
    const a = x.e;
    const b = y.e;
    const sa = a.subtypes ? 1 : 0;
    const sb = b.subtypes ? 1 : 0;
    if (sa !== sb) return sb - sa;
    const la = is_leaf(a) ? 1 : 0;
    const lb = is_leaf(b) ? 1 : 0;
    if (la !== lb) return la - lb;
    return r.compare_strings(a.type, b.type) || x.index - y.index;
  });

  const to_json = (e) => {
    const out = { type: e.type, named: e.named };
    if (e.fields) {
      const fields = {};
      const names = [...e.fields.keys()].sort(r.compare_strings);
      for (const n of names) {
        const f = e.fields.get(n);
        fields[n] = { multiple: f.multiple, required: f.required, types: f.types.map(node_json) };
      }
      out.fields = fields;
    }
    if (e.children) {
      out.children = {
        multiple: e.children.multiple,
        required: e.children.required,
        types: e.children.types.map(node_json),
      };
    }
    if (e.subtypes) out.subtypes = e.subtypes.map(node_json);
    return out;
  };
  const node_json = (t) => ({ type: t.type, named: t.named });

  const result = [];
  let prev = null;
  for (const { e } of indexed) {
    const j = to_json(e);
    const text = JSON.stringify(j);
    if (text !== prev) result.push(j);
    prev = text;
  }
  return result;
}

function render_node_types_json(node_types) {
  return JSON.stringify(node_types, null, 2);
}

module.exports = {
  get_variable_info,
  generate_node_types_json,
  render_node_types_json,
  node_type_key,
};
