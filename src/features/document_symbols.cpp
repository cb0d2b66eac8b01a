#include "features/document_symbols.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "parser/value_type.h"

namespace quarnel {

namespace {

std::string types_text(const std::vector<ValType>& types) {
  std::vector<std::string> parts;
  parts.reserve(types.size());
  for (ValType type : types) parts.push_back(val_type_to_string(type));
  return fmt::format("{}", fmt::join(parts, " "));
}

std::string item_name(const std::optional<std::string>& name, std::string_view keyword, std::uint64_t index) {
  return name ? *name : fmt::format("({} {})", keyword, index);
}

// An entry over a definition's range, selecting its name when it has one.
SymbolNode node(std::string name, std::string detail, Range range, const std::optional<Range>& name_range,
                OutlineKind kind) {
  return SymbolNode{std::move(name), std::move(detail), std::nullopt, range, kind, name_range.value_or(range)};
}

// The same for an item of the symbol table, which keeps both ranges.
template <typename Entry>
SymbolNode item_node(const Entry& entry, std::string_view keyword, std::string detail, OutlineKind kind) {
  return node(item_name(entry.name, keyword, entry.index), std::move(detail), entry.range, entry.name_range, kind);
}

std::string type_detail(const TypeEntry& type) {
  if (const CompositeType::Func* f = type.composite.as_func()) {
    if (f->results.empty()) return fmt::format("(func ({}))", types_text(f->params));
    return fmt::format("(func ({}) -> ({}))", types_text(f->params), types_text(f->results));
  }
  if (const CompositeType::Struct* s = type.composite.as_struct())
    return fmt::format("(struct {} fields)", s->fields.size());
  return fmt::format("(array {})", val_type_to_string(type.composite.as_array()->element));
}

std::string function_detail(const FunctionEntry& function) {
  std::vector<std::string> params;
  for (const Variable& p : function.params)
    params.push_back(p.name ? fmt::format("{} {}", *p.name, val_type_to_string(p.value_type))
                            : val_type_to_string(p.value_type));
  std::string joined = fmt::format("{}", fmt::join(params, ", "));
  if (function.results.empty()) return fmt::format("({})", joined);
  return fmt::format("({}) -> ({})", joined, types_text(function.results));
}

SymbolNode function_node(const FunctionEntry& function) {
  SymbolNode result = item_node(function, "func", function_detail(function), OutlineKind::Function);
  std::vector<SymbolNode> children;
  auto variable = [&](const Variable& v, std::string_view keyword) {
    children.push_back(node(item_name(v.name, keyword, v.index), val_type_to_string(v.value_type),
                            v.range.value_or(function.range), v.name_range, OutlineKind::Variable));
  };
  for (const Variable& p : function.params) variable(p, "param");
  for (const Variable& l : function.locals) variable(l, "local");
  for (const BlockLabel& label : function.labels)
    children.push_back(node(label.name, std::string(label.keyword), label.range, label.name_range, OutlineKind::Key));
  if (!children.empty()) result.children = std::move(children);
  return result;
}

std::string limits_text(std::uint64_t min, const std::optional<std::uint64_t>& max) {
  return max ? fmt::format("{} {}", min, *max) : fmt::format("{}", min);
}

}  // namespace

std::vector<SymbolNode> module_outline(const SymbolTable& table) {
  std::vector<SymbolNode> nodes;
  for (const TypeEntry& t : table.types) nodes.push_back(item_node(t, "type", type_detail(t), OutlineKind::Interface));
  for (const FunctionEntry& f : table.functions) nodes.push_back(function_node(f));
  for (const GlobalEntry& g : table.globals)
    nodes.push_back(item_node(g, "global",
                              fmt::format("{}{}", g.is_mutable ? "mut " : "", val_type_to_string(g.value_type)),
                              OutlineKind::Constant));
  for (const TableEntry& t : table.tables)
    nodes.push_back(item_node(t, "table",
                              fmt::format("{} {}", limits_text(t.min, t.max), val_type_to_string(t.element_type)),
                              OutlineKind::Array));
  for (const MemoryEntry& m : table.memories)
    nodes.push_back(item_node(m, "memory", limits_text(m.min, m.max), OutlineKind::Object));
  for (const TagEntry& t : table.tags)
    nodes.push_back(item_node(t, "tag", fmt::format("({})", types_text(t.params)), OutlineKind::Event));
  for (const DataEntry& d : table.data)
    nodes.push_back(item_node(d, "data", fmt::format("{} bytes", d.length), OutlineKind::String));
  for (const ElemEntry& e : table.elems)
    nodes.push_back(item_node(e, "elem", fmt::format("{} functions", e.func_refs.size()), OutlineKind::Array));
  return nodes;
}

std::vector<SymbolNode> document_symbols(const RequestContext& document) {
  std::vector<SymbolNode> nodes;
  for (const ModuleSymbols& module : document.modules) {
    std::vector<SymbolNode> outline = module_outline(module.table);
    nodes.insert(nodes.end(), std::make_move_iterator(outline.begin()), std::make_move_iterator(outline.end()));
  }
  return nodes;
}

}  // namespace quarnel
