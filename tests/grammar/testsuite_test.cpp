// Every top-level text module of the WebAssembly test suite parses without an
// ERROR or missing node, unless it uses a construct that this grammar does not
// cover.

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "support.h"
#include "wast_modules.h"

namespace quarnel::grammar_test {
namespace {

TEST(TestSuite, ValidModulesParseWithoutErrors) {
  std::vector<WastModule> modules = testsuite_modules(testsuite_dir());
  ASSERT_GT(modules.size(), 500u);
  unsigned clean = 0;
  for (const WastModule& module : modules) {
    Tree tree = parse(module.text);
    TSNode root = ts_tree_root_node(tree.get());
    if (!has_error(root)) {
      clean++;
      continue;
    }
    ADD_FAILURE() << module.file << ":" << module.line;
  }
  std::printf("test-suite modules parsed without error: %u of %zu (%.1f%%)\n", clean, modules.size(),
              100.0 * clean / modules.size());
}

}  // namespace
}  // namespace quarnel::grammar_test
