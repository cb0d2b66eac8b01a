#pragma once

#include <tree_sitter/api.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "parser/symbol_table.h"
#include "utils/node.h"

namespace quarnel {

// Where a module field stands: its "module_field" node and the node that
// holds that one (a "module" node or the root).
struct FieldPlace {
  TSNode module_field;
  TSNode container;
};

// The module fields of a "module" node or of the root: the child of every
// "module_field" child, and those of a "module" child one level down. f takes
// the field, or the field and its FieldPlace. When f returns bool, false
// stops the walk.
template <typename F>
void for_each_module_field(TSNode node, F&& f) {
  bool stopped = false;
  auto call = [&](TSNode field, const FieldPlace& place) {
    if constexpr (std::is_invocable_v<F&, TSNode, const FieldPlace&>) {
      if constexpr (std::is_same_v<std::invoke_result_t<F&, TSNode, const FieldPlace&>, bool>) {
        stopped = !f(field, place);
      } else {
        f(field, place);
      }
    } else if constexpr (std::is_same_v<std::invoke_result_t<F&, TSNode>, bool>) {
      stopped = !f(field);
    } else {
      f(field);
    }
  };
  auto visit = [&](TSNode module_field, TSNode container) {
    for_each_child(module_field, [&](TSNode field) {
      if (!ts_node_is_named(field) || !node_kind(field).starts_with("module_field_")) return true;
      call(field, FieldPlace{module_field, container});
      return !stopped;
    });
    return !stopped;
  };
  for_each_child(node, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (kind == "module_field") return visit(child, node);
    if (kind == "module" && ts_node_is_named(child))
      for_each_child(child, [&](TSNode inner) { return node_kind(inner) != "module_field" || visit(inner, child); });
    return !stopped;
  });
}

// The module field of `node` (as for_each_module_field counts them) that
// starts at `start_byte`, found by descending through the children that hold
// that byte rather than by visiting the fields before it.
std::optional<TSNode> module_field_starting_at(TSNode node, std::uint64_t start_byte);

// How many items of each namespace the import pass added; each definition
// pass numbers its first definition with its namespace's count.
struct ImportCounts {
  std::uint64_t functions = 0;
  std::uint64_t globals = 0;
  std::uint64_t tables = 0;
  std::uint64_t memories = 0;
  std::uint64_t tags = 0;
};

struct NameAndRange {
  std::optional<std::string> name;
  std::optional<Range> range;
};

// Gives an entry the name and name range that a reader found.
template <typename Entry>
void assign_name(Entry& entry, NameAndRange found) {
  entry.name = std::move(found.name);
  entry.name_range = found.range;
}

// The first direct "identifier" child, normalised, with its range.
NameAndRange parse_name(TSNode node, std::string_view text);

// A segment's name: its identifier, or the identifier of the index that
// directly follows its keyword.
NameAndRange parse_segment_name(TSNode node, std::string_view text);

// True for a function, global, table, memory or tag field with its own
// "import" clause.
bool has_import_child(TSNode field);

std::optional<std::size_t> find_char(std::string_view text, char c);

struct Limits {
  std::uint64_t min = 0;
  std::optional<std::uint64_t> max;
  bool shared = false;
};

// Reads the "nat" and "share" children of a "limits" node into `limits`.
void parse_limits(TSNode node, std::string_view text, Limits& limits);

// Value type and mutability of a "global_type" node.
std::pair<ValType, bool> parse_global_type(TSNode node, std::string_view text, const SymbolTable& table);

GlobalEntry parse_global(TSNode field, std::string_view text, const SymbolTable& table, std::uint64_t index);
TableEntry parse_table(TSNode field, std::string_view text, const SymbolTable& table, std::uint64_t index);
MemoryEntry parse_memory(TSNode field, std::string_view text, std::uint64_t index);
TagEntry parse_tag(TSNode field, std::string_view text, const SymbolTable& table, std::uint64_t index);
DataEntry parse_data_segment(TSNode field, std::string_view text, std::uint64_t index);
ElemEntry parse_elem_segment(TSNode field, std::string_view text, const SymbolTable& table, std::uint64_t index);
// The element type of an element segment: the reference type it writes,
// "(ref func)" for a list of functions.
ValType elem_segment_type(TSNode field, std::string_view text, const SymbolTable& table);

// The import pass: imports from import fields and inline imports take the
// lowest indices of their namespaces, in document order.
void parse_import(TSNode field, std::string_view text, SymbolTable& table, ImportCounts& counts);

}  // namespace quarnel
