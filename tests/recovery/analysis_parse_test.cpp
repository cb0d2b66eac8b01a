// The analysis of a document with an unclosed field: the fields after it
// keep their symbols and get no finding, the syntax error is reported at the
// unclosed expression, and what the cut field keeps is cut further when the
// parser would still read past it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recovery/analysis.h"

namespace quarnel::recovery_test {
namespace {

TEST(AnalysisParse, FieldsAfterAnUnclosedExpressionKeepTheirSymbolsAndFindings) {
  Analysis a = analyse(
      "(module\n"
      "  (func $a (result i32)\n"
      "    (drop (call $\n"
      "    (i32.const 0))\n"
      "  (func $b (result i32) (i32.const 1))\n"
      "  (func $c (result i32) (call $b)))\n");
  ASSERT_EQ(a.modules.size(), 1u);
  EXPECT_EQ(function_names(a.modules[0]), (std::vector<std::string>{"$a", "$b", "$c"}));
  EXPECT_EQ(printed(a.syntax), printed({lsp::Diagnostic{{{2, 4}, {2, 9}}, 1, std::nullopt, "quarnel", "Missing )"}}));
  // The cut $a lacks its result; nothing is found in $b and $c.
  ASSERT_EQ(a.semantic.size(), 1u);
  EXPECT_LE(a.semantic[0].range.end.line, 2u);
}

TEST(AnalysisParse, KeptTextThatTheParserReadsWithAParenthesisLessIsCutToTheHeader) {
  // The runtime's error recovery reads the complete "(call $ (i32.const 0))"
  // with the "(" of the call inside an error, so that the ")" written after
  // it would close the module.
  Analysis a = analyse(
      "(module\n"
      "  (func $a (call $ (i32.const 0)) (drop\n"
      "  (func $b))\n");
  EXPECT_EQ(a.analysed,
            "(module\n"
            "  (func $a)                            \n"
            "  (func $b))\n");
  ASSERT_TRUE(a.tree.recovery());
  EXPECT_EQ(a.tree.recovery()->unclosed.at(0).cut, FieldCut::Header);
  ASSERT_EQ(a.modules.size(), 1u);
  EXPECT_EQ(function_names(a.modules[0]), (std::vector<std::string>{"$a", "$b"}));
}

TEST(AnalysisParse, AParenthesisTypedInsideAThenArmIsCutToTheHeaderBeforeTheDocumentIsParsed) {
  // The extra "(" makes the "then" arm take the "else" arm and the
  // function's ")" in: the function's expressions do not stand alone, so the
  // field is cut to its header at once, and what follows keeps its fields.
  Analysis a = analyse(
      "(module\n"
      "  (func $a (param $i i32) (local $x f64)\n"
      "    (if (local.get $i)\n"
      "      (then (local.set $x (f64.add ((local.get $x) (f64.const 1))))\n"
      "      (else (local.set $x (f64.const 2)))))\n"
      "  (func $b (result i32) (i32.const 1))\n"
      "  (func $c (result i32) (call $b)))\n");
  ASSERT_TRUE(a.tree.recovery());
  EXPECT_EQ(a.tree.recovery()->unclosed.at(0).cut, FieldCut::Header);
  ASSERT_EQ(a.modules.size(), 1u);
  EXPECT_EQ(function_names(a.modules[0]), (std::vector<std::string>{"$a", "$b", "$c"}));
}

}  // namespace
}  // namespace quarnel::recovery_test
