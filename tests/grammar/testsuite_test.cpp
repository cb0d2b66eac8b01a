// Every top-level text module of the WebAssembly test suite parses without an
// ERROR or missing node, unless it belongs to a proposal outside WebAssembly
// 3.0 and uses a construct of it that this grammar does not cover; so does
// every script of the suite whole, commands and all.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "grammar/support.h"
#include "wast_modules.h"

namespace quarnel::grammar_test {
namespace {

struct UncoveredConstruct {
  const char* description;
  const char* directory;  // of the proposal's scripts in the test suite
  std::regex pattern;
  unsigned modules = 0;
};

// Constructs of proposals outside WebAssembly 3.0 that the grammar does not
// describe. A module that fails to parse must come from one of these
// proposals and show its construct.
std::vector<UncoveredConstruct> uncovered_constructs() {
  return {
      {"custom descriptors: \"(descriptor ...)\", \"(describes ...)\", \"(exact ...)\"",
       "proposals/custom-descriptors/", std::regex(R"(\((descriptor|describes|exact)\b)")},
      {"custom page sizes \"(pagesize ...)\"", "proposals/custom-page-sizes/", std::regex(R"(\(pagesize\b)")},
      {"wide arithmetic: i64.add128, i64.sub128, i64.mul_wide_s/u", "proposals/wide-arithmetic/",
       std::regex(R"(\bi64\.(add128|sub128|mul_wide_[su])\b)")},
  };
}

TEST(TestSuite, ValidModulesParseWithoutErrors) {
  std::vector<WastModule> modules = testsuite_modules(testsuite_dir());
  ASSERT_GT(modules.size(), 500u) << "test suite not found at " << testsuite_dir();
  std::vector<UncoveredConstruct> uncovered = uncovered_constructs();
  unsigned clean = 0;
  for (const WastModule& module : modules) {
    Tree tree = parse_tree(module.text);
    if (!has_error(ts_tree_root_node(tree.get()))) {
      clean++;
      continue;
    }
    bool explained = false;
    for (UncoveredConstruct& construct : uncovered) {
      if (module.file.starts_with(construct.directory) && std::regex_search(module.text, construct.pattern)) {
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

TEST(TestSuite, ScriptsParseWithoutErrors) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(testsuite_dir()))
    if (entry.path().extension() == ".wast")
      files.push_back(std::filesystem::relative(entry.path(), testsuite_dir()).generic_string());
  std::sort(files.begin(), files.end());
  ASSERT_GT(files.size(), 150u) << "test suite not found at " << testsuite_dir();
  std::vector<UncoveredConstruct> uncovered = uncovered_constructs();
  unsigned clean = 0, excused = 0;
  for (const std::string& file : files) {
    const std::string script = read_file(testsuite_dir() + "/" + file);
    Tree tree = parse_tree(script);
    if (!has_error(ts_tree_root_node(tree.get()))) {
      ++clean;
      continue;
    }
    const bool explained = std::any_of(uncovered.begin(), uncovered.end(), [&](const UncoveredConstruct& c) {
      return file.starts_with(c.directory) && std::regex_search(script, c.pattern);
    });
    excused += explained;
    EXPECT_TRUE(explained) << file << " does not parse";
  }
  std::printf("test-suite scripts parsed without error: %u of %zu (%u use constructs not covered)\n", clean,
              files.size(), excused);
}

}  // namespace
}  // namespace quarnel::grammar_test
