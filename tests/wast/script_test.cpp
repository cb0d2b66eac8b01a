// The script parser: every command form of the test suite, quoted modules
// parsed as text with their errors placed in the outer text, and the rule
// that a text not beginning with a command is one module.
#include <gtest/gtest.h>

#include "support.h"

namespace quarnel::wast {
namespace {

using testing::outcome;
using testing::script_error;

struct Case {
  const char* text;
  const char* expected;  // "ok" or the message's start
};

TEST(WastScript, Commands) {
  const Case cases[] = {
      {"", "ok"},
      {"(module $m (func (export \"f\") (param i32) (result i32) (local.get 0))) (register \"m\" $m) "
       "(invoke $m \"f\" (i32.const 1)) (get \"g\") (assert_return (invoke \"f\" (i32.const 1)) (i32.const 1))",
       "ok"},
      {"(module definition $d (func)) (module instance $i $d) (module instance) (module binary \"\\00asm\" "
       "\"\\01\\00\\00\\00\") (module $b binary) (module quote \"(func)\" \"(memory 1)\")",
       "ok"},
      {"(assert_return (invoke \"f\") (f32.const nan:canonical) (f64.const nan:arithmetic) (f32.const -0x1p3) "
       "(v128.const f32x4 nan:arithmetic 1 -inf nan:canonical) (v128.const i8x16 0 1 2 3 4 5 6 7 8 9 10 11 "
       "12 13 14 15) (either (i32.const 1) (i64.const 2)) (ref.null) (ref.null func) (ref.extern) "
       "(ref.extern 1) (ref.host 2) (ref.func) (ref.struct) (ref.array) (ref.i31) (ref.eq) (ref.any))",
       "ok"},
      {"(invoke \"f\" (ref.null extern) (ref.extern 1) (ref.host 1) (v128.const i64x2 1 2) (f64.const 1))", "ok"},
      {"(assert_trap (invoke \"f\") \"unreachable\") (assert_trap (module (start 0) (func unreachable)) "
       "\"unreachable\") (assert_exhaustion (invoke \"f\") \"stack\") (assert_exception (invoke \"f\"))",
       "ok"},
      {"(assert_invalid (module (func (result i32))) \"type mismatch\") (assert_unlinkable (module (import "
       "\"m\" \"f\" (func))) \"unknown import\") (assert_malformed (module binary \"\") \"magic\")",
       "ok"},
      {"(assert_malformed (module quote \"(func (foo))\") \"unknown operator\")", "ok"},
      {"(assert_malformed_custom (module quote \"(@custom)\") \"@custom\")", "ok"},
      {"(assert_invalid (module quote \"(func (foo))\") \"type mismatch\")", "unknown operator foo"},
      {"(assert_invalid (module (func (foo))) \"type mismatch\")", "unknown operator foo"},
      {"(script $s (module) (invoke \"f\")) (input \"a.wast\") (input $i \"b\") (output) (output $o \"c\")", "ok"},
      {"(thread $t (shared (module $m)) (register \"m\" $m) (invoke \"f\")) (wait $t)", "ok"},
      {"(assert_return (invoke \"f\") (f32.const nan:foo))", "unknown operator nan:foo"},
      {"(assert_return (invoke \"f\") (i32.const nan:canonical))", "unexpected token"},
      {"(invoke \"f\" (f32.const nan:canonical))", "unexpected token"},
      {"(invoke \"f\" (ref.func))", "unexpected token"},
      {"(assert_return (get \"g\" (i32.const 1)))", "unexpected token"},
      {"(register \"\\ff\")", "malformed UTF-8 encoding"},
      {"(module) (func)", "unexpected token"},
      {"(module) garbage", "unknown operator garbage"},
      {"(assert_return (invoke \"f\") (i32.const 1)", "unexpected end of input"},
      // Not beginning with a command: one module.
      {"(func) (memory 1)", "ok"},
      {"(func) (module)", "unexpected token"},
      {"(func (foo))", "unknown operator foo"},
  };
  for (const Case& c : cases) {
    const std::string got = outcome(script_error(c.text));
    EXPECT_TRUE(got.starts_with(c.expected)) << c.text << "\n  expected: " << c.expected << "\n  got:      " << got;
  }
}

TEST(WastScript, QuotedModuleErrorsPointIntoTheirStrings) {
  const struct {
    const char* text;
    const char* at;  // the text at the expected error offset
    const char* message;
  } cases[] = {
      {"(module quote \"(func (foo))\")", "foo", "unknown operator foo"},
      {"(module quote \"(func\" \" (foo))\")", "foo", "unknown operator foo"},
      // Escapes before the error: "\41" and "\u{e9}" are one and two bytes.
      {"(module quote \"(func $\\\"\\41\\u{e9}\\\" (bar))\")", "bar", "unknown operator bar"},
      // A lexical error of the quoted text.
      {"(module\n  quote \"(func\" \"\\\"abc\")", "\\\"abc", "unclosed string"},
      // At the end of the quoted text: the closing quote of the last string.
      {"(module quote \"(func\" \"\")", "\")", "unexpected end of input"},
  };
  for (const auto& c : cases) {
    const std::optional<WastError> error = script_error(c.text);
    ASSERT_TRUE(error.has_value()) << c.text;
    const std::string_view text = c.text;
    EXPECT_EQ(error->offset, text.find(c.at)) << c.text;
    EXPECT_TRUE(error->message.starts_with(c.message)) << c.text << ": " << error->message;
  }
}

TEST(WastScript, NestedScriptsAreBounded) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += "(script ";
  for (int i = 0; i < 100; ++i) text += ")";
  EXPECT_EQ(outcome(script_error(text)), "nesting too deep");
  text.clear();
  for (int i = 0; i < 10; ++i) text += "(script ";
  for (int i = 0; i < 10; ++i) text += ")";
  EXPECT_EQ(outcome(script_error(text)), "ok");
}

}  // namespace
}  // namespace quarnel::wast
