/*
 * Tests the tree node helpers over documents parsed by ParsedTree: node text and ranges, child
 * lookup by kind, child iteration with and without a ChildrenScope memo, offset lookups, comment
 * detection and block kinds. all_children and same_nodes let memoised iteration be compared with
 * plain iteration node by node. The last test nests 100000 blocks to show the offset and comment
 * lookups work without deep recursion.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/parsed.h"
#include "utils/node.h"

namespace quarnel {
namespace {

using test_support::first_of_kind;
using test_support::ParsedTree;

TEST(NodeHelpers, TextRangeAndChildren) {
  ParsedTree doc("(module\n  (func $f (param i32)))");
  auto func = first_of_kind(doc.root(), "module_field_func");
  ASSERT_TRUE(func);
  EXPECT_EQ(node_text(*func, doc.text), "(func $f (param i32))");
  EXPECT_EQ(node_range(*func), (Range{1, 2, 1, 23}));
  auto identifier = find_child_by_kind(*func, "identifier");
  ASSERT_TRUE(identifier);
  EXPECT_EQ(node_text(*identifier, doc.text), "$f");
  EXPECT_TRUE(find_child_by_kind(*func, "func"));  // anonymous children count
  EXPECT_FALSE(find_child_by_kind(*func, "func_locals"));
  // A prefix of a kind does not match; the whole kind must be equal.
  EXPECT_FALSE(find_child_by_kind(*func, "identifie"));
}

// The children of every node below `node`, as for_each_child gives them.
std::vector<TSNode> all_children(TSNode node) {
  // An explicit stack instead of recursion. The order follows for_each_child within each parent
  // and last-in first-out across parents, the same on every run, so two runs can be compared in
  // order.
  std::vector<TSNode> out;
  std::vector<TSNode> pending{node};
  while (!pending.empty()) {
    TSNode current = pending.back();
    pending.pop_back();
    for_each_child(current, [&](TSNode child) {
      out.push_back(child);
      pending.push_back(child);
    });
  }
  return out;
}

// Nodes match when ts_node_eq holds and symbol and start byte agree, pair by pair in order.
bool same_nodes(const std::vector<TSNode>& a, const std::vector<TSNode>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!ts_node_eq(a[i], b[i]) || ts_node_symbol(a[i]) != ts_node_symbol(b[i]) ||
        ts_node_start_byte(a[i]) != ts_node_start_byte(b[i]))
      return false;
  return true;
}

TEST(ChildrenScope, GivesTheChildrenACursorGives) {
  const char* texts[] = {
      "(module (func $f (param i32) (result i32) (local.get 0) (i32.add (i32.const 1)) ;; c\n return))",
      "(module (func (block $b (br_if $b (i32.eqz (i32.const 0))) end) (if (then) (else)) (x y",  // errors
      "(module (type (struct (field i8))) (func (param i8)))",
  };
  for (const char* text : texts) {
    ParsedTree doc(text);
    const std::vector<TSNode> plain = all_children(doc.root());
    {
      // While the scope lives, children_in_scope holds the memo.
      const ChildrenScope scope(doc.root());
      ASSERT_NE(children_in_scope, nullptr);
      // Read twice: from the cursor into the memo, then from the memo.
      EXPECT_TRUE(same_nodes(all_children(doc.root()), plain)) << text;
      EXPECT_TRUE(same_nodes(all_children(doc.root()), plain)) << text;
      {
        const ChildrenScope inner(doc.root());  // the outer memo holds
        EXPECT_TRUE(same_nodes(all_children(doc.root()), plain)) << text;
      }
      ASSERT_NE(children_in_scope, nullptr);
      // A stop asked for ends the memo's list too.
      std::size_t seen = 0;
      // Returning false stops the walk: ++seen < 1 is false on the first child, so seen stays 1.
      for_each_child(doc.root(), [&](TSNode) { return ++seen < 1; });
      EXPECT_EQ(seen, 1u);
    }
    // Leaving the outer scope clears the memo.
    EXPECT_EQ(children_in_scope, nullptr);
  }
}

TEST(ChildrenScope, KeepsNoneBelowALargeRoot) {
  std::string text = "(module (func";
  // Each "(nop)" adds several nodes, so the tree grows past the memo's limit and the scope keeps
  // none, as the null below shows.
  for (std::uint32_t i = 0; i < CHILDREN_MEMO_NODES / 4; ++i) text += " (nop)";
  text += "))";
  ParsedTree doc(text);
  const ChildrenScope scope(doc.root());
  EXPECT_EQ(children_in_scope, nullptr);
  // descendant_count counts the root itself, which all_children leaves out; hence the +1.
  EXPECT_EQ(all_children(doc.root()).size() + 1, ts_node_descendant_count(doc.root()));
}

TEST(DeepestNodeAtOffset, Boundaries) {
  {
    ParsedTree doc("(func $a)  (func $b)");
    // Offsets 9 and 10 are the spaces between the fields, which belong to no field.
    EXPECT_EQ(node_kind(*deepest_node_at_offset(doc.root(), 10)), "ROOT");  // white space between fields
    EXPECT_FALSE(deepest_node_at_offset(doc.root(), 21));  // beyond the root's end
    auto at_end = deepest_node_at_offset(doc.root(), 20);   // after the last character
    ASSERT_TRUE(at_end);
    // Offset 20 equals the text's length and still finds the ")" at byte 19.
    EXPECT_EQ(node_kind(*at_end), ")");
    EXPECT_EQ(ts_node_start_byte(*at_end), 19u);
  }
  {
    ParsedTree doc("(module (func $a)  (func $b))");
    // Offset 18 is a space inside the module, so the module node is the deepest.
    EXPECT_EQ(node_kind(*deepest_node_at_offset(doc.root(), 18)), "module");
  }
  {
    ParsedTree doc("(func $a)(func $b)");
    auto node = deepest_node_at_offset(doc.root(), 9);  // the later node wins at a boundary
    ASSERT_TRUE(node);
    EXPECT_EQ(node_kind(*node), "(");
    EXPECT_EQ(ts_node_start_byte(*node), 9u);
  }
}

// for_each_child_at skips to the offset inside the runtime; it must give
// exactly the children whose span holds the offset, at every offset of every
// node, also where hidden rules, zero-width missing tokens, errors, comments
// and adjacent children meet.
TEST(ForEachChildAt, TheChildrenThatHoldTheOffset) {
  // The texts include unclosed forms, a missing closer and an empty document. Offsets run to one
  // past the end.
  for (const char* text : {"(module (func $a (result i32) (i32.add (i32.const 1) (i32.const 2))) (; c ;) (func))",
                           "(func $a)(func $b)  ;; end\n(global i32 (i32.const 0)",
                           "(module (func (block $b (br 0)) (call)) (assert_return (invoke \"f\") (i32.const 1)))",
                           ""}) {
    ParsedTree doc(text);
    std::vector<TSNode> nodes{doc.root()};
    // Indexing, not iterators, because push_back grows nodes during the loop; every node of the
    // tree ends up listed.
    for (std::size_t i = 0; i < nodes.size(); ++i) for_each_child(nodes[i], [&](TSNode c) { nodes.push_back(c); });
    for (TSNode node : nodes) {
      for (std::uint64_t offset = 0; offset <= doc.text.size() + 1; ++offset) {
        std::vector<TSNode> expected, got;
        for_each_child(node, [&](TSNode c) {
          // Both ends are inclusive, so a child ending at the offset and one starting there are
          // both expected.
          if (ts_node_start_byte(c) <= offset && offset <= ts_node_end_byte(c)) expected.push_back(c);
        });
        for_each_child_at(node, offset, [&](TSNode c) { got.push_back(c); });
        ASSERT_EQ(got.size(), expected.size()) << text << " at " << offset << " in " << node_kind(node);
        for (std::size_t k = 0; k < got.size(); ++k) EXPECT_TRUE(ts_node_eq(got[k], expected[k]));
      }
    }
  }
}

TEST(NodeAtOffset, DeepestNodeOfTheTree) {
  // The first line holds a four-byte character, the second one a two-byte
  // character before the name: the "$" is byte 15 of line 1, offset 23.
  ParsedTree doc(";; \xF0\x9F\x98\x80\n(; \xC3\xA9 ;) (func $ab)");
  auto node = node_at_offset(doc.tree, 23);
  ASSERT_TRUE(node);
  EXPECT_EQ(node_kind(*node), "identifier");
  EXPECT_EQ(node_text(*node, doc.text), "$ab");
  // Offset 3 is the first byte of the four-byte character inside the line comment.
  EXPECT_EQ(node_kind(*node_at_offset(doc.tree, 3)), "comment_line");
  // A null tree gives no node.
  EXPECT_FALSE(node_at_offset(nullptr, 0));
}

TEST(IsInComment, EndIsExclusive) {
  ParsedTree doc("(module ;; note\n (; block ;) (func))");
  std::size_t line = doc.text.find(";;");
  std::size_t line_end = doc.text.find('\n');
  std::size_t block = doc.text.find("(;");
  EXPECT_TRUE(is_in_comment(doc.root(), line));
  EXPECT_TRUE(is_in_comment(doc.root(), line + 5));
  // line_end + 1 is the space that starts the next line, outside the line comment.
  EXPECT_FALSE(is_in_comment(doc.root(), line_end + 1));
  EXPECT_TRUE(is_in_comment(doc.root(), block));
  // Two past ";)" is just after the block comment's end, which is not counted.
  EXPECT_FALSE(is_in_comment(doc.root(), doc.text.find(";)") + 2));
  EXPECT_FALSE(is_in_comment(doc.root(), doc.text.find("func")));
  EXPECT_FALSE(is_in_comment(doc.root(), 0));
}

TEST(IsBlockKind, PlainAndFoldedBlocksOnly) {
  for (const char* kind : {"block_block", "block_loop", "block_if", "expr1_block", "expr1_loop", "expr1_if"})
    EXPECT_TRUE(is_block_kind(kind)) << kind;
  // try forms, the instr_ kind and the bare "block" are not block kinds.
  for (const char* kind : {"block_try_table", "block_try", "expr1_try", "instr_block", "block", ""})
    EXPECT_FALSE(is_block_kind(kind)) << kind;
}

TEST(NodeHelpers, DeepNestingDoesNotOverflow) {
  // Folded blocks nested far deeper than any recursion on the stack allows.
  std::string text = "(func";
  constexpr int DEPTH = 100000;
  for (int i = 0; i < DEPTH; ++i) text += " (block";
  text += " nop";
  for (int i = 0; i < DEPTH; ++i) text += ")";
  text += ")";
  ParsedTree doc(text);
  std::size_t nop = text.find("nop");
  // Offset nop + 1 lies inside "nop", under 100000 folded blocks.
  auto node = deepest_node_at_offset(doc.root(), nop + 1);
  ASSERT_TRUE(node);
  EXPECT_EQ(node_text(*node, doc.text), "nop");
  EXPECT_FALSE(is_in_comment(doc.root(), nop));
}

}  // namespace
}  // namespace quarnel
