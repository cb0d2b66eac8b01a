#pragma once

// Small modules with the exact findings of check_module: message, code,
// severity and range. A finding's range is given by the source text of the
// node it is shown on (`at`, its n-th occurrence), or as an explicit range.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "diagnostics_core/module_checks.h"
#include "parser/module_symbols.h"
#include "tree_sitter_bindings/parser.h"

namespace quarnel::module_checks_test {

struct Finding {
  std::string message;
  std::string code;  // empty when the record has none
  int severity = 1;
  Range range;

  friend bool operator==(const Finding&, const Finding&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Finding& f) {
    return os << "{\"" << f.message << "\", \"" << f.code << "\", " << f.severity << ", [" << f.range.start_line
              << ":" << f.range.start_character << "-" << f.range.end_line << ":" << f.range.end_character << "]}";
  }
};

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

// The range of the n-th occurrence of `snippet` in `text`, in rows and byte columns.
inline Range span(const std::string& text, const std::string& snippet, int occurrence) {
  std::size_t offset = text.find(snippet);
  for (int i = 0; i < occurrence && offset != std::string::npos; ++i) offset = text.find(snippet, offset + 1);
  EXPECT_NE(offset, std::string::npos) << snippet;
  if (offset == std::string::npos) return {};
  auto point = [&](std::size_t at) {
    std::size_t line_start = at == 0 ? std::string::npos : text.rfind('\n', at - 1);
    line_start = line_start == std::string::npos ? 0 : line_start + 1;
    auto row = static_cast<std::uint32_t>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
    return std::pair{row, static_cast<std::uint32_t>(at - line_start)};
  };
  auto [sl, sc] = point(offset);
  auto [el, ec] = point(offset + snippet.size());
  return {sl, sc, el, ec};
}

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
  std::vector<Finding> findings;
  for (const DiagnosticRecord& r : records) {
    EXPECT_EQ(r.source, "quarnel");
    findings.push_back(
        {r.message, r.code ? std::string(*r.code) : std::string(), static_cast<int>(r.severity), r.range});
  }
  return findings;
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
