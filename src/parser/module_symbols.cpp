/*
 * Builds the symbol tables of a document's modules. build_symbol_table flattens a module's fields
 * into units and hands them to assemble_symbol_table. collect_module_symbols builds one table per
 * module, or, when given readings for a document with a single module, goes through
 * assemble_module_symbols so that earlier unit readings are reused. Where the tree came through
 * field recovery, name_repaired_fields and then mark_open_definitions are run over the finished
 * tables. They restore names that repaired fields dropped and flag types and functions whose field
 * was closed early.
 */
#include "parser/module_symbols.h"

#include <algorithm>

#include "parser/fields.h"
#include "parser/literals.h"
#include "parser/script_modules.h"
#include "parser/unit_symbols.h"
#include "utils/node.h"
#include "utils/position.h"

namespace quarnel {

SymbolTable build_symbol_table(TSNode node, std::string_view text) {
  // The fields of a "module" child stand among the node's own.
  std::vector<TSNode> units;
  // Only a named "module" child is opened up; every other child, including an unnamed node of that
  // kind, stays one unit.
  for_each_child(node, [&](TSNode child) {
    if (node_kind(child) == "module" && ts_node_is_named(child))
      for_each_child(child, [&](TSNode inner) { units.push_back(inner); });
    else
      units.push_back(child);
  });
  // Starts from empty readings, so this path reuses nothing earlier and throws away what it reads.
  std::vector<std::shared_ptr<const UnitSymbols>> readings;
  return assemble_symbol_table(units, text, readings);
}

namespace {

// The types and functions of the fields the recovery closed before they
// were typed whole, and the functions whose type use names such a type.
void mark_open_definitions(std::vector<ModuleSymbols>& modules, std::string_view text,
                           const FieldRecovery& recovery) {
  for (const RepairedField& field : recovery.fields) {
    if (!field.open_header) continue;
    const TextPoint start = point_at_offset(text, field.start);
    // The end is at least start + 1, so a field with an empty span still covers its first
    // character. Types are matched by the row and column where their range starts, functions by
    // their start byte, both in the half-open span.
    const TextPoint end = point_at_offset(text, std::max(field.end, field.start + 1));
    auto inside = [&](const Range& range) {
      const bool after_start = range.start_line > start.line ||
                               (range.start_line == start.line && range.start_character >= start.column);
      const bool before_end =
          range.start_line < end.line || (range.start_line == end.line && range.start_character < end.column);
      return after_start && before_end;
    };
    for (ModuleSymbols& module : modules) {
      for (TypeEntry& type : module.table.types)
        if (inside(type.range)) type.open_definition = true;
      for (FunctionEntry& function : module.table.functions)
        if (function.start_byte >= field.start && function.start_byte < std::max(field.end, field.start + 1))
          function.open_signature = true;
    }
  }
  // Runs after every field is marked, so a function is flagged even when the open type is in
  // another field. The bound check skips type indices past the definitions.
  for (ModuleSymbols& module : modules)
    for (FunctionEntry& function : module.table.functions)
      if (function.type_index && *function.type_index < module.table.types.size() &&
          module.table.types[*function.type_index].open_definition)
        function.open_signature = true;
}

// Gives the entry that starts at `start` (rows and columns) in `entries`
// the name, when it has none, and enters it in `names`; not a name another
// entry has (a field that repeats a name is read as if it had none).
template <typename Entry>
void name_entry(std::vector<Entry>& entries, NameMap& names, TextPoint start, const std::string& name,
                const Range& name_range) {
  // A name that is already taken leaves the entry unnamed. Only the first unnamed entry that
  // starts exactly at `start` is given the name.
  if (names.find(name) != names.end()) return;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    Entry& entry = entries[i];
    if (entry.range.start_line != start.line || entry.range.start_character != start.column || entry.name) continue;
    entry.name = name;
    entry.name_range = name_range;
    insert_name(names, name, i);
    return;
  }
}

// The names the analysis text of a repaired field had to leave out.
void name_repaired_fields(std::vector<ModuleSymbols>& modules, std::string_view text, const FieldRecovery& recovery) {
  for (const RepairedField& field : recovery.fields) {
    if (!field.dropped_name) continue;
    // Normalised, so that the quoted and the plain spelling of the name become the same key.
    const std::string name = normalize_identifier(field.dropped_name->text);
    const TextPoint start = point_at_offset(text, field.start);
    const TextPoint name_start = point_at_offset(text, field.dropped_name->span.start);
    const TextPoint name_end = point_at_offset(text, field.dropped_name->span.end);
    const Range name_range{name_start.line, name_start.column, name_end.line, name_end.column};
    // Skips the "(" at the field start and any spaces or tabs to reach the keyword: "( func $f"
    // matches "func". A line break there matches no keyword, so no name is given.
    std::size_t keyword = field.start + 1;
    while (keyword < text.size() && (text[keyword] == ' ' || text[keyword] == '\t')) ++keyword;
    const std::string_view after = text.substr(keyword);
    for (ModuleSymbols& module : modules) {
      SymbolTable& t = module.table;
      if (after.starts_with("func")) name_entry(t.functions, t.function_names, start, name, name_range);
      else if (after.starts_with("global")) name_entry(t.globals, t.global_names, start, name, name_range);
      else if (after.starts_with("table")) name_entry(t.tables, t.table_names, start, name, name_range);
      else if (after.starts_with("memory")) name_entry(t.memories, t.memory_names, start, name, name_range);
      else if (after.starts_with("type")) name_entry(t.types, t.type_names, start, name, name_range);
      else if (after.starts_with("tag")) name_entry(t.tags, t.tag_names, start, name, name_range);
    }
  }
}

}  // namespace

ModuleSymbols module_symbols(TSNode node, std::string_view text, const ScriptPlace* place) {
  if (!place) return ModuleSymbols{build_symbol_table(node, text), node_range(node)};
  // A module not written as fields defines nothing the document shows.
  SymbolTable table = place->form == ModuleForm::Fields ? build_symbol_table(node, text) : new_symbol_table();
  return ModuleSymbols{std::move(table), node_range(node), *place};
}

ModuleSymbols assemble_module_symbols(TSNode container, std::span<const TSNode> units, std::string_view text,
                                      const FieldRecovery* recovery,
                                      std::vector<std::shared_ptr<const UnitSymbols>>& readings,
                                      const ScriptPlace* place) {
  // Wrapped in a one-element list so that the recovery helpers, which take a list of modules,
  // apply here as well.
  std::vector<ModuleSymbols> one;
  one.push_back(ModuleSymbols{assemble_symbol_table(units, text, readings), node_range(container)});
  if (place) one.front().script = *place;
  if (recovery) {
    name_repaired_fields(one, text, *recovery);
    mark_open_definitions(one, text, *recovery);
  }
  return std::move(one.front());
}

std::vector<ModuleSymbols> collect_module_symbols(const TSTree* tree, std::string_view text,
                                                  const FieldRecovery* recovery,
                                                  std::vector<std::shared_ptr<const UnitSymbols>>* readings,
                                                  std::span<const TSNode> units) {
  std::vector<ModuleSymbols> modules;
  if (!tree) return modules;
  TSNode root = ts_tree_root_node(tree);
  std::vector<ScriptPlace> places;
  const std::vector<TSNode> module_nodes = document_module_nodes(root, text, &places);
  // This path needs readings, at most one module node, and no script places. When there is no
  // module node, the root is the container.
  if (readings && module_nodes.size() <= 1 && places.empty()) {
    // The units of the one module: build_symbol_table's, with the readings.
    const TSNode container = module_nodes.empty() ? root : module_nodes.front();
    // Searched only when the caller gives no units; the span points into `found`, which lives
    // until the return.
    const std::vector<TSNode> found = units.empty() ? module_units(container) : std::vector<TSNode>();
    modules.push_back(assemble_module_symbols(container, units.empty() ? std::span<const TSNode>(found) : units,
                                              text, recovery, *readings));
    return modules;
  }
  // The readings cannot match the units of several modules, so they are emptied.
  if (readings) readings->clear();
  for (std::size_t i = 0; i < module_nodes.size(); ++i)
    modules.push_back(module_symbols(module_nodes[i], text, places.empty() ? nullptr : &places[i]));
  // A document with no module node gets one table for the root, so the result is never empty.
  if (modules.empty()) modules.push_back(ModuleSymbols{build_symbol_table(root, text), node_range(root)});
  if (recovery) {
    name_repaired_fields(modules, text, *recovery);
    mark_open_definitions(modules, text, *recovery);
  }
  return modules;
}

}  // namespace quarnel
