// The reference parser's error as a finding: message forms and range.

#include "diagnostics_core/validator.h"

#include "wast/error.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quarnel {
namespace {

// One expectation: the error built at byte `offset` of `text` with the message "bad" must come
// back with `expected_message` and a range that starts at `start`.
struct Case {
  const char* name;
  std::string text;
  std::size_t offset;
  std::string expected_message;
  TextPoint start;  // byte column; the range is one byte wide
};

// 500 bytes: 499 spaces and then x at zero-based byte 499, which is column 500. LONG_500 moves x
// to column 501, one past the last column for which the cases expect a snippet.
const std::string LONG_499 = std::string(499, ' ') + "x";
const std::string LONG_500 = std::string(500, ' ') + "x";

// The long form is the message, a `-->` line with the 1-based line:column, an empty gutter row,
// the numbered source line without its line end, and a caret under the column. A lone carriage
// return ends a line just as a line feed does, and the two-byte sequence in the last case pushes x
// to byte column 3.
const Case CASES[] = {
    {"line 0, column 0", "(modul)", 0,
     "bad\n     --> <anon>:1:1\n      |\n    1 | (modul)\n      | ^", {0, 0}},
    {"caret under the column", "(module\n  (func oops))", 16,
     "bad\n     --> <anon>:2:9\n      |\n    2 |   (func oops))\n      |         ^", {1, 8}},
    {"column 500 still shows the snippet", LONG_499, 499,
     "bad\n     --> <anon>:1:500\n      |\n    1 | " + LONG_499 + "\n      | " + std::string(499, ' ') + "^",
     {0, 499}},
    {"column 501 gives the one-line form", LONG_500, 500, "bad at <anon>:1:501", {0, 500}},
    {"carriage return: the line without its ends, the error on its own line", "ab\r\ncd", 2,
     "bad\n     --> <anon>:1:3\n      |\n    1 | ab\n      |   ^", {0, 2}},
    {"end of a text that ends with a line feed", "(module\n", 8,
     "bad\n     --> <anon>:2:1\n      |\n    2 | \n      | ^", {1, 0}},
    {"end of a text without a final line end lies at the end of its last line", "(module", 7,
     "bad\n     --> <anon>:1:8\n      |\n    1 | (module\n      |        ^", {0, 7}},
    {"a lone carriage return ends a line", "(module\r  (func oops))", 16,
     "bad\n     --> <anon>:2:9\n      |\n    2 |   (func oops))\n      |         ^", {1, 8}},
    {"end of a text that ends with a lone carriage return", "a\r(module\r", 10,
     "bad\n     --> <anon>:3:1\n      |\n    3 | \n      | ^", {2, 0}},
    {"columns count bytes", "\xC3\xA9 x", 3,
     "bad\n     --> <anon>:1:4\n      |\n    1 | \xC3\xA9 x\n      |    ^", {0, 3}},
};

TEST(ValidatorErrorToDiagnostic, MessageAndRange) {
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.name);
    wast::WastError error = wast::make_wast_error(c.text, c.offset, "bad");
    // Each case is built with make_wast_error and then converted. Besides message and range, every
    // finding must be an Error from "wast-validator" with no code set.
    DiagnosticRecord d = validator_error_to_diagnostic(error, c.text);
    EXPECT_EQ(d.message, c.expected_message);
    // The range is end-exclusive and stays on one line, so start {1, 8} expects {1, 8, 1, 9}.
    EXPECT_EQ(d.range, (Range{c.start.line, c.start.column, c.start.line, c.start.column + 1}));
    EXPECT_EQ(d.severity, DiagnosticSeverity::Error);
    EXPECT_EQ(d.source, "wast-validator");
    EXPECT_FALSE(d.code);
  }
}

TEST(ValidatorErrorToDiagnostic, LineNumbersBeyondFourDigitsAreWrittenWhole) {
  std::string text = std::string(12344, '\n') + "oops";
  DiagnosticRecord d = validator_error_to_diagnostic(wast::make_wast_error(text, 12344, "bad"), text);
  // The number is padded to four columns after one leading space, as in "    1". Five digits are
  // written whole rather than cut, so the numbered row grows by one column while the `-->` and "|"
  // rows keep their width.
  EXPECT_EQ(d.message, "bad\n     --> <anon>:12345:1\n      |\n 12345 | oops\n      | ^");
  EXPECT_EQ(d.range, (Range{12344, 0, 12344, 1}));
}

// The reference parser's error beside the server's own syntax errors: left
// out where it lies in the place of one before it.
TEST(ReferenceErrorAddsFault, OnlyOutsideThePlacesOfTheSyntaxErrorsBeforeIt) {
  struct Row {
    const char* name;
    std::string text;
    std::vector<std::string> syntax;  // where the syntax errors start: the words there
    std::string reference;            // where the reference error lies: the words there
    bool adds;
  };
  // Each row gives the syntax errors' starting words and the reference error's word. An error on
  // the same word or inside the same unclosed construct ("the same word", an unclosed function)
  // adds nothing, while one in a later field ("a later field") adds a fault.
  const std::vector<Row> rows = {
      {"no syntax error before it", "(module\n  (func $a (drop (i32.const 4294967296)))\n  (func $b (oops)))",
       {"(oops"}, "4294967296", true},
      {"an unclosed function met at the next field",
       "(module\n  (func $a\n    (drop (call $\n  (func $fac (param i32)))", {"(call"}, "(func $fac", false},
      {"an unclosed function met at the next field's keyword",
       "(module\n  (func $a\n    (block\n      (nop))\n  (elem func $a))", {"(block"}, "elem func", false},
      {"the same word", "(module\n  (func $a (i32.con 1))\n  (func $b))", {"(i32.con"}, "i32.con", false},
      {"a later field", "(module\n  (func $a (i32.con 1))\n  (func $b (i32.const 4294967296)))", {"(i32.con"},
       "4294967296", true},
      {"a module left open, met at the text's end", "(module\n  (func $a)\n  (func $b (nop))", {"<end>"}, "<end>",
       false},
      {"a function left open, met at the text's end after the module's )",
       "(module\n  (func $a)\n  (func $b (block\n)\n", {"(block"}, "<end>", false},
      {"a stray word", "(module\n  (func $a)\n  oops\n  (func $b))", {"oops"}, "oops", false},
      {"a field after a stray word", "(module\n  (func $a)\n  oops\n  (func $b (i32.const 4294967296)))", {"oops"},
       "4294967296", true},
  };
  // The words are located with find, so each one is expected to occur first at the place meant.
  for (const Row& row : rows) {
    // "<end>" stands for the text's end.
    auto at = [&](const std::string& words) { return words == "<end>" ? row.text.size() : row.text.find(words); };
    // One start per syntax error, in the order the row lists them.
    std::vector<std::size_t> starts;
    for (const std::string& words : row.syntax) starts.push_back(at(words));
    // The row's name is streamed so that a failing row can be identified.
    EXPECT_EQ(reference_error_adds_fault(row.text, at(row.reference), starts), row.adds) << row.name;
  }
}

}  // namespace
}  // namespace quarnel
