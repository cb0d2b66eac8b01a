#include "parser/module_symbols.h"

#include "parser/fields.h"
#include "parser/functions.h"
#include "parser/types.h"
#include "utils/node.h"

namespace quarnel {

SymbolTable build_symbol_table(TSNode node, std::string_view text) {
  SymbolTable table = new_symbol_table();
  // Types first, so that every later pass resolves "$" type names.
  collect_types(node, text, table);
  ImportCounts counts = collect_imports(node, text, table);
  collect_globals(node, text, table, counts.globals);
  collect_tables(node, text, table, counts.tables);
  collect_memories(node, text, table, counts.memories);
  collect_tags(node, text, table, counts.tags);
  collect_functions(node, text, table, counts.functions);
  collect_data_segments(node, text, table);
  collect_elem_segments(node, text, table);
  fill_missing_type_indices(table);
  return table;
}

std::vector<ModuleSymbols> collect_module_symbols(const TSTree* tree, std::string_view text) {
  std::vector<ModuleSymbols> modules;
  if (!tree) return modules;
  TSNode root = ts_tree_root_node(tree);
  for_each_child(root, [&](TSNode child) {
    if (node_kind(child) == "module") modules.push_back(ModuleSymbols{build_symbol_table(child, text), node_range(child)});
  });
  if (modules.empty()) modules.push_back(ModuleSymbols{build_symbol_table(root, text), node_range(root)});
  return modules;
}

}  // namespace quarnel
