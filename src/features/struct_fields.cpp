/*
 * Maps struct fields between their declarations in the syntax tree and the (type index, field
 * index) pairs that name them. field_declared_by climbs from a field's name to count the fields
 * before it and to find its struct among a container's type definition bodies.
 * field_declaration_name goes the other way, from a pair to the name identifier. Both rely on
 * type_definition_bodies listing bodies in one order, so a pair only has meaning within one
 * container. The other helpers resolve written type immediates and field words against a module's
 * symbol table.
 */
#include "features/struct_fields.h"

#include "features/references_core.h"

#include "parser/fields.h"
#include "parser/literals.h"
#include "utils/node.h"
#include "utils/text.h"

namespace quarnel {

namespace {

// These are the kinds counted as a type definition body when they are direct children of a "rec"
// field.
bool is_type_body_kind(std::string_view kind) {
  return kind == "type_field" || kind == "struct_type" || kind == "array_type" || kind == "sub_type";
}

// Containment by byte range; a node contains itself.
bool contains(TSNode outer, TSNode inner) {
  return ts_node_start_byte(outer) <= ts_node_start_byte(inner) && ts_node_end_byte(inner) <= ts_node_end_byte(outer);
}

// The struct type of a type definition body, looked for through "sub" and
// its definition; none for a function or array type.
std::optional<TSNode> struct_of_body(TSNode body) {
  TSNode current = body;
  // type_field -> sub_type -> def_type -> struct_type at the deepest.
  for (int level = 0; level < 4; ++level) {
    if (node_kind(current) == "struct_type") return current;
    std::optional<TSNode> next;
    for_each_child(current, [&](TSNode child) {
      std::string_view kind = node_kind(child);
      if (kind == "struct_type" || kind == "sub_type" || kind == "def_type") next = child;
      // Returning false ends the child walk once a candidate is found.
      return !next;
    });
    if (!next) return std::nullopt;
    current = *next;
  }
  return std::nullopt;
}

// The number of fields a "field" clause declares: one per storage type, and
// one for a clause whose type cannot be read.
std::uint64_t fields_in_clause(TSNode clause) {
  // A clause such as "(field i32 i64)" declares two fields. A clause with no storage_type child
  // still takes one index, so the fields after it keep their positions.
  std::uint64_t count = 0;
  for_each_child(clause, [&](TSNode child) {
    if (node_kind(child) == "storage_type") ++count;
  });
  return count == 0 ? 1 : count;
}

std::optional<TSNode> parent_of_kind(TSNode node, std::string_view kind) {
  TSNode parent = ts_node_parent(node);
  if (ts_node_is_null(parent) || node_kind(parent) != kind) return std::nullopt;
  return parent;
}

}  // namespace

// A type field without a "type_field" child adds nothing, which shifts the indices of the bodies
// after it.
std::vector<TSNode> type_definition_bodies(TSNode container) {
  std::vector<TSNode> bodies;
  for_each_module_field(container, [&](TSNode field) {
    std::string_view kind = node_kind(field);
    if (kind == "module_field_type") {
      if (std::optional<TSNode> body = find_child_by_kind(field, "type_field")) bodies.push_back(*body);
    } else if (kind == "module_field_rec") {
      // Each type body directly inside a "rec" field is listed in child order and takes its own
      // index.
      for_each_child(field, [&](TSNode child) {
        if (is_type_body_kind(node_kind(child))) bodies.push_back(child);
      });
    }
  });
  return bodies;
}

std::optional<FieldPosition> field_declared_by(TSNode identifier) {
  if (node_kind(identifier) != "identifier") return std::nullopt;
  std::optional<TSNode> clause = parent_of_kind(identifier, "field_type");
  if (!clause) return std::nullopt;
  std::optional<TSNode> structure = parent_of_kind(*clause, "struct_type");
  if (!structure) return std::nullopt;

  // The field's position among the fields of its struct.
  std::uint64_t field_index = 0;
  for_each_child(*structure, [&](TSNode child) {
    if (ts_node_eq(child, *clause)) return false;
    if (node_kind(child) == "field_type") field_index += fields_in_clause(child);
    return true;
  });

  // The type definition around it, and the container of that definition.
  TSNode field = *structure;
  // The climb stops at the nearest ancestor whose kind starts with "module_field_", which is the
  // definition holding the struct, even inside a "rec".
  while (!node_kind(field).starts_with("module_field_")) {
    field = ts_node_parent(field);
    if (ts_node_is_null(field)) return std::nullopt;
  }
  TSNode wrapper = ts_node_parent(field);  // "module_field"
  if (ts_node_is_null(wrapper)) return std::nullopt;
  TSNode container = ts_node_parent(wrapper);  // "module" or the root
  if (ts_node_is_null(container)) return std::nullopt;
  // The type index is the position of the first body that contains the struct, which is the same
  // order field_declaration_name indexes.
  std::vector<TSNode> bodies = type_definition_bodies(container);
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    if (contains(bodies[i], *structure)) return FieldPosition{i, field_index};
  }
  return std::nullopt;
}

std::optional<TSNode> field_declaration_name(TSNode root, const FieldPosition& field,
                                             const std::optional<Range>& module_range) {
  std::vector<TSNode> containers;
  for_each_child(root, [&](TSNode child) {
    if (node_kind(child) == "module") containers.push_back(child);
  });
  // A tree with no "module" children is treated as one container, the root itself.
  if (containers.empty()) containers.push_back(root);
  for (TSNode container : containers) {
    // Containers outside the module range are skipped. The first container kept decides the
    // answer, even when it lacks the type.
    if (module_range && !range_within(node_range(container), *module_range)) continue;
    std::vector<TSNode> bodies = type_definition_bodies(container);
    if (field.type_index >= bodies.size()) return std::nullopt;
    std::optional<TSNode> structure = struct_of_body(bodies[field.type_index]);
    if (!structure) return std::nullopt;
    std::uint64_t first = 0;
    std::optional<TSNode> name;
    // Only a clause that starts exactly at the field index gives a name. Index 1 in "(field i32
    // i64)" therefore gives none.
    for_each_child(*structure, [&](TSNode clause) {
      if (node_kind(clause) != "field_type") return true;
      if (first == field.field_index) {
        name = find_child_by_kind(clause, "identifier");
        return false;
      }
      first += fields_in_clause(clause);
      // The walk stops once the running count has passed the field index.
      return first <= field.field_index;
    });
    return name;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> type_immediate_index(TSNode index, std::string_view text, const SymbolTable& table) {
  return type_immediate_index(trim(node_text(index, text)), table);
}

std::optional<std::uint64_t> type_immediate_index(std::string_view immediate, const SymbolTable& table) {
  // A "$" word is normalized and looked up by name, giving the type's index. Anything else is
  // parsed as an integer literal and returned as parsed, with no table lookup.
  std::string_view t = trim(immediate);
  if (t.starts_with('$')) {
    const TypeEntry* type = type_by_name(table, normalize_identifier(t));
    if (!type) return std::nullopt;
    return type->index;
  }
  return parse_int_literal(t);
}

std::optional<std::uint64_t> struct_field_index(const TypeEntry& type, std::string_view word) {
  const CompositeType::Struct* structure = type.composite.as_struct();
  if (!structure) return std::nullopt;
  // A "$" word is matched against the field names as written. A number must be below the field
  // count: with three fields 2 gives 2, and 3 gives none.
  if (word.starts_with('$')) return field_by_name(*structure, word);
  std::optional<std::uint64_t> n = parse_int_literal(word);
  if (!n || *n >= structure->fields.size()) return std::nullopt;
  return n;
}

std::optional<std::string> struct_field_name(const TypeEntry& type, std::uint64_t field_index) {
  const CompositeType::Struct* structure = type.composite.as_struct();
  // A field with no name also gives none.
  if (!structure || field_index >= structure->fields.size()) return std::nullopt;
  return structure->fields[field_index].name;
}

}  // namespace quarnel
