// Hostile input: deep nesting, huge lines and literals, broken UTF-8 and
// unterminated constructs each end in a result or an error, never a crash
// or a hang; parses on several threads at once agree with parses on one;
// the process locale changes nothing.
#include <gtest/gtest.h>

#include <clocale>
#include <thread>
#include <vector>

#include "support.h"

namespace quarnel::wast {
namespace {

using testing::module_error;
using testing::outcome;
using testing::script_error;

// Reserving part.size() * times bytes up front means building the million-character inputs below
// does not reallocate along the way.
std::string repeat(std::string_view part, std::size_t times) {
  std::string out;
  out.reserve(part.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += part;
  return out;
}

constexpr std::size_t MILLION = 1'000'000;

// Both an unbalanced and a balanced run of a million bare parentheses must end in "unexpected
// token", at module and at script level, rather than crash.
TEST(WastHostile, MillionNestedParentheses) {
  const std::string open = repeat("(", MILLION);
  EXPECT_EQ(outcome(module_error(open)), "unexpected token");
  EXPECT_EQ(outcome(script_error(open)), "unexpected token");
  const std::string balanced = open + repeat(")", MILLION);
  EXPECT_EQ(outcome(module_error(balanced)), "unexpected token");

  // Nesting that is well formed is accepted: it costs heap, not stack.
  EXPECT_EQ(outcome(module_error("(func " + repeat("(block ", MILLION) + repeat(")", MILLION) + ")")), "ok");
  // Flat block...end nesting and deeply folded operands are tried alongside folded blocks, so each
  // nesting path reaches a depth of a million.
  EXPECT_EQ(outcome(module_error("(func " + repeat("block ", MILLION) + repeat("end ", MILLION) + ")")), "ok");
  EXPECT_EQ(outcome(module_error("(func (drop " + repeat("(i32.eqz ", MILLION) + "(i32.const 0)" +
                                 repeat(")", MILLION) + "))")),
            "ok");
  // Inside an annotation the parentheses are only counted.
  EXPECT_EQ(outcome(module_error("(@a " + balanced + ")")), "ok");
  // An annotation left open by the million parentheses is reported as unclosed, not as a depth
  // error.
  EXPECT_EQ(outcome(module_error("(@a " + open + ")")), "unclosed annotation");
  // Past the limit, a clear message.
  const std::size_t deep = 1'100'000;
  EXPECT_EQ(outcome(module_error("(func " + repeat("(block ", deep) + repeat(")", deep) + ")")),
            "nesting too deep");
}

TEST(WastHostile, HundredMegabyteLine) {
  // One line of 100 MB: half a data string, half instructions.
  std::string line = "(module (memory 1) (data \"";
  // The line is 26 bytes of prefix, 50 million 'a', 8 bytes, 12.5 million " nop" of 4 bytes each,
  // and "))". That makes 100,000,036 bytes in all.
  line.append(50 * MILLION, 'a');
  line += "\") (func";
  line += repeat(" nop", 50 * MILLION / 4);
  line += "))";
  ASSERT_GE(line.size(), 100 * MILLION);
  EXPECT_EQ(outcome(module_error(line)), "ok");
  // An error at its end has its byte column, and a bounded source line.
  line.replace(line.size() - 5, 3, "nap");
  const std::optional<WastError> error = module_error(line);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->message, "unknown operator nap");
  EXPECT_EQ(error->line, 0u);
  EXPECT_EQ(error->column, line.size() - 5);
  // The copy of the source line attached to the error is cut to MAX_SOURCE_LINE rather than
  // holding the whole 100 MB line.
  EXPECT_EQ(error->source_line.size(), MAX_SOURCE_LINE);
}

// Ten million digits overflow every integer and float constant and a label index. By contrast, a
// tiny f32 written with ten million zeros and a long hex mantissa scaled by p-40000000 are
// accepted. A run of underscores is no number at all, and its message shows only the first 40
// characters followed by "...".
TEST(WastHostile, TenMegabyteNumberLiterals) {
  const std::string digits(10 * MILLION, '7');
  EXPECT_EQ(outcome(module_error("(func (drop (i32.const " + digits + ")))")), "constant out of range");
  EXPECT_EQ(outcome(module_error("(func (drop (i64.const -0x" + digits + ")))")), "constant out of range");
  EXPECT_EQ(outcome(module_error("(func (drop (f64.const " + digits + ")))")), "constant out of range");
  EXPECT_EQ(outcome(module_error("(func (drop (f32.const 0." + std::string(10 * MILLION, '0') + "1)))")), "ok");
  EXPECT_EQ(outcome(module_error("(func (drop (f64.const 0x" + digits + "p-40000000)))")), "ok");
  EXPECT_EQ(outcome(module_error("(func (drop (f64.const nan:0x" + digits + ")))")), "constant out of range");
  EXPECT_EQ(outcome(module_error("(func (br " + digits + "))")), "i32 constant out of range");
  EXPECT_EQ(outcome(module_error("(func (drop (i32.const " + std::string(10 * MILLION, '_') + ")))")),
            "unknown operator " + std::string(40, '_') + "...");
}

TEST(WastHostile, UnterminatedConstructs) {
  const std::string body(MILLION, 'x');
  // Each case pairs a text with its expected message and the byte offset where the unclosed
  // construct opens. For example, in "(module (data \"" the quote is at offset 14. In the
  // nested-comment case the inner "(; ;)" closes only itself, so the outer opener at 8 is
  // reported. The last case points at the end of input: the 14 bytes of "(module (func " plus the
  // million spaces.
  const struct {
    std::string text;
    const char* message;
    std::size_t offset;
  } cases[] = {
      {"(module (; " + body, "unclosed comment", 8},
      {"(module (; (; ;) " + body, "unclosed comment", 8},
      {"(module (data \"" + body, "unclosed string", 14},
      {"(module (@a (b " + body, "unclosed annotation", 8},
      {"(module (@custom \"x\" " + body, "unclosed annotation", 8},
      {"(module (func $\"" + body, "unclosed string", 15},
      {"(module (func " + std::string(MILLION, ' '), "unexpected end of input", 14 + MILLION},
  };
  for (const auto& c : cases) {
    const std::optional<WastError> error = module_error(c.text);
    ASSERT_TRUE(error.has_value()) << c.message;
    EXPECT_EQ(error->message, c.message);
    EXPECT_EQ(error->offset, c.offset) << c.message;
  }
}

TEST(WastHostile, InvalidUtf8) {
  // The bad bytes are placed in many lexical contexts: a bare token, strings, line and block
  // comments, an annotation, an identifier and the very start of input. Each must be reported the
  // same way by the module and the script parse.
  const char* texts[] = {
      "(module \x80)",            "(module (data \"\xc3\"))",   "(module ;; \xe2\x82\n)",
      "(module (; \xf8\x88\x80\x80\x80 ;))", "(module (@a \xff))", "(module (func $a\xc3))",
      "(module (data \"\xed\xbf\xbf\"))",   "\xef\xbb",
  };
  for (const char* text : texts) {
    EXPECT_EQ(outcome(module_error(text)), "malformed UTF-8 encoding") << text;
    EXPECT_EQ(outcome(script_error(text)), "malformed UTF-8 encoding") << text;
  }
  // Escapes may spell any bytes in data, but names must be UTF-8.
  EXPECT_EQ(outcome(module_error("(module (memory 1) (data (i32.const 0) \"\\ff\\c3\"))")), "ok");
  // The same \c3 escape that data accepts makes an export name fail.
  EXPECT_EQ(outcome(module_error("(module (func (export \"\\c3\")))")), "malformed UTF-8 encoding");
}

TEST(WastHostile, ParsesOnManyThreadsAgree) {
  std::vector<std::string> texts;
  // The sixteen texts hold 0 to 15 functions. When i % 3 is 0 a text also calls a missing name,
  // and when it is 1 an i32.const is written with an exponent, so the expected outcomes vary from
  // text to text.
  for (int i = 0; i < 16; ++i) {
    texts.push_back("(module (type $t (func (param i32))) " + repeat("(func $f (type $t) (local.get 0) drop) ", i) +
                    (i % 3 == 0 ? "(func (call $missing" + std::to_string(i) + "))" : "") +
                    (i % 3 == 1 ? "(func (i32.const 1e" + std::to_string(i) + "))" : "") + ")");
  }
  std::vector<std::string> expected;
  for (const std::string& text : texts) expected.push_back(outcome(module_error(text)));
  // Eight threads each parse all sixteen texts fifty times into their own vector, so no result
  // storage is shared. Each round appends in text order, so result i must equal expected[i % 16].
  std::vector<std::vector<std::string>> got(8);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < got.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 50; ++round) {
        for (const std::string& text : texts) got[t].push_back(outcome(module_error(text)));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const auto& results : got) {
    for (std::size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i], expected[i % texts.size()]);
  }
}

TEST(WastHostile, ProcessLocaleChangesNothing) {
  const char* chosen = nullptr;
  // The first of these locales that setlocale accepts is kept. setlocale changes the whole
  // process, so the locale is set back to "C" at the end; because only EXPECT checks come between,
  // a failure does not skip that reset.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8", "tr_TR.UTF-8"}) {
    if (std::setlocale(LC_ALL, name) != nullptr) {
      chosen = name;
      break;
    }
  }
  if (chosen == nullptr) GTEST_SKIP() << "no locale with a decimal comma is installed";
  // The constants before I32.ADD must still read with a decimal point, so the only error is the
  // operator, whose upper-case name is not taken as i32.add.
  EXPECT_EQ(outcome(module_error("(func (drop (f32.const 1.5)) (drop (f64.const 0x1.8p1)) (I32.ADD))")),
            "unknown operator I32.ADD");
  EXPECT_EQ(outcome(module_error("(func (drop (f64.const 1.5e3)))")), "ok");
  std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace quarnel::wast
