// The diagnostics over every text module of the WebAssembly test suite. A
// valid module must get no Error finding; the invalid modules (those of
// assert_invalid) that get at least one finding are counted.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "diagnostics_core/diagnostic.h"
#include "diagnostics_core/diagnostics.h"
#include "diagnostics_core/folded_checks.h"
#include "parser/module_symbols.h"
#include "support/comment_variants.h"
#include "support/parsed.h"
#include "support/script_modules.h"
#include "utils/node.h"

namespace quarnel::corpus_checks {
namespace {

using test_support::Expectation;
using test_support::parse_tree;
using test_support::ScriptModule;
using test_support::suite_modules;

bool has_syntax_error(TSNode node) { return ts_node_has_error(node); }

// Every semantic finding of a parsed script module, through the driver the
// server publishes with.
std::vector<DiagnosticRecord> module_findings(const TSTree* tree, const std::string& text) {
  return compute_semantic_diagnostics(tree, text, collect_module_symbols(tree, text));
}

bool is_error(const DiagnosticRecord& finding) {
  return finding.severity == DiagnosticSeverity::Error && finding.source == "quarnel";
}

TEST(TestSuite, ValidModulesGetNoErrorFindings) {
  std::vector<ScriptModule> modules = suite_modules(QUARNEL_CORPUS_DIR);
  ASSERT_GT(modules.size(), 500u);
  unsigned valid = 0, unparsed = 0, false_errors = 0, invalid = 0, invalid_found = 0;
  std::map<std::string, std::pair<unsigned, unsigned>> invalid_by_file;  // found, all
  for (const ScriptModule& module : modules) {
    const test_support::Tree parsed = parse_tree(module.text);
    TSNode root = ts_tree_root_node(parsed.get());
    std::vector<DiagnosticRecord> findings = module_findings(parsed.get(), module.text);
    if (module.expectation == Expectation::Invalid) {
      ++invalid;
      if (!findings.empty()) ++invalid_found;
      if (findings.empty() && std::getenv("QUARNEL_CORPUS_VERBOSE"))
        std::printf("invalid module without a finding: %s:%u\n", module.file.c_str(), module.line);
      auto& [file_found, file_all] = invalid_by_file[module.file];
      file_found += !findings.empty();
      ++file_all;
      continue;
    }
    ++valid;
    if (has_syntax_error(root)) {
      ++unparsed;  // the grammar's own tests report these
      if (std::getenv("QUARNEL_CORPUS_VERBOSE")) std::printf("syntax error: %s:%u\n", module.file.c_str(), module.line);
      continue;
    }
    for (const DiagnosticRecord& finding : findings) {
      if (!is_error(finding)) continue;
      ++false_errors;
      ADD_FAILURE() << module.file << ":" << module.line + finding.range.start_line << ": " << finding.message;
    }
  }
  std::printf("valid modules: %u (%u with syntax errors, not checked), false errors: %u\n", valid, unparsed,
              false_errors);
  std::printf("invalid modules with at least one finding: %u of %u\n", invalid_found, invalid);
  if (std::getenv("QUARNEL_CORPUS_BY_FILE"))
    for (const auto& [file, counts] : invalid_by_file)
      std::printf("  %s: %u of %u\n", file.c_str(), counts.first, counts.second);
}

// Comments and annotations may stand between any two tokens, and blanks
// next to a parenthesis may be left out: every module that parses, with
// each kind of extra between every two tokens (also at its blanks only) or
// with no blank next to a parenthesis, still parses and gives the same
// symbol tables and the same findings (valid and invalid modules alike).
TEST(TestSuite, CommentsAndSpacingBetweenTokensChangeNothing) {
  std::vector<ScriptModule> modules = suite_modules(QUARNEL_CORPUS_DIR);
  std::size_t compared = 0;
  for (const ScriptModule& module : modules) {
    const test_support::TextAnalysis plain = test_support::analyse_without_positions(module.text);
    if (plain.syntax_error) continue;
    for (const auto& [how, text] : test_support::spacing_variants(module.text)) {
      const test_support::TextAnalysis changed = test_support::analyse_without_positions(text);
      const std::string where = module.file + ":" + std::to_string(module.line) + " with " + how;
      EXPECT_FALSE(changed.syntax_error) << where;
      EXPECT_EQ(plain.findings, changed.findings) << where;
      EXPECT_TRUE(plain.tables == changed.tables) << where;
      ++compared;
    }
  }
  EXPECT_GT(compared, 5 * 2000u);
}

// Text being typed is mostly broken: the checks run on every prefix shape of
// the suite's modules without failing (the sanitizer builds watch memory).
TEST(TestSuite, TruncatedModulesAreChecked) {
  std::vector<ScriptModule> modules = suite_modules(QUARNEL_CORPUS_DIR);
  std::size_t findings = 0;
  for (const ScriptModule& module : modules) {
    for (std::size_t part = 1; part < 4; ++part) {
      std::string text = module.text.substr(0, module.text.size() * part / 4);
      const test_support::Tree parsed = parse_tree(text);
      findings += module_findings(parsed.get(), text).size();
    }
  }
  EXPECT_GT(findings, 0u);
}

// The walk answers the folded operand-count questions from what it remembers
// of the tree; the answers must be those of the plain forms, which look at
// each node's ancestors and subtrees afresh. Checked on every folded
// instruction of the modules of up to 8 KB (the plain forms take long on the
// large ones), whole and cut short.
TEST(TestSuite, WalkFoldedCountsMatchThePlainForm) {
  std::vector<ScriptModule> modules = suite_modules(QUARNEL_CORPUS_DIR);
  std::size_t folded = 0, nested = 0, polymorphic = 0;
  for (const ScriptModule& module : modules) {
    if (module.text.size() > 8192) continue;
    for (std::size_t part : {4, 2}) {
      std::string text = module.text.substr(0, module.text.size() * part / 4);
      const test_support::Tree parsed = parse_tree(text);
      SymbolTable table = collect_module_symbols(parsed.get(), text).front().table;
      FoldedCheckCache cache;
      std::vector<TSNode> path;
      auto visit = [&](auto&& self, TSNode node) -> void {
        if (node_kind(node) == "expr1_plain") {
          ++folded;
          const bool walk_nested = is_nested_operand(path, cache);
          const bool walk_polymorphic = has_polymorphic_predecessor(node, path, text, cache);
          nested += walk_nested;
          polymorphic += walk_polymorphic;
          EXPECT_EQ(walk_nested, is_nested_operand(node)) << module.file << ":" << module.line;
          EXPECT_EQ(walk_polymorphic, has_polymorphic_predecessor(node, text)) << module.file << ":" << module.line;
          std::vector<DiagnosticRecord> plain, walk;
          check_folded_operand_count(node, text, table, plain);
          check_folded_operand_count(node, path, text, table, cache, walk);
          ASSERT_EQ(plain.size(), walk.size()) << module.file << ":" << module.line;
          for (std::size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(plain[i].message, walk[i].message);
        }
        path.push_back(node);
        for_each_child(node, [&](TSNode child) { self(self, child); });
        path.pop_back();
      };
      visit(visit, ts_tree_root_node(parsed.get()));
    }
  }
  EXPECT_GT(nested, 1000u);
  EXPECT_GT(polymorphic, 1000u);
  EXPECT_GT(folded, nested);
  std::printf("folded %zu, nested %zu, polymorphic predecessor %zu\n", folded, nested, polymorphic);
}

}  // namespace
}  // namespace quarnel::corpus_checks
