#pragma once

// Small WAT modules and the exact findings of every semantic check on them,
// for the tests of the tree walk, the reference checks and the subtype checks.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "support/parsed.h"
#include "diagnostics_core/collect_diagnostics.h"
#include "utils/node.h"

namespace quarnel::check_test {

struct Finding {
  std::string message;
  int severity = 1;
  std::string code;  // empty when the record has none
  Range range;

  friend bool operator==(const Finding&, const Finding&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Finding& f) {
    os << "{\"" << f.message << "\", " << f.severity;
    if (!f.code.empty()) os << ", " << f.code;
    return os << ", [" << f.range.start_line << ":" << f.range.start_character << "-" << f.range.end_line << ":"
              << f.range.end_character << "]}";
  }
};

// A finding shown on the first copy of `at` in the source, or in the first
// copy of `within` when that is given.
struct Expected {
  std::string message;
  std::string at;
  std::string within;
  int severity = 1;
  std::string code;
};

struct Case {
  std::string name;
  std::string source;
  std::vector<Expected> findings;
};

// The range of the first `snippet` in `text` at or after the first `within`,
// in rows and byte columns.
inline Range range_of(const std::string& text, const std::string& snippet, const std::string& within = "") {
  std::size_t from = text.find(within);
  EXPECT_NE(from, std::string::npos) << within;
  std::size_t offset = from == std::string::npos ? from : text.find(snippet, from);
  EXPECT_NE(offset, std::string::npos) << snippet;
  if (offset == std::string::npos) return {};
  auto point = [&](std::size_t at) {
    std::size_t row = static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
    std::size_t line_start = at == 0 ? 0 : text.rfind('\n', at - 1);
    line_start = line_start == std::string::npos || at == 0 ? 0 : line_start + 1;
    return std::pair{static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(at - line_start)};
  };
  auto [sl, sc] = point(offset);
  auto [el, ec] = point(offset + snippet.size());
  return {sl, sc, el, ec};
}

// Every semantic finding of a document, module by module, in the drivers' order.
inline std::vector<Finding> document_findings(const std::string& source, bool syntax_errors = false) {
  test_support::ParsedDocument parsed(source);
  EXPECT_EQ(ts_node_has_error(parsed.root()), syntax_errors) << source;
  const std::vector<ModuleSymbols>& modules = parsed.modules;
  std::vector<TSNode> nodes;
  for_each_child(parsed.root(), [&](TSNode child) {
    if (node_kind(child) == "module") nodes.push_back(child);
  });
  if (nodes.empty()) nodes.push_back(parsed.root());
  std::vector<Finding> out;
  for (std::size_t i = 0; i < nodes.size() && i < modules.size(); ++i) {
    for (const DiagnosticRecord& r : collect_diagnostics(nodes[i], parsed.text, modules[i].table)) {
      EXPECT_EQ(r.source, "quarnel");
      out.push_back({r.message, static_cast<int>(r.severity), r.code ? std::string(*r.code) : std::string(), r.range});
    }
  }
  return out;
}

inline void run_cases(const std::vector<Case>& cases, bool syntax_errors = false) {
  for (const Case& c : cases) {
    std::vector<Finding> expected;
    for (const Expected& e : c.findings)
      expected.push_back({e.message, e.severity, e.code, range_of(c.source, e.at, e.within)});
    EXPECT_EQ(document_findings(c.source, syntax_errors), expected) << c.name;
  }
}

}  // namespace quarnel::check_test
