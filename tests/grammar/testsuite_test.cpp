// Every top-level text module of the WebAssembly test suite parses without an
// ERROR or missing node, unless it uses a construct that this grammar does not
// cover.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support.h"
#include "wast_modules.h"

namespace quarnel::grammar_test {
namespace {

struct UncoveredConstruct {
  const char* description;
  std::regex pattern;
  unsigned modules = 0;
};

// Constructs of the test suite that the grammar does not describe. A module
// that fails to parse must show at least one of them.
std::vector<UncoveredConstruct> uncovered_constructs() {
  return {
      {"script module definitions \"(module definition ...)\"", std::regex(R"(^\(module\s+definition\b)")},
      {"custom descriptors: \"(descriptor ...)\", \"(describes ...)\", \"(exact ...)\"",
       std::regex(R"(\((descriptor|describes|exact)\b)")},
      {"custom page sizes \"(pagesize ...)\"", std::regex(R"(\(pagesize\b)")},
      {"wide arithmetic: i64.add128, i64.sub128, i64.mul_wide_s/u",
       std::regex(R"(\bi64\.(add128|sub128|mul_wide_[su])\b)")},
      {"a flat call_indirect followed by a flat call_indirect that ends the list",
       std::regex(R"(\bcall_indirect\s+(return_)?call_indirect\s*\))")},
  };
}

TEST(TestSuite, ValidModulesParseWithoutErrors) {
  std::vector<WastModule> modules = testsuite_modules(testsuite_dir());
  ASSERT_GT(modules.size(), 500u) << "test suite not found at " << testsuite_dir();
  std::vector<UncoveredConstruct> uncovered = uncovered_constructs();
  unsigned clean = 0;
  for (const WastModule& module : modules) {
    Tree tree = parse(module.text);
    if (!has_error(ts_tree_root_node(tree.get()))) {
      clean++;
      continue;
    }
    bool explained = false;
    for (UncoveredConstruct& construct : uncovered) {
      if (std::regex_search(module.text, construct.pattern)) {
        construct.modules++;
        explained = true;
      }
    }
    EXPECT_TRUE(explained) << module.file << ":" << module.line << " does not parse";
  }
  std::printf("test-suite modules parsed without error: %u of %zu (%.1f%%)\n", clean, modules.size(),
              100.0 * clean / modules.size());
  for (const UncoveredConstruct& construct : uncovered) {
    std::printf("  not covered: %s (%u modules)\n", construct.description, construct.modules);
  }
}

}  // namespace
}  // namespace quarnel::grammar_test
