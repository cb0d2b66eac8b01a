/*
 * Finds, in the valid test-suite modules that parse without error, the named functions that the
 * recovery tests break. for_each_error_free_module parses each module with one shared parser and
 * hands the root of its tree to a callback. broken_field_sites runs on those roots: it takes the
 * first module node, lists its named functions and skips modules with fewer than four. For each
 * eligible function it records its spans, its zero-based rows and the names of the named functions
 * after it. Sites come out in module order and then in function order.
 */
#include "recovery/corpus_functions.h"

#include <memory>

#include "tree_sitter_bindings/parser.h"
#include "utils/node.h"

namespace quarnel::recovery_test {
namespace {

// A func field that has an identifier, with that name as written and its instr_list child if it
// has one. Functions without a body are kept, so they still count toward the four and appear among
// the later names.
struct NamedFunction {
  TSNode node;
  std::string name;
  std::optional<TSNode> body;
};

// The named functions among the fields of a module node, in order.
std::vector<NamedFunction> named_functions(TSNode module, const std::string& text) {
  std::vector<NamedFunction> functions;
  for_each_child(module, [&](TSNode field) {
    if (node_kind(field) != "module_field") return;
    for_each_child(field, [&](TSNode f) {
      if (node_kind(f) != "module_field_func") return;
      // A func without an identifier is skipped, so it neither counts toward the four nor appears
      // among the later names.
      std::optional<TSNode> name = find_child_by_kind(f, "identifier");
      if (!name) return;
      functions.push_back(NamedFunction{f, std::string(node_text(*name, text)), find_child_by_kind(f, "instr_list")});
    });
  });
  return functions;
}

}  // namespace

void for_each_error_free_module(const std::function<void(const test_support::ScriptModule&, TSNode)>& f) {
  // One parser serves every module. Each tree is deleted once `f` returns, so `f` must not keep
  // the root or any node of it.
  std::unique_ptr<TSParser, decltype(&ts_parser_delete)> parser(create_parser(), ts_parser_delete);
  for (const test_support::ScriptModule& module : test_support::suite_modules(QUARNEL_CORPUS_DIR)) {
    if (module.expectation != test_support::Expectation::Valid) continue;
    std::unique_ptr<TSTree, decltype(&ts_tree_delete)> tree(parse_text(parser.get(), nullptr, module.text),
                                                            ts_tree_delete);
    const TSNode root = ts_tree_root_node(tree.get());
    if (!ts_node_has_error(root)) f(module, root);
  }
}

std::vector<BrokenFieldSite> broken_field_sites(bool every_function) {
  std::vector<BrokenFieldSite> sites;
  for_each_error_free_module([&](const test_support::ScriptModule& module, TSNode root) {
    std::optional<TSNode> module_node = find_child_by_kind(root, "module");
    if (!module_node) return;
    std::vector<NamedFunction> functions = named_functions(*module_node, module.text);
    // With exactly four named functions, i runs from 0 to 2. The last function is never a site,
    // because a site needs a later function to watch.
    if (functions.size() < 4) return;
    for (std::size_t i = 0; i + 1 < functions.size(); ++i) {
      if (!functions[i].body) continue;
      BrokenFieldSite site;
      site.where = module.file + ":" + std::to_string(module.line);
      site.text = module.text;
      site.field_start = ts_node_start_byte(functions[i].node);
      site.field_end = ts_node_end_byte(functions[i].node);
      site.body_start = ts_node_start_byte(*functions[i].body);
      // Tree-sitter rows are zero-based, as LSP lines are, so diagnostic lines can be compared
      // with them directly.
      site.first_line = ts_node_start_point(functions[i].node).row;
      site.last_line = ts_node_end_point(functions[i].node).row;
      for (std::size_t j = i + 1; j < functions.size(); ++j) site.later_functions.push_back(functions[j].name);
      sites.push_back(std::move(site));
      // Without `every_function`, only the first function that has a body gives a site.
      if (!every_function) break;
    }
  });
  return sites;
}

}  // namespace quarnel::recovery_test
