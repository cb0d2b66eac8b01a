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

// The name's range, else the empty range at the start of the first line.
Range line_start_range(const std::optional<Range>& name_range, std::uint32_t line) {
  return name_range.value_or(Range{line, 0, line, 0});
}

SymbolNode node(std::string name, std::string detail, Range range, OutlineKind kind) {
  return SymbolNode{std::move(name), std::move(detail), std::nullopt, range, kind};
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
  Range range = function.name_range.value_or(Range{function.start_line, 0, function.end_line, 0});
  SymbolNode result = node(item_name(function.name, "func", function.index), function_detail(function), range,
                           OutlineKind::Function);
  std::vector<SymbolNode> children;
  auto variable = [&](const Variable& v, std::string_view keyword) {
    children.push_back(node(item_name(v.name, keyword, v.index), val_type_to_string(v.value_type),
                            v.name_range.value_or(Range{}), OutlineKind::Variable));
  };
  for (const Variable& p : function.params) variable(p, "param");
  for (const Variable& l : function.locals) variable(l, "local");
  for (const BlockLabel& label : function.labels)
    children.push_back(node(label.name, std::string(label.keyword), line_start_range(label.name_range, label.start_line),
                            OutlineKind::Key));
  if (!children.empty()) result.children = std::move(children);
  return result;
}

std::string limits_text(std::uint64_t min, const std::optional<std::uint64_t>& max) {
  return max ? fmt::format("{} {}", min, *max) : fmt::format("{}", min);
}

}  // namespace

std::vector<SymbolNode> module_outline(const SymbolTable& table) {
  std::vector<SymbolNode> nodes;
  for (const TypeEntry& t : table.types)
    nodes.push_back(node(item_name(t.name, "type", t.index), type_detail(t), line_start_range(t.name_range, t.start_line),
                         OutlineKind::Interface));
  for (const FunctionEntry& f : table.functions) nodes.push_back(function_node(f));
  for (const GlobalEntry& g : table.globals)
    nodes.push_back(node(item_name(g.name, "global", g.index),
                         fmt::format("{}{}", g.is_mutable ? "mut " : "", val_type_to_string(g.value_type)),
                         line_start_range(g.name_range, g.start_line), OutlineKind::Constant));
  for (const TableEntry& t : table.tables)
    nodes.push_back(node(item_name(t.name, "table", t.index),
                         fmt::format("{} {}", limits_text(t.min, t.max), val_type_to_string(t.element_type)),
                         line_start_range(t.name_range, t.start_line), OutlineKind::Array));
  for (const MemoryEntry& m : table.memories)
    nodes.push_back(node(item_name(m.name, "memory", m.index), limits_text(m.min, m.max),
                         line_start_range(m.name_range, m.start_line), OutlineKind::Object));
  for (const TagEntry& t : table.tags)
    nodes.push_back(node(item_name(t.name, "tag", t.index), fmt::format("({})", types_text(t.params)),
                         line_start_range(t.name_range, t.start_line), OutlineKind::Event));
  for (const DataEntry& d : table.data)
    nodes.push_back(node(item_name(d.name, "data", d.index), fmt::format("{} bytes", d.length),
                         line_start_range(d.name_range, d.start_line), OutlineKind::String));
  for (const ElemEntry& e : table.elems)
    nodes.push_back(node(item_name(e.name, "elem", e.index), fmt::format("{} functions", e.func_refs.size()),
                         line_start_range(e.name_range, e.start_line), OutlineKind::Array));
  return nodes;
}

std::vector<SymbolNode> document_outline(const std::vector<ModuleSymbols>& modules) {
  std::vector<SymbolNode> nodes;
  for (const ModuleSymbols& module : modules) {
    std::vector<SymbolNode> outline = module_outline(module.table);
    nodes.insert(nodes.end(), std::make_move_iterator(outline.begin()), std::make_move_iterator(outline.end()));
  }
  return nodes;
}

}  // namespace quarnel
