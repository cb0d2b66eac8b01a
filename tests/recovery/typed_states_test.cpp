// Lines typed key by key into the middle of a module, indented with blanks,
// with tabs, or with both: at every key the other functions keep their
// outline entries and findings, the syntax errors stay on the typed line
// ("Missing )" there while the line is open), and completion after "$"
// offers the names the word can be.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "features/completion.h"
#include "features/document_symbols.h"
#include "native/server/request_frame.h"
#include "recovery/analysis.h"

namespace quarnel::recovery_test {
namespace {

struct TypedLine {
  const char* name;
  // The text before, "|" where the line is typed; the edited function spans
  // the lines from `first_line` to `last_line`.
  std::string text;
  std::uint32_t first_line = 0;
  std::uint32_t last_line = 0;
  std::string typed;
  // What completion offers after "$" and a prefix of the name being typed.
  std::set<std::string> names;
};

// The text with a tab for each two blanks that indent a line.
std::string with_tabs(std::string_view text) {
  std::string out;
  std::size_t blanks = 0;
  bool leading = true;
  for (char c : text) {
    if (leading && c == ' ') {
      ++blanks;
      continue;
    }
    if (leading) out += std::string(blanks / 2, '\t') + std::string(blanks % 2, ' ');
    blanks = 0;
    leading = c == '\n';
    out += c;
  }
  return out;
}

using Finding = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::string>;

std::vector<Finding> findings(const Analysis& a, bool syntax, std::uint32_t skip_from, std::uint32_t skip_to) {
  std::vector<Finding> found;
  for (const lsp::Diagnostic& d : syntax ? a.syntax : a.semantic) {
    if (d.range.start.line >= skip_from && d.range.start.line <= skip_to) continue;
    found.emplace_back(d.range.start.line, d.range.start.character, d.range.end.line, d.range.end.character,
                       d.message);
  }
  return found;
}

std::vector<std::string> outline(const Analysis& a) {
  std::vector<std::string> names;
  for (const SymbolNode& node : document_symbols(document_context(a.text, a.tree.get(), a.modules)))
    names.push_back(node.name);
  return names;
}

std::set<std::string> completion_at(const Analysis& a, std::size_t offset) {
  const TextPoint point = point_at_offset(a.text, offset);
  const LineStarts lines = build_line_starts(a.text);
  std::set<std::string> labels;
  RequestContext context = context_at(a.text, lines, a.tree.get(), a.modules, {point.line, point.column});
  context.recovery = a.tree.recovery();
  for (const CompletionEntry& entry : completions(context)) labels.insert(entry.label);
  return labels;
}

void type_line(const TypedLine& line, std::string_view indentation, bool tabs, bool paired) {
  std::string text = tabs ? with_tabs(line.text) : line.text;
  const std::size_t bar = text.find('|');
  text.replace(bar, 1, indentation);
  const std::uint32_t typed_line = point_at_offset(text, bar).line;
  Analysis a = analyse(text);
  ASSERT_TRUE(findings(a, true, typed_line, typed_line).empty()) << printed(a.syntax).front();
  const std::vector<std::string> names = outline(a);
  const std::vector<Finding> others = findings(a, false, line.first_line, line.last_line);

  std::size_t cursor = bar + indentation.size();
  std::string typed;
  for (char key : line.typed) {
    typed += key;
    SCOPED_TRACE(std::string(line.name) + (tabs ? ", tabs" : ", blanks") + ", indented \"" +
                 std::string(indentation) + "\"" + (paired ? ", paired" : "") + ", after \"" + typed + "\"");
    if (paired && key == ')' && a.text[cursor] == ')') {
      ++cursor;
      continue;
    }
    const std::string inserted = paired && key == '(' ? "()" : std::string(1, key);
    a = edit(a, cursor, 0, inserted);
    ++cursor;

    EXPECT_EQ(outline(a), names);
    EXPECT_EQ(findings(a, false, line.first_line, line.last_line), others);
    // Syntax errors on the typed line only, "Missing )" among them while
    // a "(" typed on it is open.
    EXPECT_TRUE(findings(a, true, typed_line, typed_line).empty()) << printed(a.syntax).front();
    const bool open = std::count(typed.begin(), typed.end(), '(') > std::count(typed.begin(), typed.end(), ')');
    if (open && !paired) {
      EXPECT_TRUE(std::any_of(a.syntax.begin(), a.syntax.end(), [&](const lsp::Diagnostic& d) {
        return d.message == "Missing )" && d.range.start.line == typed_line;
      })) << ::testing::PrintToString(printed(a.syntax));
    }
    const std::size_t dollar = typed.rfind('$');
    if (dollar != std::string::npos && typed.find_first_of(" )", dollar) == std::string::npos) {
      std::set<std::string> expected;
      const std::string prefix = typed.substr(dollar + 1);
      for (const std::string& name : line.names)
        if (name.starts_with(prefix)) expected.insert(name);
      const std::set<std::string> got = completion_at(a, cursor);
      EXPECT_TRUE(std::includes(got.begin(), got.end(), expected.begin(), expected.end()))
          << ::testing::PrintToString(got);
    }
  }
}

// Items before and after the edited function, each with a finding.
const char* const HEAD =
    "(module\n"
    "  (func $before (param $x i32) (result i32)\n"
    "    (local.get $y))\n";
const char* const TAIL =
    "  (func $after (result i32)\n"
    "    (call $missing)))\n";

const std::vector<TypedLine> LINES = {
    {"an operand in a block",
     std::string(HEAD) +
         "  (func $f (param $n i32) (local $i i32)\n"
         "    (block $exit\n"
         "|\n"
         "      (br $exit)))\n" +
         TAIL,
     3, 6, "(drop (local.get $n))", {"n", "i"}},
    {"an operand in a block opened on its function's line",
     std::string(HEAD) +
         "  (func $f (param $n i32) (local $i i32) (block $exit\n"
         "|\n"
         "      (br $exit)))\n" +
         TAIL,
     3, 5, "(drop (local.get $i))", {"n", "i"}},
    {"a branch among lines at its indentation",
     std::string(HEAD) +
         "  (func $f (param $n i32)\n"
         "    (block $exit\n"
         "      (drop (local.get $n))\n"
         "|\n"
         "      (drop (local.get $n))))\n" +
         TAIL,
     3, 7, "(br $exit)", {"exit"}},
    {"a branch among lines at its indentation in the last function",
     std::string(HEAD) +
         "  (func $f (param $n i32)\n"
         "    (block $exit\n"
         "      (drop (local.get $n))\n"
         "|\n"
         "      (drop (local.get $n)))))\n",
     3, 7, "(br $exit)", {"exit"}},
};

TEST(TypedStates, LinesTypedAmongOthersKeepTheRestOfTheModule) {
  for (const TypedLine& line : LINES) {
    for (bool paired : {false, true}) {
      // The line at the block's content, written as blanks, a tab, or both.
      for (std::string_view indentation : {"      ", "\t", "    \t", "        ", "\t\t"})
        type_line(line, indentation, false, paired);
      // The whole module indented with tabs.
      type_line(line, "\t\t\t", true, paired);
    }
  }
}

// A folded condition being typed into the last function of a module not
// closed yet, with an editor that pairs parentheses (which passes through
// "(local)", "(param)", "(result)", "(i64)"): the function's name and the
// other functions stay, and so do their findings.
TEST(TypedStates, APairedWordInAFoldedConditionAtTheEndOfAnUnclosedModule) {
  const std::vector<std::pair<std::string, std::set<std::string>>> words = {
      {"(local.get $n)", {"n"}}, {"(param i64)", {}}, {"(result i64)", {}}, {"(i64.const 0)", {}}};
  for (const auto& [typed, names] : words) {
    const TypedLine line{"a condition at the end of an unclosed module",
                         "(module\n"
                         "  (func $f (param $n i64) (result i64) (local.get $n))\n"
                         "  (func $g (result i32) (local.get $y))\n"
                         "  (func $t (param $n i64) (if (i64.eq |)))",
                         3, 3, typed, names};
    for (bool tabs : {false, true}) type_line(line, "", tabs, true);
  }
}

}  // namespace
}  // namespace quarnel::recovery_test
