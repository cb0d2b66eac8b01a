#pragma once

// Small modules with the exact findings of check_module: message, code,
// severity and range. A finding's range is given by the source text of the
// node it is shown on (`at`, its n-th occurrence), or as an explicit range.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "../type_check/finding.h"
#include "diagnostics_core/module_checks.h"
#include "parser/module_symbols.h"
#include "tree_sitter_bindings/parser.h"

namespace quarnel::module_checks_test {

using type_check_test::Finding;
using type_check_test::findings_of;
using type_check_test::span;

struct Expected {
  std::string message;
  std::string at;    // the text of the node the finding is shown on
  std::string code;  // empty for none
  int occurrence = 0;
  std::optional<Range> range;  // instead of `at`
};

struct Case {
  std::string name;
  std::string source;
  std::vector<Expected> findings;
};

// Every module-check finding of the document's first module.
inline std::vector<Finding> module_check_findings(const std::string& text) {
  TSParser* parser = create_parser();
  TSTree* tree = ts_parser_parse_string(parser, nullptr, text.data(), static_cast<std::uint32_t>(text.size()));
  ts_parser_delete(parser);
  EXPECT_FALSE(ts_node_has_error(ts_tree_root_node(tree))) << text;
  std::vector<ModuleSymbols> modules = collect_module_symbols(tree, text);
  std::vector<DiagnosticRecord> records;
  if (!modules.empty()) check_module(ts_tree_root_node(tree), text, modules.front().table, records);
  ts_tree_delete(tree);
  return findings_of(records);
}

inline void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    std::vector<Finding> expected;
    for (const Expected& e : c.findings)
      expected.push_back({e.message, e.code, 1, e.range ? *e.range : span(c.source, e.at, e.occurrence)});
    EXPECT_EQ(module_check_findings(c.source), expected) << c.name << "\n" << c.source;
  }
}

}  // namespace quarnel::module_checks_test
