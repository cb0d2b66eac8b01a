// The analysis of a document with an unclosed field: the fields after it
// keep their symbols and get no finding, the syntax error is reported at the
// innermost unclosed expression, and what the repaired field keeps is cut
// further where the parser still cannot read it.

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
  EXPECT_EQ(printed(a.syntax), printed({lsp::Diagnostic{{{2, 10}, {2, 15}}, 1, std::nullopt, "quarnel", "Missing )"}}));
  // Nothing is found in $b and $c, nor in $a from where it is repaired on.
  EXPECT_TRUE(a.semantic.empty());
}

TEST(AnalysisParse, AWordThatTheParserCannotReadInAClosedExpressionIsBlanked) {
  // The runtime's error recovery reads the complete "(call $ (i32.const 0))"
  // with the "(" of the call inside an error, so that the ")" written after
  // it would close the module: the "$" it stumbles on goes.
  Analysis a = analyse(
      "(module\n"
      "  (func $a (call $ (i32.const 0)) (drop\n"
      "  (func $b))\n");
  EXPECT_EQ(a.analysed,
            "(module\n"
            "  (func $a (call   (i32.const 0)) (drop\n"
            "))(func $b))\n");
  ASSERT_TRUE(a.tree.recovery());
  ASSERT_EQ(a.modules.size(), 1u);
  EXPECT_EQ(function_names(a.modules[0]), (std::vector<std::string>{"$a", "$b"}));
}

TEST(AnalysisParse, AParenthesisTypedInsideAThenArmStaysInItsFunction) {
  // The extra "(" makes the "then" arm take the "else" arm and the
  // function's ")" in: the function is repaired on its own, and what follows
  // keeps its fields.
  Analysis a = analyse(
      "(module\n"
      "  (func $a (param $i i32) (local $x f64)\n"
      "    (if (local.get $i)\n"
      "      (then (local.set $x (f64.add ((local.get $x) (f64.const 1))))\n"
      "      (else (local.set $x (f64.const 2)))))\n"
      "  (func $b (result i32) (i32.const 1))\n"
      "  (func $c (result i32) (call $b)))\n");
  ASSERT_TRUE(a.tree.recovery());
  ASSERT_EQ(a.modules.size(), 1u);
  EXPECT_EQ(function_names(a.modules[0]), (std::vector<std::string>{"$a", "$b", "$c"}));
}

TEST(AnalysisParse, AFieldReadAloneWithoutAnErrorStillStepsOnTheErrorOfTheWholeText) {
  // Alone, the parser makes up a word inside "()"; in a module left open
  // it cannot read the "(": the repair blanks what it holds all the same.
  Analysis a = analyse(
      "(module\n"
      "  (func $a (result i32) (i32.const 1))\n"
      "  (func $b ())");
  EXPECT_EQ(a.analysed,
            "(module\n"
            "  (func $a (result i32) (i32.const 1))\n"
            "  (func $b   )");
  EXPECT_EQ(printed(a.syntax), printed({lsp::Diagnostic{{{2, 11}, {2, 13}}, 1, std::nullopt, "quarnel",
                                                        "Syntax error near: ()"},
                                        lsp::Diagnostic{{{2, 14}, {2, 14}}, 1, std::nullopt, "quarnel", "Missing )"}}));
}

}  // namespace
}  // namespace quarnel::recovery_test
