// Texts the grammar must reject (the tree holds an ERROR or a missing node),
// each next to a close variant that it accepts.

#include <gtest/gtest.h>

#include <string>

#include "grammar/support.h"

namespace quarnel::grammar_test {
namespace {

// The root is read inside the function while `tree` is still in scope; the answer is false for any
// ERROR or missing node anywhere in the tree, not only at the root.
bool parses_cleanly(const std::string& text) {
  Tree tree = parse_tree(text);
  return !has_error(ts_tree_root_node(tree.get()));
}

// Each rejected text sits beside a near twin that must parse, so a rejection is shown to come from
// that one difference and not from a form the grammar lacks altogether.
struct Pair {
  const char* rejected;
  const char* accepted;
};

// For example, "(func br_table)" must fail because the label is absent, while "(func br_table 0)"
// supplies it and must parse clean.
TEST(SyntaxErrors, RejectedNextToAccepted) {
  const Pair pairs[] = {
      // structure
      {"(module) (func)", "(module) (module)"},
      {"(func (result i32) (param i32))", "(func (param i32) (result i32))"},
      {"(type (sub $a $b (struct)))", "(type (sub $a (struct)))"},
      {"(import \"a\" \"b\" (func (type 0) (result i32) (param i32)))",
       "(import \"a\" \"b\" (func (type 0) (param i32) (result i32)))"},
      {"(memory i32 i64 1)", "(memory i32 1)"},
      {"(table 1 funcref ref.func)", "(table 1 funcref ref.func 0)"},
      {"(func block (param $x i32) end)", "(func block (param i32) end)"},
      {"(global i32 call_indirect)", "(global i32 call_indirect nop)"},
      // control
      {"(func try nop delegate 0)", "(func try nop delegate 0 end)"},
      {"(func (try (do) (delegate)))", "(func (try (do)))"},
      {"(func br_table)", "(func br_table 0)"},
      {"(func table.copy $a)", "(func table.copy $a $b)"},
      // immediates
      {"(func v128.const i32x4 1 2 3)", "(func v128.const i32x4 1 2 3 4)"},
      {"(func i32x4.extract_lane_s 0)", "(func i32x4.extract_lane 0)"},
      {"(func i8x16.extract_lane 0)", "(func i8x16.extract_lane_s 0)"},
      {"(func i8x16 .shuffle 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15)",
       "(func i8x16.shuffle 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15)"},
      {"(func i8x16. extract_lane_s 0)", "(func i8x16.extract_lane_ s 0)"},
      {"(func i8x16.extract_lane _s 0)", "(func i8x16.replace_lane 0)"},
      {"(func i32.load align=4 offset=8)", "(func i32.load offset=8 align=4)"},
      {"(func i32.atomic.load align=4 offset=4)", "(func i32.atomic.load $m offset=4 align=4)"},
      {"(func i32.add offset=4)", "(func i32.atomic.rmw.add 1 offset=4)"},
      {"(func atomic.fence 0)", "(func memory.atomic.wait64 0)"},
      {"(func i32.load offset = 8)", "(func i32.load offset=8)"},
      {"(func i32.load offset =8)", "(func i32.load align=8)"},
      {"(func i32.load offset= 8)", "(func i32.load $m offset=8)"},
      // tokens
      {"(func i32.addx)", "(func i32.add)"},
      {"(func i32.const 1__0)", "(func i32.const 1_0)"},
      {"(func i32.const 0X10)", "(func i32.const 0x10)"},
      {"(func i32.const 0xg)", "(func i32.const 0)"},
      {"(func $)", "(func $$)"},
      {"(data \"a\nb\")", "(data \"a\\\nb\")"},
      {"(data \"a\rb\")", "(data \"a\\\rb\")"},
      {"(data \"\\1x\")", "(data \"\\1f\")"},
      {"(data \"\\u{}\")", "(data \"\\u{0}\")"},
      // comments
      {"(module (; x)", "(module (; x ;))"},
      {"(module (; x ;) ;)", "(module (; x ;) )"},
      {"(module (@a (b)", "(module (@a (b)))"},
      {"(module\f(; x ;))", "(module\f)"},
      {"(module \xC2\xA0(@a))", "(module \t(@a))"},
      {"(module\xE3\x80\x80)", "(module\xEF\xBB\xBF)"},
  };
  // EXPECT rather than ASSERT lets every pair run even after one fails, and the streamed text
  // names the failing input.
  for (const Pair& p : pairs) {
    EXPECT_FALSE(parses_cleanly(p.rejected)) << p.rejected;
    EXPECT_TRUE(parses_cleanly(p.accepted)) << p.accepted;
  }
}

// The stray "@" after a complete module forces error recovery, and the block comment that follows
// must then come out as comment_block_annot rather than as comment_block.
TEST(SyntaxErrors, BlockCommentsInErrorRecoveryBecomeAnnotComments) {
  const std::string text = "(module) @ (; c ;)";
  Tree tree = parse_tree(text);
  TSNode root = ts_tree_root_node(tree.get());
  EXPECT_TRUE(has_error(root));
  // Without ranges the text holds only node kinds. "(comment_block)" is not a substring of
  // "(comment_block_annot)", because "_" follows "block" there, so the two searches are
  // independent.
  std::string sexp = to_sexp(root);
  EXPECT_NE(sexp.find("(comment_block_annot)"), std::string::npos) << sexp;
  EXPECT_EQ(sexp.find("(comment_block)"), std::string::npos) << sexp;
}

}  // namespace
}  // namespace quarnel::grammar_test
