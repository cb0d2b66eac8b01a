#pragma once

// Small modules with the exact findings of check_module: message, code,
// severity and range. A finding's range is given by the source text of the
// node it is shown on (`at`, its n-th occurrence), or as an explicit range.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "diagnostics_core/module_checks.h"
#include "support/parsed.h"
#include "type_check/finding.h"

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
  test_support::ParsedDocument doc(text);
  EXPECT_FALSE(ts_node_has_error(doc.root())) << text;
  std::vector<DiagnosticRecord> records;
  if (!doc.modules.empty()) check_module(doc.root(), doc.text, doc.table(), records);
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
