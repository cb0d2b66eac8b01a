#include <gtest/gtest.h>

#include "diagnostics_core/diagnostics.h"
#include "diagnostics_core/tree_sitter.h"
#include "parser/module_symbols.h"
#include "support/parsed.h"

namespace quarnel {
namespace {

using test_support::ParsedTree;

struct Finding {
  std::string message;
  Range range;
};

std::vector<Finding> syntax_errors(const ParsedTree& doc) {
  std::vector<DiagnosticRecord> records;
  collect_syntax_errors(doc.root(), doc.text, records);
  std::vector<Finding> findings;
  for (const auto& r : records) {
    EXPECT_EQ(r.severity, DiagnosticSeverity::Error);
    EXPECT_EQ(r.code, std::nullopt);
    EXPECT_EQ(r.source, "quarnel");
    findings.push_back({r.message, r.range});
  }
  return findings;
}

TEST(SyntaxErrors, Table) {
  const std::pair<std::string, std::vector<Finding>> cases[] = {
      {"(module (func $f (param i32)))", {}},
      {"", {}},
      // The assumed token, at the zero-width range of the missing node.
      {"(module (func)", {{"Missing )", {0, 14, 0, 14}}}},
      {"(module (memory 1 2 3 4))", {{"Syntax error near: 3 4", {0, 20, 0, 23}}}},
      // The nested errors follow their parent, in document order; in a
      // function, words that are no instruction are named.
      {"(module (func\n   oops\n  bad))",
       {{"unknown instruction 'oops'", {1, 3, 2, 5}},
        {"unknown instruction 'oop'", {1, 3, 1, 6}},
        {"unknown instruction 'bad'", {2, 2, 2, 5}}}},
      // A multi-line error shows its first line.
      {"(module (export\n \"y\" 3))", {{"Syntax error near: (export", {0, 8, 1, 7}}}},
      {"(module\r\n\r\n  1\r\n  2)", {{"Syntax error near: 1", {2, 2, 3, 3}}}},  // "\r" not shown
  };
  for (const auto& [text, expected] : cases) {
    ParsedTree doc(text);
    std::vector<Finding> found = syntax_errors(doc);
    ASSERT_EQ(found.size(), expected.size()) << text;
    for (std::size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].message, expected[i].message) << text;
      EXPECT_EQ(found[i].range, expected[i].range) << text;
    }
  }
}

TEST(SyntaxErrors, RangesCountBytes) {
  // Four bytes (two UTF-16 units, once published) before the missing
  // parenthesis.
  ParsedTree doc("(module (func $\"\xF0\x9F\x98\x80\")");
  std::vector<DiagnosticRecord> diagnostics = compute_syntax_diagnostics(doc.tree, doc.text);
  ASSERT_EQ(diagnostics.size(), 1u);
  EXPECT_EQ(diagnostics[0].message, "Missing )");
  EXPECT_EQ(diagnostics[0].range, (Range{0, 22, 0, 22}));
  EXPECT_TRUE(compute_syntax_diagnostics(nullptr, "").empty());
}

TEST(SyntaxErrors, DeepNestingDoesNotOverflow) {
  std::string text = "(module (func";
  constexpr int DEPTH = 100000;
  for (int i = 0; i < DEPTH; ++i) text += " (block";
  for (int i = 0; i < DEPTH; ++i) text += ")";
  text += ")";  // the module's ")" is missing
  ParsedTree doc(text);
  std::vector<Finding> found = syntax_errors(doc);
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found.back().message, "Missing )");
}

TEST(SemanticDrivers, ModulesArePairedWithTheirTables) {
  ParsedTree doc("(module (func $a))\n(module (memory 1 2 shared) (func $b))");
  std::vector<ModuleSymbols> modules = collect_module_symbols(doc.tree, doc.text);
  ASSERT_EQ(modules.size(), 2u);
  // No semantic check finds anything in these modules.
  EXPECT_TRUE(compute_module_diagnostics(doc.tree, doc.text, modules).empty());
  EXPECT_TRUE(compute_diagnostics(doc.tree, doc.text, modules[0]).empty());
  // Tables without a module node of their position are skipped.
  modules.push_back(modules[0]);
  EXPECT_TRUE(compute_module_diagnostics(doc.tree, doc.text, modules).empty());
  EXPECT_TRUE(collect_diagnostics(doc.root(), doc.text, modules[1].table).empty());
}

}  // namespace
}  // namespace quarnel
