#include "features/document_symbols.h"

#include <iterator>

#include <fmt/format.h>

#include "parser/value_type.h"

namespace quarnel {

namespace {

void append_types(std::string& out, const std::vector<ValType>& types) {
  for (std::size_t i = 0; i < types.size(); ++i) {
    if (i > 0) out.push_back(' ');
    out += val_type_to_string(types[i]);
  }
}

void append_limits(std::string& out, std::uint64_t min, const std::optional<std::uint64_t>& max) {
  if (max) {
    fmt::format_to(std::back_inserter(out), "{} {}", min, *max);
  } else {
    fmt::format_to(std::back_inserter(out), "{}", min);
  }
}

// Produces the entries of an outline into two reused buffers, for the names
// made up for unnamed items and for the details.
struct Producer {
  const OutlineVisitor& visit;
  std::string name;
  std::string detail;

  // An item's "$" name, or its keyword and index in parentheses.
  std::string_view item_name(const std::optional<std::string>& given, std::string_view keyword, std::uint64_t index) {
    if (given) return *given;
    name.clear();
    fmt::format_to(std::back_inserter(name), "({} {})", keyword, index);
    return name;
  }

  // An entry over a definition's range, selecting its name when it has one;
  // the detail is what `detail` holds.
  void entry(std::string_view entry_name, Range range, const std::optional<Range>& name_range, OutlineKind kind,
             std::size_t children = 0) {
    visit(OutlineEntry{entry_name, detail, kind, range, name_range.value_or(range), children});
  }

  // The same for an item of the symbol table, which keeps both ranges.
  template <typename Entry>
  void item(const Entry& e, std::string_view keyword, OutlineKind kind, std::size_t children = 0) {
    entry(item_name(e.name, keyword, e.index), e.range, e.name_range, kind, children);
  }

  void type(const TypeEntry& type) {
    detail.clear();
    if (const CompositeType::Func* f = type.composite.as_func()) {
      detail += "(func (";
      append_types(detail, f->params);
      detail += ')';
      if (!f->results.empty()) {
        detail += " -> (";
        append_types(detail, f->results);
        detail += ')';
      }
      detail += ')';
    } else if (const CompositeType::Struct* s = type.composite.as_struct()) {
      fmt::format_to(std::back_inserter(detail), "(struct {} fields)", s->fields.size());
    } else {
      detail += "(array ";
      detail += val_type_to_string(type.composite.as_array()->element);
      detail += ')';
    }
    item(type, "type", OutlineKind::Interface);
  }

  // A function, then its parameters, locals and labels as its children.
  void function(const FunctionEntry& function) {
    detail.clear();
    detail += '(';
    for (std::size_t i = 0; i < function.params.size(); ++i) {
      const Variable& p = function.params[i];
      if (i > 0) detail += ", ";
      if (p.name) {
        detail += *p.name;
        detail += ' ';
      }
      detail += val_type_to_string(p.value_type);
    }
    detail += ')';
    if (!function.results.empty()) {
      detail += " -> (";
      append_types(detail, function.results);
      detail += ')';
    }
    item(function, "func", OutlineKind::Function,
         function.params.size() + function.locals.size() + function.labels.size());
    auto variable = [&](const Variable& v, std::string_view keyword) {
      detail = val_type_to_string(v.value_type);
      entry(item_name(v.name, keyword, v.index), v.range.value_or(function.range), v.name_range,
            OutlineKind::Variable);
    };
    for (const Variable& p : function.params) variable(p, "param");
    for (const Variable& l : function.locals) variable(l, "local");
    for (const BlockLabel& label : function.labels) {
      detail = label.keyword;
      entry(label.name, label.range, label.name_range, OutlineKind::Key);
    }
  }

  void module(const SymbolTable& table) {
    for (const TypeEntry& t : table.types) type(t);
    for (const FunctionEntry& f : table.functions) function(f);
    for (const GlobalEntry& g : table.globals) {
      detail = g.is_mutable ? "mut " : "";
      detail += val_type_to_string(g.value_type);
      item(g, "global", OutlineKind::Constant);
    }
    for (const TableEntry& t : table.tables) {
      detail.clear();
      append_limits(detail, t.min, t.max);
      detail += ' ';
      detail += val_type_to_string(t.element_type);
      item(t, "table", OutlineKind::Array);
    }
    for (const MemoryEntry& m : table.memories) {
      detail.clear();
      append_limits(detail, m.min, m.max);
      item(m, "memory", OutlineKind::Object);
    }
    for (const TagEntry& t : table.tags) {
      detail = "(";
      append_types(detail, t.params);
      detail += ')';
      item(t, "tag", OutlineKind::Event);
    }
    for (const DataEntry& d : table.data) {
      detail.clear();
      fmt::format_to(std::back_inserter(detail), "{} bytes", d.length);
      item(d, "data", OutlineKind::String);
    }
    for (const ElemEntry& e : table.elems) {
      detail.clear();
      fmt::format_to(std::back_inserter(detail), "{} functions", e.func_refs.size());
      item(e, "elem", OutlineKind::Array);
    }
  }
};

// Builds the list of entries from the visited ones: an entry with children
// takes the entries that follow as its children until they are all there.
OutlineVisitor node_builder(std::vector<SymbolNode>& nodes) {
  struct Open {
    std::vector<SymbolNode>* children;
    std::size_t left;
  };
  return [&nodes, open = std::vector<Open>()](const OutlineEntry& e) mutable {
    std::vector<SymbolNode>& list = open.empty() ? nodes : *open.back().children;
    list.push_back(SymbolNode{std::string(e.name), std::string(e.detail), std::nullopt, e.range, e.kind,
                              e.selection_range});
    if (e.children > 0) {
      list.back().children.emplace().reserve(e.children);
      open.push_back(Open{&*list.back().children, e.children});
      return;
    }
    // An entry that ends its parent's children ends the parent.
    while (!open.empty() && --open.back().left == 0) open.pop_back();
  };
}

std::size_t top_level_count(const SymbolTable& table) {
  return table.types.size() + table.functions.size() + table.globals.size() + table.tables.size() +
         table.memories.size() + table.tags.size() + table.data.size() + table.elems.size();
}

// Whether the outline lists a module: every module of a document that is
// not a script, the module commands of a script (not the modules of its
// assertions).
bool listed(const ModuleSymbols& module) { return !module.script || module.script->command; }

bool is_script(const RequestContext& document) {
  return !document.modules.empty() && document.modules.front().script.has_value();
}

// The entry of a script's module: its name, or "(module N)" with its place
// among the script's modules; what it is written as; its items below it.
void script_module_entry(Producer& producer, const ModuleSymbols& module, std::size_t index) {
  const ScriptPlace& place = *module.script;
  switch (place.form) {
    case ModuleForm::Fields: producer.detail = place.definition ? "definition" : ""; break;
    case ModuleForm::Binary: producer.detail = "binary"; break;
    case ModuleForm::Quote: producer.detail = "quote"; break;
    case ModuleForm::Instance: producer.detail = "instance"; break;
  }
  if (place.definition && place.form != ModuleForm::Fields) producer.detail = "definition " + producer.detail;
  const std::string_view name = producer.item_name(place.name, "module", index);
  producer.entry(name, module.range, place.name_range, OutlineKind::Module, top_level_count(module.table));
}

}  // namespace

std::vector<SymbolNode> module_outline(const SymbolTable& table) {
  std::vector<SymbolNode> nodes;
  nodes.reserve(top_level_count(table));
  const OutlineVisitor build = node_builder(nodes);
  Producer{build, {}, {}}.module(table);
  return nodes;
}

void visit_document_symbols(const RequestContext& document, const OutlineVisitor& visit) {
  Producer producer{visit, {}, {}};
  const bool script = is_script(document);
  std::size_t index = 0;
  for (const ModuleSymbols& module : document.modules) {
    if (!listed(module)) continue;
    if (script) script_module_entry(producer, module, index++);
    producer.module(module.table);
  }
}

std::vector<SymbolNode> document_symbols(const RequestContext& document) {
  std::vector<SymbolNode> nodes;
  std::size_t count = 0;
  for (const ModuleSymbols& module : document.modules) count += listed(module) ? top_level_count(module.table) : 0;
  nodes.reserve(is_script(document) ? document.modules.size() : count);
  visit_document_symbols(document, node_builder(nodes));
  return nodes;
}

std::size_t document_symbol_count(const RequestContext& document) {
  std::size_t count = 0;
  for (const ModuleSymbols& module : document.modules) {
    if (!listed(module)) continue;
    count += top_level_count(module.table) + (module.script ? 1 : 0);
    for (const FunctionEntry& f : module.table.functions) count += f.params.size() + f.locals.size() + f.labels.size();
  }
  return count;
}

}  // namespace quarnel
