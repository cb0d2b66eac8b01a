// The index of where a text's parentheses are open, followed through edits:
// after each edit it must describe the edited text exactly as a scan of all
// its tokens does, whatever the edit does to strings, comments, annotations
// and quoted names around it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "parser/parentheses_index.h"
#include "parser/recovery_tokens.h"
#include "utils/text_edit.h"

namespace quarnel {
namespace {

// Checks every checkpoint of `index` against a scan of all the tokens of
// `text`: each lies at a token start, with the depth there, the lowest depth
// and the furthest reach of the tokens up to the next one; and the final
// depth and the balance are those of the scan.
void expect_describes(const ParenthesesIndex& index, std::string_view text, const std::string& what) {
  SCOPED_TRACE(what);
  // The depth before and after one token, and the reach that next_token reports for it.
  struct Step {
    std::int64_t depth_before;
    std::int64_t depth_after;
    std::size_t reach;
  };
  // Keyed by the position each scan started from. Every checkpoint offset must be one of these
  // keys.
  std::map<std::size_t, Step> steps;  // by token scan start
  std::int64_t depth = 0;
  std::int64_t lowest = 0;
  std::size_t pos = 0;
  // The End token is recorded too, so a checkpoint at the end of the text still finds a step.
  for (;;) {
    const Token token = next_token(text, pos);
    Step step{depth, depth, token.reach};
    if (token.kind == TokenKind::Open) ++depth;
    if (token.kind == TokenKind::Close) --depth;
    // The lowest depth over the whole text is tracked because a final depth of zero is not enough
    // for balance. ")(" ends at 0 but dips to -1, so it is not balanced.
    lowest = std::min(lowest, depth);
    step.depth_after = depth;
    steps[pos] = step;
    if (token.kind == TokenKind::End) break;
    pos = token.end;
  }
  ASSERT_FALSE(index.checkpoints.empty());
  EXPECT_EQ(index.checkpoints.front().offset, 0u);
  EXPECT_EQ(index.final_depth, depth);
  EXPECT_EQ(parentheses_balance(index), depth == 0 && lowest >= 0);
  for (std::size_t k = 0; k < index.checkpoints.size(); ++k) {
    const ParenthesesCheckpoint& c = index.checkpoints[k];
    const auto at = steps.find(c.offset);
    ASSERT_NE(at, steps.end()) << "checkpoint " << k << " at " << c.offset << " is no token start";
    EXPECT_EQ(c.depth, at->second.depth_before) << "checkpoint " << k;
    // For the last checkpoint, `next` lies past the text, so its segment takes every remaining
    // step, End included.
    const std::size_t next = k + 1 < index.checkpoints.size() ? index.checkpoints[k + 1].offset : text.size() + 1;
    // Starts from the checkpoint's own depth. A segment with no ")" therefore expects its lowest
    // to equal its depth.
    std::int64_t segment_lowest = c.depth;
    std::size_t reach = 0;
    for (auto it = at; it != steps.end() && it->first < next; ++it) {
      segment_lowest = std::min(segment_lowest, it->second.depth_after);
      // Reach combines as the maximum over the segment, but a single NOT_FOUND step makes the
      // whole segment NOT_FOUND. Once NOT_FOUND, it stays so.
      reach = reach == NOT_FOUND || it->second.reach == NOT_FOUND ? NOT_FOUND : std::max(reach, it->second.reach);
    }
    EXPECT_EQ(c.lowest, segment_lowest) << "checkpoint " << k;
    EXPECT_EQ(c.reach, reach) << "checkpoint " << k;
  }
}

// Replaces the bytes from start to end with `with`. The text is taken by value, so the caller's
// string is left as it was.
std::string replaced(std::string text, std::size_t start, std::size_t end, std::string_view with) {
  return text.replace(start, end - start, with);
}

// Functions enough to put many checkpoints before and after the middle.
std::string filler(std::size_t functions) {
  // Each function is balanced and spans two lines, so any count of them keeps the text's depth
  // unchanged.
  std::string out;
  for (std::size_t i = 0; i < functions; ++i)
    out += "  (func $f" + std::to_string(i) + " (param i32) (result i32)\n    (i32.add (local.get 0) (i32.const " +
           std::to_string(i) + ")))\n";
  return out;
}

// An edit applied to a middle text placed between two fillers of 400 functions. This puts many
// checkpoints on both sides of the change.
struct Edit {
  const char* name;
  std::string middle;     // the text between the two fillers
  std::string_view find;  // the bytes replaced: the first occurrence in `middle`
  std::string_view with;
};

TEST(ParenthesesIndex, FollowsEditsThatChangeTheTokensAroundThem) {
  // `before` opens the module and `after` closes it, so the whole text is balanced exactly when
  // the middle is.
  const std::string before = "(module\n" + filler(400);
  const std::string after = filler(400) + ")\n";
  const std::vector<Edit> edits = {
      {"a digit", "  (func (i32.const 5))\n", "5", "56"},
      {"a ( typed", "  (func (i32.const 5))\n", "5", "5 ("},
      {"a ) deleted", "  (func (i32.const 5))\n", "5)", "5"},
      {"a line comment hides a )", "  (func (i32.const 5) )\n", "5) ", "5) ;;"},
      {"a line comment's ; deleted", "  (func (i32.const 5) ;; (\n)\n", ";;", ";"},
      {"a block comment opened far from its end", "  (func (i32.const 5))\n  (; x ;)\n", "(func", "(; (func"},
      {"a block comment closed far from its opener", "  (; (\n" + filler(400) + "  (func)\n", "(func)", ";) (func)"},
      {"an annotation closed far from its opener", "  (@a (\n" + filler(400) + "  (func)\n", "(func)", ") (func)"},
      {"a block comment's opener broken", "  (func (i32.const 5))\n  (; ( ;)\n", "(;", "( ;"},
      {"a block comment's closer made", "  (func (i32.const 5))\n  (; ( ; )\n", "; )", ";)"},
      {"a string opened", "  (func (i32.const 5))\n", "5", "\"5"},
      {"a string's quote escaped", "  (data \"a\" \"b(\")\n", "a\"", "a\\\""},
      {"a string broken by a line feed", "  (data \"ab\")\n", "b", "\nb"},
      {"a string's line feed followed by text", "  (data \"a\n   \" (i32.const 1))\n", "   \"", "  x\""},
      {"a quoted name opened", "  (func $x (i32.const 5))\n", "$x", "$\"x"},
      {"a quoted name closed", "  (func $\"x (i32.const 5))\n", "x (", "x\" ("},
      {"an annotation opened", "  (func (i32.const 5))\n", "(i32", "(@i32"},
      {"an odd blank before a block comment", "  (func (; c ;) (i32.const 5))\n", " (;", "\v(;"},
      {"a letter between an odd blank and a block comment", "  (func \v(; ) ;) (i32.const 5))\n", "\v(", "\va("},
      {"a wide blank made", "  (func x(; ) ;))\n", "x", "\xEF\xBB\xBF"},
  };
  for (const Edit& edit : edits) {
    const std::string old_text = before + edit.middle + after;
    // The edit's offset in the whole text is the first occurrence of `find` in the middle, shifted
    // by the length of `before`.
    const std::size_t at = before.size() + edit.middle.find(edit.find);
    ASSERT_NE(edit.middle.find(edit.find), std::string::npos) << edit.name;
    const std::string new_text = replaced(old_text, at, at + edit.find.size(), edit.with);
    const ParenthesesIndex old_index = index_parentheses(old_text);
    expect_describes(old_index, old_text, std::string(edit.name) + " (before)");
    // The old index is followed into the new text using the difference between the two texts, and
    // not rebuilt from scratch. The same is then done in reverse, to reach the old text again.
    const ParenthesesIndex followed = follow_parentheses(old_index, new_text, text_difference(old_text, new_text));
    expect_describes(followed, new_text, edit.name);
    // And back.
    expect_describes(follow_parentheses(followed, old_text, text_difference(new_text, old_text)), old_text,
                     std::string(edit.name) + " (undone)");
  }
}

TEST(ParenthesesIndex, FollowsRandomEditsOfRandomTokens) {
  const std::vector<std::string_view> pieces = {
      "(", ")",  "(;", ";)", ";;", ";",         "\"", "\\",           "$",        "$\"",   "(@",     "\n",
      " ", "  ", "\t", "\v", "a",  "i32.const", "0",  "\xEF\xBB\xBF", "\xC2\xA0", "(func", "(module"};
  // The fixed seed makes every run produce the same texts and edits.
  std::mt19937 random(19);
  auto piece = [&] { return pieces[random() % pieces.size()]; };
  for (int round = 0; round < 4; ++round) {
    std::string text;
    // Mostly balanced code, so that edits move the answer both ways.
    while (text.size() < 120 * 1024) {
      text += "(func (i32.add (i32.const 1) (i32.const 2)))\n";
      if (random() % 8 == 0) text += piece();
    }
    ParenthesesIndex index = index_parentheses(text);
    for (int step = 0; step < 150; ++step) {
      // `start` may equal the size, so an edit can append at the end. `end` lies at most 3 bytes
      // after `start`, and `with` holds 0 to 2 pieces. An edit can thus delete, insert, replace or
      // change nothing.
      const std::size_t start = random() % (text.size() + 1);
      const std::size_t end = std::min(text.size(), start + random() % 4);
      std::string with;
      for (std::size_t n = random() % 3; n > 0; --n) with += piece();
      const std::string edited = replaced(text, start, end, with);
      // The index is carried through all 150 steps without being rebuilt, so a small error in one
      // step shows up in the steps after it.
      index = follow_parentheses(index, edited, text_difference(text, edited));
      text = edited;
      expect_describes(index, text, "round " + std::to_string(round) + " step " + std::to_string(step));
      // Stops at the first failing step, so one wrong index does not flood the output with
      // failures in later steps.
      if (HasFailure()) return;
    }
  }
}

TEST(ParenthesesIndex, SmallTexts) {
  // Covers the empty text, lone "(" and ")", and parentheses hidden in block and line comments,
  // strings and annotations.
  for (std::string_view text : {"", "(", ")", "()", "(module)", "(; (", ";; )", "\"(\"", "(@a (\"b)\")"}) {
    expect_describes(index_parentheses(text), text, std::string(text));
    // Each small text is also reached by following an edit from "(x)". That covers edits that
    // replace nearly all of a text.
    expect_describes(follow_parentheses(index_parentheses("(x)"), text, text_difference("(x)", text)), text,
                     std::string("from (x) to ") + std::string(text));
  }
}

}  // namespace
}  // namespace quarnel
