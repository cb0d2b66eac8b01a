/*
 * Reads type definitions from the syntax tree into TypeEntry values and resolves their named type
 * references in a later step. read_type_field handles either a single type field or a rec group.
 * It pushes the entries with their group number and size, and records each entry's table position
 * and body node in bodies. DefinitionReader gathers a definition's func clauses and its struct,
 * array and sub parts into the entry's composite type. Once every name is bound,
 * resolve_type_bodies walks each recorded body with PlaceholderResolver. It replaces the value
 * types that is_unresolved reports with what resolve_named_ref_type finds, matching them by their
 * position in the text.
 */
#include "parser/types.h"

#include "parser/fields.h"
#include "parser/functions.h"
#include "parser/literals.h"
#include "utils/node.h"

namespace quarnel {

namespace {

void append_types(std::vector<ValType>& to, const std::vector<Variable>& variables) {
  for (const Variable& v : variables) to.push_back(v.value_type);
}

void append_types(std::vector<ValType>& to, const std::vector<ValType>& types) {
  to.insert(to.end(), types.begin(), types.end());
}

ValType packed_type_of(TSNode node, std::string_view text) {
  std::string_view t = node_text(node, text);
  // Only i8 and i16 are recognised; any other text gives Unknown.
  if (t == "i8") return ValType::I8;
  if (t == "i16") return ValType::I16;
  return ValType::Unknown;
}

// Reads a definition body: the children of a "type_field" (or of a member's
// body), with "sub" declarations and every "func" clause accumulated.
struct DefinitionReader {
  std::string_view text;
  TypeEntry& entry;
  std::vector<ValType> params;
  std::vector<ValType> results;

  // Params and results accumulate across every func clause of the definition, rather than each
  // clause replacing the last.
  void func_clause(TSNode func_type) {
    append_types(params, parse_params(func_type, text, nullptr));
    append_types(results, parse_results(func_type, text, nullptr));
  }

  // One child of a type_field: a function clause, a struct, array or sub type.
  void part(TSNode g) {
    std::string_view kind = node_kind(g);
    // Other child kinds are ignored. A later struct or array part overwrites an earlier one.
    if (kind == "func_type") func_clause(g);
    else if (kind == "struct_type") entry.composite.value = parse_struct_type(g, text);
    else if (kind == "array_type") entry.composite.value = parse_array_type(g, text);
    else if (kind == "sub_type") sub_declaration(g);
  }

  void sub_declaration(TSNode s) {
    // A sub declaration is non-final unless one of its children reads "final".
    entry.is_final = false;
    for_each_child(s, [&](TSNode g) {
      std::string_view kind = node_kind(g);
      if (kind == "index") {
        entry.parent = std::string(node_text(g, text));
        entry.parent_range = node_range(g);
      } else if (kind == "def_type") {
        for_each_child(g, [&](TSNode d) {
          std::string_view d_kind = node_kind(d);
          if (d_kind == "struct_type") entry.composite.value = parse_struct_type(d, text);
          else if (d_kind == "array_type") entry.composite.value = parse_array_type(d, text);
          else if (d_kind == "func_type") func_clause(d);
        });
      } else {
        // Any child other than an index or def_type is checked for the text "final".
        if (node_text(g, text) == "final") entry.is_final = true;
        if (kind == "struct_type") entry.composite.value = parse_struct_type(g, text);
        else if (kind == "array_type") entry.composite.value = parse_array_type(g, text);
      }
    });
  }

  void read_type_field(TSNode type_field) {
    for_each_child(type_field, [&](TSNode g) { part(g); });
  }

  void finish() {
    // A Func built from clauses overrides a struct or array part. With no params and no results
    // the composite is left as it is, which is already an empty Func unless a struct or array part
    // was read.
    if (!params.empty() || !results.empty())
      entry.composite.value = CompositeType::Func{std::move(params), std::move(results)};
  }
};

bool is_member_body_kind(std::string_view kind) {
  return kind == "struct_type" || kind == "array_type" || kind == "type_field" || kind == "sub_type";
}

// Resolution state of one definition: positions run over the whole
// definition, across clauses.
struct PlaceholderResolver {
  std::string_view text;
  const SymbolTable& table;
  CompositeType& composite;
  // The counters run over the whole definition, so the second func clause's first param continues
  // the numbering where the first clause stopped.
  std::size_t param_counter = 0;
  std::size_t result_counter = 0;
  std::size_t field_counter = 0;

  ValType named_or_unknown(TSNode node) const {
    return resolve_named_ref_type(node, text, table).value_or(ValType::Unknown);
  }

  void func_type(TSNode node, CompositeType::Func& func) {
    for_each_child(node, [&](TSNode group) {
      std::string_view kind = node_kind(group);
      if (kind == "func_type_params") {
        for_each_child(group, [&](TSNode clause) {
          std::string_view clause_kind = node_kind(clause);
          // Only these clause kinds hold param value types; others, such as a named param's
          // identifier, are skipped.
          if (clause_kind != "func_type_params_one" && clause_kind != "func_type_params_many") return;
          for_each_child(clause, [&](TSNode value_type) {
            if (node_kind(value_type) == "value_type")
              resolve_placeholder_at(value_type, text, table, func.params, param_counter);
          });
        });
      } else if (kind == "func_type_results") {
        for_each_child(group, [&](TSNode value_type) {
          if (node_kind(value_type) == "value_type")
            resolve_placeholder_at(value_type, text, table, func.results, result_counter);
        });
      }
    });
  }

  void struct_type(TSNode node, CompositeType::Struct& s) {
    for_each_child(node, [&](TSNode field_type) {
      if (node_kind(field_type) != "field_type") return;
      for_each_child(field_type, [&](TSNode storage_type) {
        if (node_kind(storage_type) != "storage_type") return;
        // Fields are matched by position. The counter advances for every storage_type even past
        // the list, which keeps later fields aligned: for fields [i32, unresolved], the second
        // storage_type fixes field 1.
        if (field_counter < s.fields.size() && is_unresolved(s.fields[field_counter].value_type))
          s.fields[field_counter].value_type = named_or_unknown(storage_type);
        ++field_counter;
      });
    });
  }

  void array_type(TSNode node, CompositeType::Array& a) {
    // An element that is already resolved is left alone.
    if (!is_unresolved(a.element)) return;
    std::optional<TSNode> storage_type = find_child_by_kind(node, "storage_type");
    a.element = storage_type ? named_or_unknown(*storage_type) : ValType::Unknown;
  }

  // Pre-order over the definition; a func, struct or array clause is handled
  // whole and not descended into.
  void run(TSNode root) {
    std::vector<TSNode> pending{root};
    while (!pending.empty()) {
      TSNode node = pending.back();
      pending.pop_back();
      std::string_view kind = node_kind(node);
      if (kind == "func_type") {
        // A clause whose kind does not match the composite's alternative, such as a func clause
        // under a struct, is skipped without descending.
        if (auto* func = composite.as_func()) func_type(node, *func);
        continue;
      }
      if (kind == "struct_type") {
        if (auto* s = composite.as_struct()) struct_type(node, *s);
        continue;
      }
      if (kind == "array_type") {
        if (auto* a = composite.as_array()) array_type(node, *a);
        continue;
      }
      std::size_t first = pending.size();
      for_each_child(node, [&](TSNode child) { pending.push_back(child); });
      // Children are pushed and then reversed so that the first child is popped first, keeping
      // text order; the position counters depend on that order.
      std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(first), pending.end());
    }
  }
};

}  // namespace

std::pair<ValType, bool> parse_storage_type(TSNode node, std::string_view text) {
  std::optional<std::pair<ValType, bool>> result;
  for_each_child(node, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (kind == "value_type") {
      result = {value_type_from_node(child, text), false};
    } else if (kind == "packed_type") {
      result = {packed_type_of(child, text), false};
    } else if (kind == "mut_storage_type") {
      // A mut wrapper is mutable even when no inner type is found, in which case its type stays
      // Unknown.
      std::pair<ValType, bool> inner{ValType::Unknown, true};
      for_each_child(child, [&](TSNode m) {
        std::string_view m_kind = node_kind(m);
        if (m_kind == "value_type") inner.first = value_type_from_node(m, text);
        else if (m_kind == "packed_type") inner.first = packed_type_of(m, text);
        else return true;
        return false;
      });
      result = inner;
    }
    // The callback returns false once a type is found, so the first storage child decides the
    // result.
    return !result;
  });
  // With no recognised child, the result is Unknown and immutable.
  return result.value_or(std::pair{ValType(ValType::Unknown), false});
}

std::vector<FieldType> parse_field(TSNode node, std::string_view text) {
  std::optional<std::string> name;
  std::vector<FieldType> fields;
  std::optional<TSNode> last_type;
  for_each_child(node, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (kind == "identifier") {
      name = std::string(node_text(child, text));
    } else if (kind == "storage_type") {
      auto [type, is_mutable] = parse_storage_type(child, text);
      // One field clause can declare several fields, as in "(field i32 i64)"; only the first one
      // gets the name.
      fields.push_back(FieldType{fields.empty() ? name : std::nullopt, type, is_mutable});
    } else if (kind == "value_type" || kind == "packed_type") {
      last_type = child;
    }
  });
  // When the field clause has no storage_type child, the fallback uses the last bare value or
  // packed type. Mutability then comes from a text search for "(mut" or " mut ", so "(field (mut
  // i32))" is mutable.
  if (fields.empty()) {
    ValType type = ValType::Unknown;
    if (last_type) {
      type = node_kind(*last_type) == "value_type" ? value_type_from_node(*last_type, text)
                                                   : packed_type_of(*last_type, text);
    }
    std::string_view clause = node_text(node, text);
    bool is_mutable = clause.find("(mut") != std::string_view::npos || clause.find(" mut ") != std::string_view::npos;
    fields.push_back(FieldType{name, type, is_mutable});
  }
  return fields;
}

CompositeType::Struct parse_struct_type(TSNode node, std::string_view text) {
  CompositeType::Struct s;
  for_each_child(node, [&](TSNode child) {
    if (node_kind(child) != "field_type") return;
    for (FieldType& field : parse_field(child, text)) s.fields.push_back(std::move(field));
  });
  return s;
}

CompositeType::Array parse_array_type(TSNode node, std::string_view text) {
  CompositeType::Array a;
  std::optional<TSNode> storage_type;
  for_each_child(node, [&](TSNode child) {
    // When several storage_type children exist, the last one wins.
    if (node_kind(child) == "storage_type") storage_type = child;
  });
  if (storage_type) std::tie(a.element, a.is_mutable) = parse_storage_type(*storage_type, text);
  return a;
}


TypeEntry parse_type_definition(TSNode field, std::string_view text, std::uint64_t index) {
  TypeEntry entry;
  assign_name(entry, parse_name(field, text));
  DefinitionReader reader{text, entry, {}, {}};
  // Without a type_field the composite stays an empty Func.
  if (auto type_field = find_child_by_kind(field, "type_field")) reader.read_type_field(*type_field);
  reader.finish();
  entry.index = index;
  entry.start_line = ts_node_start_point(field).row;
  entry.range = node_range(field);
  return entry;
}

// The member's range is not set here; read_rec_group sets it after finding the member's closing
// parenthesis.
TypeEntry parse_rec_member(TSNode body, std::string_view text, std::uint64_t index, std::optional<std::string> name,
                           std::optional<Range> name_range) {
  TypeEntry entry;
  entry.name = std::move(name);
  entry.name_range = name_range;
  DefinitionReader reader{text, entry, {}, {}};
  // A member body is either a whole type_field, whose children are each read, or a single struct,
  // array or sub part.
  if (node_kind(body) == "type_field") {
    reader.read_type_field(body);
  } else {
    reader.part(body);
  }
  reader.finish();
  entry.index = index;
  entry.start_line = ts_node_start_point(body).row;
  return entry;
}

void resolve_placeholder_at(TSNode node, std::string_view text, const SymbolTable& table, std::vector<ValType>& list,
                            std::size_t& counter) {
  if (counter < list.size() && is_unresolved(list[counter]))
    list[counter] = resolve_named_ref_type(node, text, table).value_or(ValType::Unknown);
  // The counter always advances, even when the slot is out of range or already resolved, so later
  // positions stay aligned.
  ++counter;
}

void resolve_composite_placeholders(TSNode node, std::string_view text, const SymbolTable& table,
                                    CompositeType& composite) {
  PlaceholderResolver{text, table, composite}.run(node);
}

namespace {

// The children of a node that are not comments or annotations, in order:
// the tokens and groups that the positions below count.
std::vector<TSNode> children_without_extras(TSNode node) {
  std::vector<TSNode> children;
  for_each_child(node, [&](TSNode child) {
    if (!ts_node_is_extra(child)) children.push_back(child);
  });
  return children;
}

// Pushes the members of one "rec" group, unresolved; appends each member's
// position in `types` and its body to `bodies`.
std::pair<std::uint64_t, std::uint64_t> read_rec_group(TSNode field, std::string_view text, SymbolTable& table,
                                                       std::uint64_t first_index, std::uint64_t group,
                                                       std::vector<std::pair<std::size_t, TSNode>>& bodies) {
  std::vector<TSNode> children = children_without_extras(field);
  std::uint64_t next_index = first_index;
  const std::size_t first_member = bodies.size();
  std::size_t p = 0;
  while (true) {
    // Skip ahead to the next "(" that is followed by "type"; each such pair starts one member.
    while (p + 1 < children.size() &&
           !(node_kind(children[p]) == "(" && node_kind(children[p + 1]) == "type"))
      ++p;
    if (p + 1 >= children.size()) break;
    const TSNode open = children[p];
    p += 2;
    std::optional<std::string> name;
    std::optional<Range> name_range;
    if (p < children.size() && node_kind(children[p]) == "identifier") {
      name = normalize_identifier(node_text(children[p], text));
      name_range = node_range(children[p]);
      ++p;
    }
    std::optional<std::size_t> position;
    // A member without a recognised body is not pushed and does not consume a type index, but its
    // tokens up to ")" are still skipped.
    if (p < children.size() && is_member_body_kind(node_kind(children[p]))) {
      // The table position is recorded before the push, because the push appends the entry at that
      // position.
      position = table.types.size();
      bodies.emplace_back(*position, children[p]);
      push_type(table, parse_rec_member(children[p], text, next_index, std::move(name), name_range));
      ++next_index;
      ++p;
    }
    while (p < children.size() && node_kind(children[p]) != ")") ++p;
    // The member's range runs from its "(" to its ")", or to the group's last
    // child when that is missing.
    if (position) {
      const Range close = node_range(p < children.size() ? children[p] : children.back());
      const Range start = node_range(open);
      table.types[*position].range =
          Range{start.start_line, start.start_character, close.end_line, close.end_character};
    }
    // Step past the member's ")" so the next scan starts after it.
    if (p < children.size()) ++p;
  }
  // The group size counts only the members pushed: a rec group with 3 typed members gives each of
  // them group g and size 3.
  const std::size_t members = bodies.size() - first_member;
  for (std::size_t i = first_member; i < bodies.size(); ++i) {
    table.types[bodies[i].first].rec_group = group;
    table.types[bodies[i].first].rec_group_size = members;
  }
  // The group number advances even when the group pushed no members.
  return {next_index, group + 1};
}

}  // namespace

// Resolves the named references of the definitions read so far, once every
// type name is bound: a definition sees itself, the other members of its
// group and every other definition by name.
void resolve_type_bodies(std::string_view text, SymbolTable& table, const std::vector<TypeBody>& bodies) {
  for (const auto& [position, body] : bodies) {
    // The resolver takes the table as const and the composite as mutable; working on a copy keeps
    // the two from aliasing the same entry.
    CompositeType composite = table.types[position].composite;
    resolve_composite_placeholders(body, text, table, composite);
    table.types[position].composite = std::move(composite);
  }
}

void read_type_field(TSNode field, std::string_view text, SymbolTable& table, TypeCounters& next,
                     std::vector<TypeBody>& bodies) {
  std::string_view kind = node_kind(field);
  if (kind == "module_field_type") {
    TypeEntry entry = parse_type_definition(field, text, next.index);
    // A plain type field forms its own group of size 1 and consumes one group number.
    entry.rec_group = next.group;
    entry.rec_group_size = 1;
    // The table position is recorded as the current size, which is where push_type will place the
    // entry.
    bodies.emplace_back(table.types.size(), field);
    push_type(table, std::move(entry));
    ++next.index;
    ++next.group;
  } else if (kind == "module_field_rec") {
    std::tie(next.index, next.group) = read_rec_group(field, text, table, next.index, next.group, bodies);
  }
}

}  // namespace quarnel
