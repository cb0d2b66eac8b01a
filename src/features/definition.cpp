#include "features/definition.h"

#include <string>

#include "features/reference_sites.h"
#include "features/references_core.h"
#include "features/struct_fields.h"
#include "parser/literals.h"
#include "parser/script_modules.h"
#include "utils/index_kind.h"
#include "utils/node.h"
#include "utils/word.h"

namespace quarnel {

namespace {

using K = IndexKind;

template <typename Entry>
std::optional<Range> name_range_of(const Entry* entry) {
  if (!entry) return std::nullopt;
  return entry->name_range;
}

template <typename List>
std::optional<Range> nth_name_range(const List& list, std::uint64_t n) {
  if (n >= list.size()) return std::nullopt;
  return list[n].name_range;
}

// A "$" name looked up in the space `kind`.
std::optional<Range> named_definition(const std::string& word, IndexKind kind, const SymbolTable& table,
                                      const FunctionEntry* function) {
  auto variable = [&]() -> std::optional<Range> {
    return function ? variable_name_range(word, *function) : std::nullopt;
  };
  auto label = [&]() -> std::optional<Range> {
    return function ? label_name_range(word, function->labels) : std::nullopt;
  };
  switch (kind) {
    case K::Function:
    case K::DefinitionContext: return name_range_of(function_by_name(table, word));
    case K::Global: return name_range_of(global_by_name(table, word));
    case K::Local: return variable();
    case K::Label:
    case K::BlockContext: return label();
    case K::Table: return name_range_of(table_by_name(table, word));
    case K::Memory: return name_range_of(memory_by_name(table, word));
    case K::Type: return name_range_of(type_by_name(table, word));
    case K::Tag: return name_range_of(tag_by_name(table, word));
    case K::Data: return name_range_of(data_by_name(table, word));
    case K::Elem: return name_range_of(elem_by_name(table, word));
    case K::None: break;
  }
  // No space decided: the first space that holds an item of that name.
  if (auto r = name_range_of(function_by_name(table, word))) return r;
  if (auto r = name_range_of(global_by_name(table, word))) return r;
  if (auto r = variable()) return r;
  if (auto r = label()) return r;
  if (auto r = name_range_of(table_by_name(table, word))) return r;
  if (auto r = name_range_of(memory_by_name(table, word))) return r;
  if (auto r = name_range_of(type_by_name(table, word))) return r;
  if (auto r = name_range_of(tag_by_name(table, word))) return r;
  if (auto r = name_range_of(data_by_name(table, word))) return r;
  return name_range_of(elem_by_name(table, word));
}

// The first definition named `word` whose name lies on the cursor's line.
std::optional<Range> same_line_definition(const std::string& word, std::uint32_t line, const SymbolTable& table,
                                          const FunctionEntry* function) {
  auto on_line = [line](const std::optional<Range>& range) { return range && range->start_line == line; };
  auto check = [&](const auto* entry) -> std::optional<Range> {
    if (entry && on_line(entry->name_range)) return entry->name_range;
    return std::nullopt;
  };
  if (auto r = check(function_by_name(table, word))) return r;
  if (auto r = check(global_by_name(table, word))) return r;
  if (function) {
    for (const auto* list : {&function->params, &function->locals}) {
      for (const Variable& v : *list)
        if (v.name == word && on_line(v.name_range)) return v.name_range;
    }
    for (const BlockLabel& l : function->labels)
      if (l.name == word && on_line(l.name_range)) return l.name_range;
  }
  if (auto r = check(table_by_name(table, word))) return r;
  if (auto r = check(memory_by_name(table, word))) return r;
  if (auto r = check(type_by_name(table, word))) return r;
  if (auto r = check(tag_by_name(table, word))) return r;
  return std::nullopt;
}

// Index `n` in the space `kind`; label depths have no definition here.
std::optional<Range> indexed_definition(std::uint64_t n, IndexKind kind, const SymbolTable& table,
                                        const FunctionEntry* function) {
  switch (kind) {
    case K::Function:
    case K::DefinitionContext: return nth_name_range(table.functions, n);
    case K::Global: return nth_name_range(table.globals, n);
    case K::Local:
      if (!function) return std::nullopt;
      if (n < function->params.size()) return function->params[n].name_range;
      return nth_name_range(function->locals, n - function->params.size());
    case K::Table: return nth_name_range(table.tables, n);
    case K::Memory: return nth_name_range(table.memories, n);
    case K::Type: return nth_name_range(table.types, n);
    case K::Tag: return nth_name_range(table.tags, n);
    case K::Data: return nth_name_range(table.data, n);
    case K::Elem: return nth_name_range(table.elems, n);
    default: return std::nullopt;
  }
}

// The declaration of the field that a struct field immediate or a field's
// own name at the cursor names.
std::optional<Range> field_definition(TSNode root, const FieldPosition& field,
                                      const std::optional<Range>& module_range) {
  std::optional<TSNode> name = field_declaration_name(root, field, module_range);
  if (!name) return std::nullopt;
  return node_range(*name);
}

// The range of a module's name, or of the module itself when it has none;
// none without a module.
std::optional<Range> module_name_range(TSNode module) {
  if (ts_node_is_null(module)) return std::nullopt;
  const TSNode name = ts_node_child_by_field_name(module, "identifier", 10);
  return node_range(ts_node_is_null(name) ? module : name);
}

// The nodes from a script command at the top down to the deepest node at
// `offset` (the cursor's node, as node_at_offset finds it); empty when the
// offset lies in no command, or in a module (also a module of a command).
// Read from the top down: a command is shallow, the modules are not.
std::vector<TSNode> command_path(TSNode root, std::uint64_t offset) {
  std::vector<TSNode> path;
  bool in_command = true;
  descend_to_offset(root, offset, [&](TSNode below) {
    const std::string_view kind = node_kind(below);
    in_command = kind != "module" && (!path.empty() || kind.starts_with("script_"));
    if (in_command) path.push_back(below);
    return in_command;
  });
  if (!in_command) path.clear();
  return path;
}

// A name in a script command at the cursor: an export name of an action
// goes to that export of the module the action addresses, a module name to
// the module of that name. None when the cursor is not in a command (the
// caller goes on); an empty range for a name of a command that names
// nothing, or for any other place in a command.
std::optional<std::optional<Range>> script_definition(TSNode root, std::uint64_t offset, std::string_view text) {
  const std::vector<TSNode> path = command_path(root, offset);
  if (path.empty()) return std::nullopt;
  const TSNode command = path.front();
  // The innermost action, register or module form on the path, and the
  // child of it that the path goes through.
  for (std::size_t k = path.size(); k-- > 0;) {
    const TSNode n = path[k];
    const std::string_view kind = node_kind(n);
    const bool action = kind == "script_action";
    if (!action && kind != "script_register" && kind != "script_module") continue;
    if (k + 1 == path.size()) return std::optional<Range>();
    const TSNode below = path[k + 1];
    const std::string_view part = node_kind(below);
    if (part == "identifier") {
      if (kind == "script_module" && !ts_node_eq(below, instance_definition_name(n))) return module_name_range(n);
      return module_name_range(named_module_before(root, command, node_text(below, text), text));
    }
    if (!action || part != "name") return std::optional<Range>();
    std::optional<std::string_view> module_name;
    if (std::optional<TSNode> id = find_child_by_kind(n, "identifier")) module_name = node_text(*id, text);
    const TSNode module = addressed_module(root, command, module_name, text);
    if (ts_node_is_null(module)) return std::optional<Range>();
    const TSNode exported = export_name_node(module, node_text(below, text), text);
    if (ts_node_is_null(exported)) return std::optional<Range>();
    return node_range(exported);
  }
  return std::optional<Range>();
}

}  // namespace

std::optional<Range> definition(const RequestContext& at) {
  if (!at.tree) return std::nullopt;
  if (std::optional<std::optional<Range>> script = script_definition(ts_tree_root_node(at.tree), at.cursor.offset, at.text))
    return *script;
  const std::string_view text = at.text;
  const SymbolTable& table = at.table();
  const std::uint32_t line = at.cursor.line;
  const std::uint64_t offset = at.cursor.offset;
  const std::optional<Range> module_range = at.search_limit();
  std::optional<TSNode> node = at.node_at_cursor();
  std::optional<std::string> word = cursor_word(text, node, at.cursor);
  if (!word) return std::nullopt;
  const TSNode root = ts_tree_root_node(at.tree);
  const FunctionEntry* function = function_at_offset(table, line, offset);

  // A name in a declaration is looked up in the space it declares.
  std::optional<IndexKind> declared;
  if (node && node_text(*node, text) == *word) {
    if (std::optional<FieldPosition> field = field_declared_by(*node)) return field_definition(root, *field, module_range);
    declared = declared_space(*node);
  }

  // On an index that the reference search matches, its space decides; a
  // struct field immediate goes to the field's declaration.
  IndexKind kind;
  if (declared) {
    kind = *declared;
  } else if (std::optional<CursorSite> site = reference_site_at(root, text, offset, *word)) {
    if (site->field_of) {
      std::optional<std::uint64_t> type_index = type_immediate_index(*site->field_of, text, table);
      if (!type_index || *type_index >= table.types.size()) return std::nullopt;
      std::optional<std::uint64_t> field_index = struct_field_index(table.types[*type_index], *word);
      if (!field_index) return std::nullopt;
      return field_definition(root, {*type_index, *field_index}, module_range);
    }
    kind = site->kind;
  } else {
    kind = cursor_index_kind(at.tree, text, at.cursor.line_text, offset);
  }

  if (word->starts_with('$')) {
    if (std::optional<Range> range = named_definition(*word, kind, table, function)) return range;
    return same_line_definition(*word, line, table, function);
  }
  if (std::optional<std::uint64_t> n = decimal_word_value(*word)) return indexed_definition(*n, kind, table, function);
  return std::nullopt;
}

}  // namespace quarnel
