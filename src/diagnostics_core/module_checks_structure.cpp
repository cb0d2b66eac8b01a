// Structural module checks of one field: limits, duplicate locals, the start
// function, duplicate struct fields, tag results and inline function types.
// Those across fields (start fields, export names, import order, duplicate
// identifiers) read the fields' declarations (module_wide_checks.cpp).

#include <fmt/format.h>

#include "diagnostics_core/module_checks.h"
#include "diagnostics_core/module_checks_steps.h"
#include "diagnostics_core/subtype.h"
#include "parser/literals.h"
#include "utils/node.h"
#include "utils/text.h"

namespace quarnel {

namespace {

// Limits compared against the written sizes: pages for memories, elements for 32-bit tables.
constexpr std::uint64_t MEMORY32_PAGE_LIMIT = 65536;               // 2^16
constexpr std::uint64_t MEMORY64_PAGE_LIMIT = 281474976710656ULL;  // 2^48
constexpr std::uint64_t TABLE32_SIZE_LIMIT = 4294967295ULL;        // 2^32-1

// Where a finding about a declared item is shown: its name, else the start
// of its first line.
template <typename Entry>
Range item_range(const Entry& entry) {
  // A line-only range at column 0 when the item has no name.
  if (entry.name_range) return *entry.name_range;
  return Range{entry.start_line, 0, entry.start_line, 0};
}

// Inline types are read from their keywords and their references to type
// definitions; another "(ref ...)" form reads as Unknown and matches whatever
// the type use declares at its position, so that valid signatures are never
// reported. Two references to equivalent definitions match.
bool inline_types_match(const std::vector<ValType>& written, const std::vector<ValType>& declared,
                        const SymbolTable& table) {
  // Different counts never match, even when some types are Unknown.
  if (written.size() != declared.size()) return false;
  for (std::size_t i = 0; i < written.size(); ++i) {
    const ValType w = written[i], d = declared[i];
    if (w.kind == ValType::Unknown || d.kind == ValType::Unknown) continue;
    // Indexed references match when they agree on nullability and their definitions are
    // equivalent, even when the indices differ.
    if (w.has_index() && d.has_index() && w.nullable == d.nullable && types_equivalent(w.index, d.index, table))
      continue;
    // Anything else must be exactly equal, as same_value_types compares with ==.
    if (!same_value_types({w}, {d})) return false;
  }
  return true;
}

}  // namespace

void check_memory_limits(const MemoryEntry& memory, std::vector<DiagnosticRecord>& out) {
  // With memory64 the page limit is 2^48, and the message reports 2^64 bytes; otherwise it is 2^16
  // pages and 2^32 bytes.
  const std::uint64_t limit = memory.memory64 ? MEMORY64_PAGE_LIMIT : MEMORY32_PAGE_LIMIT;
  const std::string too_large =
      fmt::format("Memory size must be at most {} pages (2^{} bytes)", limit, memory.memory64 ? 64 : 32);
  // The minimum and maximum are checked separately, so a memory with both over the limit gets two
  // findings with the same text at the same range.
  if (memory.min > limit) out.push_back(module_finding(too_large, item_range(memory)));
  if (memory.max && *memory.max > limit) out.push_back(module_finding(too_large, item_range(memory)));
  // Reported even when neither bound is over the limit, e.g. min 10 with max 5.
  if (memory.max && *memory.max < memory.min)
    out.push_back(new_diagnostic("Size minimum must not be greater than maximum", item_range(memory)));
}

void check_table_limits(const TableEntry& entry, std::vector<DiagnosticRecord>& out) {
  // Only 32-bit tables have a size ceiling here; a table64 gets just the minimum-versus-maximum
  // check.
  if (!entry.table64) {
    if (entry.min > TABLE32_SIZE_LIMIT)
      out.push_back(module_finding("table size must be at most 2^32-1", item_range(entry), "table-size"));
    if (entry.max && *entry.max > TABLE32_SIZE_LIMIT)
      out.push_back(module_finding("table size must be at most 2^32-1", item_range(entry), "table-size"));
  }
  if (entry.max && *entry.max < entry.min)
    out.push_back(new_diagnostic("Size minimum must not be greater than maximum", item_range(entry)));
}

// Parameters and locals share one name set, so a local named like a parameter is a duplicate. The
// first occurrence is kept and each later one is reported at its own name. Unnamed variables are
// skipped.
void check_duplicate_locals(const FunctionEntry& function, std::vector<DiagnosticRecord>& out) {
  TextSet seen;
  for (const auto* list : {&function.params, &function.locals}) {
    for (const Variable& variable : *list) {
      if (!variable.name || !variable.name_range) continue;
      if (!seen.insert(*variable.name).second)
        out.push_back(module_finding(fmt::format("duplicate local {}", *variable.name), *variable.name_range));
    }
  }
}

// Only a start field whose index resolves to a function inside the table is checked. It is
// reported over the whole field when that function has any parameters or results.
void check_start_function(TSNode field, std::string_view text, const SymbolTable& table,
                          std::vector<DiagnosticRecord>& out) {
  if (node_kind(field) != "module_field_start") return;
  std::optional<TSNode> index = first_index_child(field);
  if (!index) return;
  // The index is read either by "$" name through function_index or as a decimal number below the
  // function count.
  std::optional<std::uint64_t> function = read_index_node(*index, text, table, table.functions.size(), function_index);
  if (!function || *function >= table.functions.size()) return;
  const FunctionEntry& entry = table.functions[*function];
  if (!entry.params.empty() || !entry.results.empty())
    out.push_back(new_diagnostic("start function", node_range(field)));
}

// The text of the node's "name" child, or none when it has no such child.
std::optional<std::string_view> export_name(TSNode node, std::string_view text) {
  std::optional<TSNode> name = find_child_by_kind(node, "name");
  if (!name) return std::nullopt;
  std::string_view value = node_text(*name, text);
  // When the name starts with a quote, the first and last characters are dropped, so the written
  // "\"run\"" gives run; nothing else is unescaped.
  if (value.size() > 1 && value.front() == '"') value = value.substr(1, value.size() - 2);
  return value;
}

// Struct fields are checked for type fields. The tag-result check runs on both defined tags and
// imported tag descriptions.
void check_definition_parts(TSNode field, std::string_view text, std::vector<DiagnosticRecord>& out) {
  std::string_view kind = node_kind(field);
  if (kind == "module_field_type") {
    check_struct_fields(field, text, out);
  } else if (kind == "module_field_tag") {
    check_tag_type(field, out);
  } else if (kind == "module_field_import") {
    std::optional<TSNode> desc = find_child_by_kind(field, "import_desc");
    if (!desc) return;
    for_each_child(*desc, [&](TSNode child) {
      if (node_kind(child) == "import_desc_tag_type") check_tag_type(child, out);
    });
  }
}

void check_struct_fields(TSNode node, std::string_view text, std::vector<DiagnosticRecord>& out) {
  TextSet fields;
  // One set is shared by every struct_type below the node. Nothing below a struct_type is walked
  // here, because check_duplicate_fields covers its contents.
  visit_subtree(node, [&](TSNode current) {
    if (node_kind(current) != "struct_type") return true;
    check_duplicate_fields(current, text, fields, out);
    return false;
  });
}

void check_duplicate_fields(TSNode struct_type, std::string_view text, TextSet& fields,
                            std::vector<DiagnosticRecord>& out) {
  // Recurses through every child that is not a "field_type", a parenthesis or the "struct"
  // keyword, so field_type nodes nested deeper are also found.
  for_each_child(struct_type, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (kind == "field_type") {
      for_each_child(child, [&](TSNode part) {
        if (node_kind(part) != "identifier") return;
        std::string_view name = node_text(part, text);
        // Names are compared after normalize_identifier, so two spellings that normalize alike
        // collide; the message shows the name as written.
        if (!fields.insert(normalize_identifier(name)).second)
          out.push_back(module_finding(fmt::format("duplicate field {}", name), node_range(part)));
      });
    } else if (kind != "(" && kind != ")" && kind != "struct") {
      check_duplicate_fields(child, text, fields, out);
    }
  });
}

// Only the first "func_type_results" below the node is reported; `found` cuts the rest of the walk
// short.
void check_tag_type(TSNode node, std::vector<DiagnosticRecord>& out) {
  bool found = false;
  visit_subtree(node, [&](TSNode current) {
    if (found) return false;
    if (ts_node_eq(current, node) || node_kind(current) != "func_type_results") return true;
    out.push_back(new_diagnostic("non-empty tag result type", node_range(current)));
    found = true;
    return false;
  });
}

// The whole index text is tried first. Otherwise the first "identifier" or "nat" child of the
// index is tried, and its result, possibly null, is returned. It is null when there is no index or
// no such child.
const TypeEntry* resolve_type_use(TSNode type_use, std::string_view text, const SymbolTable& table) {
  std::optional<TSNode> index = find_child_by_kind(type_use, "index");
  if (!index) return nullptr;
  if (const TypeEntry* entry = type_by_name_or_index(table, node_text(*index, text))) return entry;
  const TypeEntry* found = nullptr;
  bool decided = false;
  for_each_child(*index, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (kind != "identifier" && kind != "nat") return true;
    found = type_by_name_or_index(table, node_text(child, text));
    decided = true;
    return false;
  });
  return decided ? found : nullptr;
}

// Types are appended in document order across all nested groups, so "(param i32) (param i64 f32)"
// gives three entries. A keyword that parse_value_type rejects is resolved as a reference type
// against the table.
void collect_value_types(TSNode node, std::string_view text, const SymbolTable& table, std::vector<ValType>& list) {
  for_each_child(node, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (kind == "value_type" || kind == "ref_type") {
      std::optional<ValType> type = parse_value_type(node_text(child, text));
      list.push_back(type ? *type : resolve_ref_type(child, text, table));
    } else {
      collect_value_types(child, text, table, list);
    }
  });
}

bool same_value_types(const std::vector<ValType>& a, const std::vector<ValType>& b) { return a == b; }

namespace {

// A function field, or the description of an imported function, with its
// type use and inline groups as children.
void check_inline_func_type(TSNode node, std::string_view text, const SymbolTable& table,
                            std::vector<DiagnosticRecord>& out) {
  BlockSignature signature;
  // Several params or results groups append to the same lists; `seen` records that any inline
  // group was written.
  for_each_child(node, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (kind == "type_use") {
      signature.type_use = child;
    } else if (kind == "func_type_params") {
      collect_value_types(child, text, table, signature.params);
      signature.seen = true;
    } else if (kind == "func_type_results") {
      collect_value_types(child, text, table, signature.results);
      signature.seen = true;
    }
  });
  // Called even without inline groups, so a type use naming a non-function type is still reported.
  report_signature_mismatch(signature, text, table, out);
}

// A tag's type use names a function type without results (the results
// written inline are reported with the identifiers).
void check_tag_type_use(TSNode node, std::string_view text, const SymbolTable& table,
                        std::vector<DiagnosticRecord>& out) {
  // The type use is resolved and checked through check_function_type_use; a named function type
  // with results is reported at the type use.
  std::optional<TSNode> type_use = find_child_by_kind(node, "type_use");
  if (!type_use) return;
  const CompositeType::Func* func = check_function_type_use(*type_use, text, table, out);
  if (func && !func->results.empty())
    out.push_back(new_diagnostic("non-empty tag result type", node_range(*type_use)));
}

}  // namespace

void check_inline_func_types(TSNode field, std::string_view text, const SymbolTable& table,
                             std::vector<DiagnosticRecord>& out) {
  std::string_view kind = node_kind(field);
  if (kind == "module_field_func") {
    check_inline_func_type(field, text, table, out);
  } else if (kind == "module_field_tag") {
    check_tag_type_use(field, text, table, out);
  } else if (kind == "module_field_import") {
    // An import description is checked both as a function type use and as a tag type, each only
    // when its child is present.
    if (std::optional<TSNode> desc = find_child_by_kind(field, "import_desc")) {
      if (std::optional<TSNode> func = find_child_by_kind(*desc, "import_desc_type_use"))
        check_inline_func_type(*func, text, table, out);
      if (std::optional<TSNode> tag = find_child_by_kind(*desc, "import_desc_tag_type"))
        check_tag_type_use(*tag, text, table, out);
    }
  }
}

const CompositeType::Func* check_function_type_use(TSNode type_use, std::string_view text, const SymbolTable& table,
                                                   std::vector<DiagnosticRecord>& out) {
  const TypeEntry* type = resolve_type_use(type_use, text, table);
  // Types that are not found and open definitions yield null without a finding; only a resolved
  // type of another kind is reported.
  if (!type || type->open_definition) return nullptr;
  if (const CompositeType::Func* func = type->composite.as_func()) return func;
  std::optional<TSNode> index = find_child_by_kind(type_use, "index");
  out.push_back(module_finding(
      fmt::format("type {} is not a function type", index ? trim(node_text(*index, text)) : std::string_view()),
      node_range(type_use), "type-mismatch"));
  return nullptr;
}

void report_signature_mismatch(const BlockSignature& signature, std::string_view text, const SymbolTable& table,
                               std::vector<DiagnosticRecord>& out) {
  // With no type use there is nothing to compare against.
  if (!signature.type_use) return;
  const CompositeType::Func* func = check_function_type_use(*signature.type_use, text, table, out);
  // Without inline groups there are no written types to compare, so a valid type use alone never
  // gives a mismatch.
  if (!func || !signature.seen) return;
  if (inline_types_match(signature.params, func->params, table) &&
      inline_types_match(signature.results, func->results, table))
    return;
  out.push_back(
      new_diagnostic("Inline function type does not match the type reference", node_range(*signature.type_use)));
}

}  // namespace quarnel
