// Signature help: finding the call around the cursor in the tree and in the
// line's text, and the signatures built for functions and function types.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <optional>
#include <string>
#include <string_view>

#include "features/call_info.h"
#include "features/signature.h"
#include "support/parsed.h"

namespace quarnel {
namespace {

using test_support::ParsedDocument;

}  // namespace

void PrintTo(const CallInfo& call, std::ostream* out) {
  *out << "{" << call.callee << ", " << call.active_argument << ", " << static_cast<int>(call.kind) << "}";
}

namespace {

// The definitions every case calls; a case adds the body of $user, with "|"
// marking the cursor.
const char* const HEADER = R"((module
  (type $sig (func (param i32) (result i32)))
  (type $pair (func (param i32 f64)))
  (type $s (struct))
  (type (func))
  ;; Adds two numbers.
  (func $add (param $a i32) (param $b i32) (result i32)
    local.get $a local.get $b i32.add)
  (func $anon (param i32) (param f64))
  (func $one (param $x i32))
  (func $user (param $f (ref null $sig)) (result i32)
)";

struct Document {
  Document(std::string text, std::uint32_t line, std::uint32_t character)
      : parsed(std::move(text)), line(line), character(character) {}
  ParsedDocument parsed;
  std::uint32_t line;
  std::uint32_t character;  // UTF-16 code units
};

std::unique_ptr<Document> document_with_cursor(std::string_view body) {
  std::string text = std::string(HEADER) + "    " + std::string(body) + ")\n)\n";
  std::size_t marker = text.find('|');
  std::string before = text.substr(0, marker);
  std::uint32_t line = static_cast<std::uint32_t>(std::count(before.begin(), before.end(), '\n'));
  std::string_view line_start = std::string_view(before).substr(before.rfind('\n') + 1);
  std::uint32_t character = 0;
  for (unsigned char c : line_start) {
    if ((c & 0xC0) != 0x80) character += c >= 0xF0 ? 2 : 1;
  }
  text.erase(marker, 1);
  return std::make_unique<Document>(std::move(text), line, character);
}

// The part of the label a parameter's [start, end) offsets select (UTF-16
// code units; the labels here are ASCII).
std::string parameter_text(const SignatureInformation& info, const ParameterInformation& parameter) {
  EXPECT_LE(parameter.label_start, parameter.label_end);
  EXPECT_LE(parameter.label_end, info.label.size());
  return info.label.substr(parameter.label_start, parameter.label_end - parameter.label_start);
}

// The whole answer on one line: label, the label part of each parameter,
// documentation, active parameter; "null" when there is none.
std::string render(const std::optional<SignatureHelp>& help) {
  if (!help) return "null";
  EXPECT_EQ(help->signatures.size(), 1u);
  EXPECT_EQ(help->active_signature, 0u);
  const SignatureInformation& info = help->signatures.front();
  EXPECT_EQ(info.active_parameter, help->active_parameter);
  std::string out = info.label + " |";
  for (const ParameterInformation& parameter : info.parameters) {
    out += " " + parameter_text(info, parameter);
    if (parameter.documentation) out += "=" + *parameter.documentation;
  }
  out += " | " + info.documentation.value_or("-");
  out += fmt::format(" | {}", help->active_parameter);
  return out;
}

std::string help_at(std::string_view body) {
  std::unique_ptr<Document> doc = document_with_cursor(body);
  return render(signature_help(doc->parsed.at(doc->line, doc->character)));
}

const std::string ADD =
    "(func $add (param $a i32) (param $b i32) (result i32)) | (param $a i32) (param $b i32) | Adds two numbers.";
const std::string ONE = "(func $one (param $x i32)) | (param $x i32) | -";
const std::string SIG_DOC =
    "Indirect call via typed function reference. The last argument must be a function reference of type $sig.";
const std::string SIG_CALL =
    "(call_ref $sig) (param i32) (result i32) + funcref | i32 funcref=Function reference to call | " + SIG_DOC;

TEST(SignatureHelp, CallsInTheTreeAndInTheLine) {
  struct Case {
    std::string_view body;
    std::string expected;
  };
  const Case cases[] = {
      {"(call $a|dd (i32.const 1) (i32.const 2))", ADD + " | 0"},
      {"(call| $add (i32.const 1) (i32.const 2))", ADD + " | 0"},
      {"call $ad|d", ADD + " | 0"},
      {"return_call $ad|d", ADD + " | 0"},
      // Just after the name the ")" that follows is the node at the cursor.
      {"call $add|", "null"},
      {"(call 1| (i32.const 1) (f64.const 2))", "(func $anon (param i32) (param f64)) | (param i32) (param f64) | - | 0"},
      {"(call $missing|)", "null"},
      {"(call 9|)", "null"},
      {"(call_ref $si|g (i32.const 7) (local.get $f))",
       SIG_CALL + " | 0"},
      {"(return_call_ref 3| (ref.null 3))",
       "(return_call_ref 3) (param none) (result none) + funcref | funcref=Function reference to call | "
       "Indirect call via typed function reference. The last argument must be a function reference of type 3. | 0"},
      {"(call_ref $s| (ref.null $s))", "null"},
      {"(call_ref 2| (ref.null $s))", "null"},
      {"(call_ref $add| (ref.null $sig))", "null"},
      {"i32.const 0 call_indirect| (type $sig)", "null"},
      {"i32.const 0 i32.add|", "null"},
      // A folded operand is a sibling of the operator's own instruction: the
      // cursor on the outer callee finds the function, inside the nested
      // call_ref the type.
      {"(call $a|dd (call_ref $sig (i32.const 1) (local.get $f)) (i32.const 2))", ADD + " | 0"},
      {"(call $add (call_ref $s|ig (i32.const 1) (local.get $f)) (i32.const 2))",
       SIG_CALL + " | 0"},
      // Anywhere inside a folded call's parentheses: on the "(" of an
      // argument, on the blanks between arguments, inside an argument that is
      // no call, on the next line. The active parameter is the argument the
      // cursor is in; a cursor touching an argument's ")" is still in it, one
      // after the blank that follows in the next.
      {"(call $add |(i32.const 1) (i32.const 2))", ADD + " | 0"},
      {"(|call $add (i32.const 1) (i32.const 2))", ADD + " | 0"},
      {"(call $add (i32.const 1)| (i32.const 2))", ADD + " | 0"},
      {"(call $add (i32.const 1) |(i32.const 2))", ADD + " | 1"},
      {"(call $add (i32.const 1)  | (i32.const 2))", ADD + " | 1"},
      {"(call $add (i32.const 1) (i32.const |2))", ADD + " | 1"},
      {"(call $add (i32.const 1) (i32.add (i32.const 2) |(i32.const 3)))", ADD + " | 1"},
      {"(call $add\n      (i32.const 1)\n      |(i32.const 2))", ADD + " | 1"},
      // Past the last parameter the count is clamped to the parameters shown.
      {"(call $add (i32.const 1) (i32.const 2) |)", ADD + " | 2"},
      {"(call $one (i32.const 1) |(i32.const 2))", ONE + " | 1"},
      {"(call_ref $sig (i32.const 7) |(local.get $f))",
       SIG_CALL + " | 1"},
      // The innermost call around the cursor answers.
      {"(call $add (call $one (i32.const |1)) (i32.const 2))", ONE + " | 0"},
      {"(call $add (call $one (i32.const 1)) |(i32.const 2))", ADD + " | 1"},
      // Before the call's own "(" and after its ")" the cursor is outside.
      {"|(call $add (i32.const 1) (i32.const 2))", "null"},
      {"(call $add (i32.const 1) (i32.const 2))|", "null"},
      // No call node in the tree: the line's innermost unclosed "(".
      {"call $add (|", ADD + " | 0"},
      {"call $add (i32.const 1, |", ADD + " | 1"},
      {"call $one (1, 2, |", ONE + " | 1"},
      {"call_ref $pair (1, 2, |",
       "(call_ref $pair) (param i32 f64) (result none) + funcref | i32 f64 funcref=Function reference to call | "
       "Indirect call via typed function reference. The last argument must be a function reference of type $pair. "
       "| 2"},
      {"return_call $add (|", "null"},
      {";; \xF0\x9F\x98\x80\xC3\xA9 call $one (x, |", ONE + " | 1"},
      // An unfinished folded call: the argument being opened.
      {"(call $add (i32.const 1) (|", ADD + " | 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(help_at(c.body), c.expected);
  }
}

// The offsets count UTF-16 code units of the label: "\xC3\xA9" is one,
// "\xF0\x9F\x98\x80" two (and four bytes).
TEST(SignatureHelp, ParameterOffsetsCountBytes) {
  ParsedDocument parsed(
      "(module\n"
      "  (func $\"\xC3\xA9\xF0\x9F\x98\x80\" (param $a i32) (param i64))\n"
      "  (func (call 0 (i32.const 1) (i64.const 2))))\n");
  std::optional<SignatureHelp> help = signature_help(parsed.at(2, 14));
  ASSERT_TRUE(help);
  const SignatureInformation& info = help->signatures.front();
  EXPECT_EQ(info.label, "(func $\xC3\xA9\xF0\x9F\x98\x80 (param $a i32) (param i64))");
  ASSERT_EQ(info.parameters.size(), 2u);
  EXPECT_EQ(std::make_pair(info.parameters[0].label_start, info.parameters[0].label_end), std::make_pair(14u, 28u));
  EXPECT_EQ(std::make_pair(info.parameters[1].label_start, info.parameters[1].label_end), std::make_pair(29u, 40u));
  EXPECT_EQ(help->active_parameter, 0u);
  // On the "(" of the second argument.
  help = signature_help(parsed.at(2, 30));
  ASSERT_TRUE(help);
  EXPECT_EQ(help->active_parameter, 1u);
}

TEST(SignatureHelp, CallInfoFromLine) {
  struct Case {
    std::string_view line;
    std::optional<CallInfo> expected;
  };
  const Case cases[] = {
      {"    call $f (", CallInfo{"$f", 0, CallKind::Call}},
      {"    return_call $f (", std::nullopt},
      {"    call_ref $sig (a, b", CallInfo{"$sig", 1, CallKind::CallRef}},
      {"\treturn_call_ref 3 (x,", CallInfo{"3", 1, CallKind::ReturnCallRef}},
      // Inside a folded call the arguments are counted, not commas.
      {"(call $f (i32.const 1) (", CallInfo{"$f", 1, CallKind::Call}},
      {"(call $f (i32.const 1)", CallInfo{"$f", 0, CallKind::Call}},
      {"(call $f (i32.const 1) ", CallInfo{"$f", 1, CallKind::Call}},
      {"(call $f (i32.add (i32.const 1) (i32.const 2)", CallInfo{"$f", 0, CallKind::Call}},
      {"  (return_call $f (x) (y) (z", CallInfo{"$f", 2, CallKind::Call}},
      {"(call_ref $t (x) (", CallInfo{"$t", 1, CallKind::CallRef}},
      {"(return_call_ref $t ", CallInfo{"$t", 0, CallKind::ReturnCallRef}},
      {"(call $f(", CallInfo{"$f", 0, CallKind::Call}},
      {"(call $g (call $f (x) (", CallInfo{"$f", 1, CallKind::Call}},
      {"(call $g (call $f (x)) (", CallInfo{"$g", 1, CallKind::Call}},
      {"(call_indirect $t (", std::nullopt},
      {"call_indirect $t (", std::nullopt},
      {"x_call $f (", std::nullopt},
      {"call (", std::nullopt},
      {"call_ref (", std::nullopt},
      {"call $f", std::nullopt},
      {"call $f ()", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string text = "(module)\n" + std::string(c.line) + "\n";
    EXPECT_EQ(call_info_from_line(text, 1, static_cast<std::uint32_t>(c.line.size())), c.expected);
  }
  // The cursor ends the prefix; a line past the text has no call.
  EXPECT_EQ(call_info_from_line("call $f (x, y", 0, 11), (CallInfo{"$f", 1, CallKind::Call}));
  EXPECT_EQ(call_info_from_line("call $f (", 1, 0), std::nullopt);
}

TEST(SignatureHelp, CallTargetWord) {
  EXPECT_EQ(call_target_word("$f (x"), "$f");
  EXPECT_EQ(call_target_word("$f(x"), "$f");
  EXPECT_EQ(call_target_word("$f\xE3\x80\x80x"), "$f");  // ideographic space
  EXPECT_EQ(call_target_word("$é"), "$é");
  EXPECT_EQ(call_target_word("12"), "12");
  EXPECT_EQ(call_target_word("(x"), std::nullopt);
  EXPECT_EQ(call_target_word(" $f"), std::nullopt);
  EXPECT_EQ(call_target_word(""), std::nullopt);
}

}  // namespace
}  // namespace quarnel
