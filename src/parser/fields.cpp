/*
 * Reads the module fields of a tree-sitter syntax tree into symbol-table entries: names, globals,
 * tables, memories, tags, data and element segments, and imports. Each parse_* reader walks a
 * field's direct children by node kind, fills one entry, then stamps it with the index the caller
 * passes, its start row and its node range. parse_import is the import pass: it numbers each
 * imported item from the running ImportCounts and pushes it into the SymbolTable, so it has to see
 * the fields in document order before definitions are numbered from those counts. Readers that
 * take a SymbolTable resolve written types through it.
 */
#include "parser/fields.h"

#include "parser/functions.h"
#include "parser/literals.h"
#include "utils/text.h"
#include "utils/utf8.h"
#include "utils/word.h"

namespace quarnel {

namespace {

// The range is that of the identifier node itself, not of its parent, so name_range covers only
// the name.
NameAndRange name_of_identifier(TSNode identifier, std::string_view text) {
  return {normalize_identifier(node_text(identifier, text)), node_range(identifier)};
}

}  // namespace

NameAndRange parse_name(TSNode node, std::string_view text) {
  // Only a direct child counts; an identifier nested inside another child is not found, and with
  // none both name and range stay empty.
  if (auto identifier = find_child_by_kind(node, "identifier")) return name_of_identifier(*identifier, text);
  return {};
}

NameAndRange parse_segment_name(TSNode node, std::string_view text) {
  // Only a name directly after the keyword counts: the bare function indices
  // of an active element segment follow its offset and are references.
  NameAndRange result;
  // Children before the "elem"/"data" keyword are skipped; the keyword must be an anonymous token,
  // so a named node of that kind does not open the name slot.
  bool keyword_seen = false;
  for_each_child(node, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (!keyword_seen) {
      keyword_seen = !ts_node_is_named(child) && (kind == "elem" || kind == "data");
      return true;
    }
    // Comments and other extras between the keyword and the name are stepped over without ending
    // the walk.
    if (ts_node_is_extra(child)) return true;
    if (kind == "identifier") {
      result = name_of_identifier(child, text);
    } else if (kind == "index") {
      if (auto identifier = find_child_by_kind(child, "identifier")) result = name_of_identifier(*identifier, text);
    }
    // The first non-extra child after the keyword decides, whatever its kind: the walk stops
    // there, so a segment whose offset comes first gets no name.
    return false;
  });
  return result;
}

std::optional<TSNode> module_field_starting_at(TSNode node, std::uint64_t start_byte) {
  // tree-sitter byte offsets are 32-bit.
  const auto goal = static_cast<std::uint32_t>(start_byte);
  // The first child that ends after the byte, i.e. the one holding it; under a root this descends
  // once into a named "module" child, the same single level for_each_module_field visits.
  TSNode child = ts_node_first_child_for_byte(node, goal);
  if (!ts_node_is_null(child) && node_kind(child) == "module" && ts_node_is_named(child))
    child = ts_node_first_child_for_byte(child, goal);
  // A byte that lands in any child other than a "module_field" yields no field.
  if (ts_node_is_null(child) || node_kind(child) != "module_field") return std::nullopt;
  std::optional<TSNode> found;
  for_each_child(child, [&](TSNode field) {
    // The field must start exactly at the byte; a byte inside a field finds nothing.
    if (ts_node_is_named(field) && node_kind(field).starts_with("module_field_") && ts_node_start_byte(field) == goal)
      found = field;
    // Returning false once found stops the walk at the first match.
    return !found;
  });
  return found;
}

namespace {

bool has_named_import(TSNode node) {
  bool found = false;
  for_each_child(node, [&](TSNode child) {
    // The flag is overwritten for each child, but the walk stops as soon as it is true, so it ends
    // true only if some child matched. The named check skips the anonymous "import" keyword token.
    found = node_kind(child) == "import" && ts_node_is_named(child);
    return !found;
  });
  return found;
}

std::uint32_t start_row(TSNode node) { return ts_node_start_point(node).row; }

void read_ref_type(TSNode ref_type, std::string_view text, const SymbolTable& table, TableEntry& entry) {
  entry.element_type = resolve_table_ref_type(ref_type, text, table);
}

// A "table_type": limits, element reference type, 64-bit flag.
void read_table_type(TSNode node, std::string_view text, const SymbolTable& table, TableEntry& entry) {
  for_each_child(node, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (kind == "limits") {
      // Seeding with the entry's current values keeps them when the limits node has no parsable
      // "nat"; the shared flag parse_limits reads is dropped for tables.
      Limits limits{entry.min, entry.max, false};
      parse_limits(child, text, limits);
      entry.min = limits.min;
      entry.max = limits.max;
    } else if (kind == "ref_type") {
      read_ref_type(child, text, table, entry);
    } else if (kind == "table64_type") {
      entry.table64 = true;
    }
  });
}

// A "memory_type": 64-bit flag and limits.
void read_memory_type(TSNode node, std::string_view text, MemoryEntry& entry) {
  for_each_child(node, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (kind == "memory64_type") {
      entry.memory64 = true;
    } else if (kind == "limits") {
      // Unlike tables, memories carry the shared flag through.
      Limits limits{entry.min, entry.max, entry.shared};
      parse_limits(child, text, limits);
      entry.min = limits.min;
      entry.max = limits.max;
      entry.shared = limits.shared;
    }
  });
}

// Parameter types of the "func_type_params" children of a tag.
std::vector<ValType> read_tag_params(TSNode node, std::string_view text, const SymbolTable& table) {
  std::vector<ValType> params;
  for_each_child(node, [&](TSNode group) {
    // Only "func_type_params" groups contribute, and only their types: names in a "_one" clause
    // are dropped, so params come out in written order across all groups.
    if (node_kind(group) != "func_type_params") return;
    for_each_child(group, [&](TSNode clause) {
      std::string_view kind = node_kind(clause);
      if (kind != "func_type_params_one" && kind != "func_type_params_many") return;
      for_each_child(clause, [&](TSNode value_type) {
        if (node_kind(value_type) == "value_type") params.push_back(resolve_value_type(value_type, text, table));
      });
    });
  });
  return params;
}

// Scans every child so the last match wins; nullopt when none has the kind.
std::optional<TSNode> last_child_of_kind(TSNode node, std::string_view kind) {
  std::optional<TSNode> last;
  for_each_child(node, [&](TSNode child) {
    if (node_kind(child) == kind) last = child;
  });
  return last;
}

GlobalEntry read_global(TSNode node, std::string_view text, const SymbolTable& table, std::uint64_t index) {
  GlobalEntry entry;
  assign_name(entry, parse_name(node, text));
  // The last "global_type" child is used; without one the entry keeps its default type and
  // mutability.
  if (auto global_type = last_child_of_kind(node, "global_type"))
    std::tie(entry.value_type, entry.is_mutable) = parse_global_type(*global_type, text, table);
  entry.index = index;
  // Zero-based row, as tree-sitter reports it.
  entry.start_line = start_row(node);
  entry.range = node_range(node);
  return entry;
}

}  // namespace

bool has_import_child(TSNode field) {
  std::string_view kind = node_kind(field);
  // These three kinds hold their import clause directly; tables and memories nest it in a body
  // node, checked below.
  if (kind == "module_field_func" || kind == "module_field_global" || kind == "module_field_tag")
    return has_named_import(field);
  std::string_view body_kind;
  if (kind == "module_field_table") body_kind = "table_fields_type";
  else if (kind == "module_field_memory") body_kind = "memory_fields_type";
  else return false;
  bool found = false;
  for_each_child(field, [&](TSNode child) {
    // Only a body of the expected kind is searched, and the walk stops at the first one holding an
    // import.
    found = node_kind(child) == body_kind && has_named_import(child);
    return !found;
  });
  return found;
}

std::optional<std::size_t> find_char(std::string_view text, char c) {
  std::size_t pos = text.find(c);
  // npos becomes nullopt so callers test presence instead of comparing with npos.
  if (pos == std::string_view::npos) return std::nullopt;
  return pos;
}

void parse_limits(TSNode node, std::string_view text, Limits& limits) {
  // The first "nat" that parses is the minimum and each later one overwrites the maximum, e.g. "1
  // 2 3" gives min 1, max 3. A nat that fails to parse is skipped without taking the minimum slot;
  // with one nat, max stays as passed in.
  bool have_min = false;
  for_each_child(node, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (kind == "nat") {
      auto value = parse_int_literal(node_text(child, text));
      if (!value) return;
      if (!have_min) {
        limits.min = *value;
        have_min = true;
      } else {
        limits.max = *value;
      }
    } else if (kind == "share") {
      // Any share text other than "shared" clears the flag.
      limits.shared = node_text(child, text) == "shared";
    }
  });
}

std::pair<ValType, bool> parse_global_type(TSNode node, std::string_view text, const SymbolTable& table) {
  // Unknown and immutable when no child matches; a later matching child overrides an earlier one.
  std::pair<ValType, bool> result{ValType::Unknown, false};
  for_each_child(node, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (kind == "global_type_mut") {
      // A mutable form without a value type still reports mutable, with an Unknown type.
      auto value_type = last_child_of_kind(child, "value_type");
      result = {value_type ? resolve_value_type(*value_type, text, table) : ValType::Unknown, true};
    } else if (kind == "global_type_imm") {
      auto value_type = find_child_by_kind(child, "value_type");
      // Without a "value_type" child, the immutable node itself is resolved as the type.
      result = {resolve_value_type(value_type.value_or(child), text, table), false};
    } else if (kind == "value_type") {
      result = {resolve_value_type(child, text, table), false};
    }
  });
  return result;
}

GlobalEntry parse_global(TSNode field, std::string_view text, const SymbolTable& table, std::uint64_t index) {
  // Defined globals and imported global descriptors share read_global.
  return read_global(field, text, table, index);
}

TableEntry parse_table(TSNode field, std::string_view text, const SymbolTable& table, std::uint64_t index) {
  TableEntry entry;
  assign_name(entry, parse_name(field, text));
  for_each_child(field, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (kind == "table_fields_type") {
      // A "table_fields_type" nests its "table_type" one level down.
      for_each_child(child, [&](TSNode inner) {
        if (node_kind(inner) == "table_type") read_table_type(inner, text, table, entry);
      });
    } else if (kind == "table_type") {
      read_table_type(child, text, table, entry);
    } else if (kind == "table_fields_elem") {
      // An inline element list: the table holds exactly its elements, so
      // both limits are their number.
      std::uint64_t elements = 0;
      // Both "elem_expr" and bare "index" children count as elements, e.g. two function names give
      // min = max = 2; the table64 flag and reference type come from the same pass.
      for_each_child(child, [&](TSNode inner) {
        std::string_view inner_kind = node_kind(inner);
        if (inner_kind == "table64_type") entry.table64 = true;
        else if (inner_kind == "ref_type") read_ref_type(inner, text, table, entry);
        else if (inner_kind == "elem_expr" || inner_kind == "index") ++elements;
      });
      entry.min = elements;
      entry.max = elements;
    }
  });
  entry.index = index;
  entry.start_line = start_row(field);
  entry.range = node_range(field);
  return entry;
}

MemoryEntry parse_memory(TSNode field, std::string_view text, std::uint64_t index) {
  MemoryEntry entry;
  assign_name(entry, parse_name(field, text));
  for_each_child(field, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (kind == "memory64_type") {
      entry.memory64 = true;
    } else if (kind == "memory_fields_data") {
      // Inline data: the limits stay 0 and none.
      if (find_child_by_kind(child, "memory64_type")) entry.memory64 = true;
    } else if (kind == "memory_fields_type") {
      for_each_child(child, [&](TSNode inner) {
        std::string_view inner_kind = node_kind(inner);
        // The 64-bit flag may sit on the body node or inside its memory_type; either sets it.
        if (inner_kind == "memory64_type") entry.memory64 = true;
        else if (inner_kind == "memory_type") read_memory_type(inner, text, entry);
      });
    } else if (kind == "memory_type") {
      read_memory_type(child, text, entry);
    }
  });
  entry.index = index;
  entry.start_line = start_row(field);
  entry.range = node_range(field);
  return entry;
}

TagEntry parse_tag(TSNode field, std::string_view text, const SymbolTable& table, std::uint64_t index) {
  TagEntry entry;
  assign_name(entry, parse_name(field, text));
  // Tags record parameter types only.
  entry.params = read_tag_params(field, text, table);
  entry.index = index;
  entry.start_line = start_row(field);
  entry.range = node_range(field);
  return entry;
}

DataEntry parse_data_segment(TSNode field, std::string_view text, std::uint64_t index) {
  DataEntry entry;
  assign_name(entry, parse_segment_name(field, text));
  // The field's own strings, between their quotes; a comment or an
  // annotation is no part of the content.
  for_each_child(field, [&](TSNode child) {
    // Only direct "string" children are read; the contents of several strings are appended in
    // order.
    if (node_kind(child) != "string") return;
    std::string_view written = node_text(child, text);
    // A string under two bytes cannot hold both quotes and is skipped.
    if (written.size() < 2) return;
    written = written.substr(1, written.size() - 2);
    // The escape flag resets for each string, so an escape never spans two strings.
    bool escape = false;
    for (std::size_t pos = 0; pos < written.size();) {
      // content keeps the raw bytes, backslashes included, while length counts decoded characters
      // with a backslash and the character after it counted once. Example: a\nb gives a → 1,
      // backslash sets the flag, n → 2, b → 3, so length 3.
      DecodedChar c = decode_utf8_at(written, pos);
      std::string_view bytes = written.substr(pos, c.length);
      pos += c.length;
      entry.content += bytes;
      if (escape) {
        ++entry.length;
        escape = false;
      } else if (c.code_point == '\\') {
        escape = true;
      } else {
        ++entry.length;
      }
    }
  });
  entry.index = index;
  entry.start_line = start_row(field);
  entry.range = node_range(field);
  return entry;
}

namespace {

// The "$" names after the keyword "func" of an element list, each cut at the
// first character that is not alphanumeric, "-" or "_".
void read_func_refs(TSNode list, std::string_view text, std::vector<std::string>& refs) {
  // Each "elem_kind" child switches collection: only one spelled "func" turns it on, any other
  // turns it off.
  bool after_func = false;
  for_each_child(list, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (kind == "elem_kind") {
      after_func = node_text(child, text) == "func";
      return;
    }
    if (!after_func || kind != "index") return;
    std::string_view written = node_text(child, text);
    // Numeric indices are not names and are skipped.
    if (!written.starts_with('$')) return;
    // Starts past the "$"; e.g. "$f.x" is cut to "$f".
    std::size_t end = 1;
    while (end < written.size()) {
      DecodedChar c = decode_utf8_at(written, end);
      if (!(is_alphanumeric_char(c.code_point) || c.code_point == '-' || c.code_point == '_')) break;
      end += c.length;
    }
    // The stored reference keeps its "$".
    refs.emplace_back(written.substr(0, end));
  });
}

bool is_elem_type_kind(std::string_view kind) {
  // "ref_type_ref" is accepted only inside an element list; directly in the field only "ref_type"
  // and "value_type" count.
  return kind == "ref_type" || kind == "value_type" || kind == "ref_type_ref";
}

}  // namespace

ValType elem_segment_type(TSNode field, std::string_view text, const SymbolTable& table) {
  // The first type written in an element list or directly in the field;
  // without one the elements are functions ("func" or an old form).
  std::optional<ValType> element_type;
  for_each_child(field, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (kind == "elem_list") {
      for_each_child(child, [&](TSNode inner) {
        // The inner walk stops at the first type in the list.
        if (is_elem_type_kind(node_kind(inner))) element_type = resolve_ref_type(inner, text, table);
        return !element_type;
      });
    } else if (kind == "ref_type" || kind == "value_type") {
      element_type = resolve_ref_type(child, text, table);
    }
    // The outer walk stops once a type is found, so the first one in document order wins.
    return !element_type;
  });
  return element_type.value_or(ValType::abstract(ValType::Funcref, false));
}

ElemEntry parse_elem_segment(TSNode field, std::string_view text, const SymbolTable& table, std::uint64_t index) {
  ElemEntry entry;
  assign_name(entry, parse_segment_name(field, text));
  for_each_child(field, [&](TSNode child) {
    // References from every element list are appended in document order.
    if (node_kind(child) == "elem_list") read_func_refs(child, text, entry.func_refs);
  });
  entry.element_type = elem_segment_type(field, text, table);
  entry.index = index;
  entry.start_line = start_row(field);
  entry.range = node_range(field);
  return entry;
}

void parse_import(TSNode field, std::string_view text, SymbolTable& table, ImportCounts& counts) {
  std::string_view kind = node_kind(field);
  // Each "import_desc" is dispatched by kind; the post-increment hands each item the current
  // count, so the first import of a namespace gets that namespace's starting count.
  if (kind == "module_field_import") {
    for_each_child(field, [&](TSNode desc) {
      if (node_kind(desc) != "import_desc") return;
      for_each_child(desc, [&](TSNode d) {
        std::string_view d_kind = node_kind(d);
        if (d_kind == "import_desc_func_type" || d_kind == "import_desc_type_use") {
          push_function(table, parse_imported_function(d, text, table, counts.functions++));
        } else if (d_kind == "import_desc_global_type") {
          push_global(table, read_global(d, text, table, counts.globals++));
        } else if (d_kind == "import_desc_table_type") {
          // Imported tables are built inline: only "table_type" children are read, with none of
          // the inline-element forms parse_table handles.
          TableEntry entry;
          assign_name(entry, parse_name(d, text));
          for_each_child(d, [&](TSNode child) {
            if (node_kind(child) == "table_type") read_table_type(child, text, table, entry);
          });
          entry.index = counts.tables++;
          entry.start_line = start_row(d);
          entry.range = node_range(d);
          push_table(table, std::move(entry));
        } else if (d_kind == "import_desc_memory_type") {
          MemoryEntry entry;
          assign_name(entry, parse_name(d, text));
          for_each_child(d, [&](TSNode child) {
            if (node_kind(child) == "memory_type") read_memory_type(child, text, entry);
          });
          entry.index = counts.memories++;
          entry.start_line = start_row(d);
          entry.range = node_range(d);
          push_memory(table, std::move(entry));
        } else if (d_kind == "import_desc_tag_type") {
          push_tag(table, parse_tag(d, text, table, counts.tags++));
        }
      });
    });
    // An import field is finished here and never reaches the inline-import checks below.
    return;
  }
  // A definition without its own import clause is left to the definition pass, which numbers from
  // these counts.
  if (!has_import_child(field)) return;
  if (kind == "module_field_func") {
    // The argument takes the count before the increment, e.g. the first inline-imported function
    // after two import fields' functions gets 2.
    push_function(table, parse_imported_function(field, text, table, counts.functions++));
  } else if (kind == "module_field_global") {
    push_global(table, parse_global(field, text, table, counts.globals++));
  } else if (kind == "module_field_table") {
    push_table(table, parse_table(field, text, table, counts.tables++));
  } else if (kind == "module_field_memory") {
    push_memory(table, parse_memory(field, text, counts.memories++));
  } else if (kind == "module_field_tag") {
    push_tag(table, parse_tag(field, text, table, counts.tags++));
  }
}

}  // namespace quarnel
