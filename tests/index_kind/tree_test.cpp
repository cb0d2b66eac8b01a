// The index space of syntax nodes and of cursor positions over parsed modules.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/parsed.h"
#include "utils/index_kind.h"
#include "utils/node.h"

namespace quarnel {
namespace {

using K = IndexKind;
using test_support::ParsedTree;

TEST(ClassifyIndexNode, NodesOfAModule) {
  ParsedTree parsed(
      "(module (type $t (func)) (type $s (struct)) (tag $e) (tag $catch_all_tag) (memory $m 1)\n"
      "  (func $f (param $p i32) (local (ref null $s)) (local funcref)\n"
      "    call $f local.get $p i32.add drop\n"
      "    (call_indirect (type $t) (i32.const 0))\n"
      "    (block $b (try_table (catch $e $b) (catch_all $b) (catch_ref $e $b) (catch_all_ref $b)))\n"
      "    (block $c (try_table (catch $catch_all_tag $c)))\n"
      "    (drop (local.get 0))))");
  // A parse error would leave a recovered tree whose node kinds and texts differ from the ones the
  // cases look up, so the test stops here.
  ASSERT_FALSE(ts_node_has_error(parsed.root()));
  TSNode root = parsed.root();
  const std::string& text = parsed.text;
  struct Case {
    std::string kind;
    std::string text;
    int occurrence;  // which node of that kind and text, in pre-order
    IndexKind expected;
  };
  // Definition names give DefinitionContext, but parameter names and block labels give None.
  // Inside catch clauses, the expectation for each index depends on the clause keyword and the
  // index's position. Whole clauses, fields and call_indirect give None.
  const std::vector<Case> cases = {
      {"instr_plain", "call $f", 0, K::Function},
      {"instr_plain", "local.get $p", 0, K::Local},
      {"expr1_plain", "local.get 0", 0, K::Local},
      {"instr_plain", "i32.add", 0, K::None},
      {"expr1_call", "call_indirect (type $t) (i32.const 0)", 0, K::None},
      {"type_use", "(type $t)", 0, K::Type},
      {"ref_type_ref", "(ref null $s)", 0, K::Type},
      {"ref_type", "funcref", 0, K::Type},
      {"identifier", "$f", 0, K::DefinitionContext},
      {"identifier", "$t", 0, K::DefinitionContext},
      {"identifier", "$m", 0, K::DefinitionContext},
      {"identifier", "$p", 0, K::None},  // a parameter's name
      {"identifier", "$b", 0, K::None},  // a block's label
      {"index", "$e", 0, K::Tag},        // catch: tag, then label
      {"identifier", "$e", 1, K::Tag},
      {"index", "$b", 0, K::Label},
      {"index", "$b", 1, K::Label},      // catch_all
      {"index", "$e", 1, K::Tag},        // catch_ref
      {"identifier", "$b", 3, K::Label},
      {"index", "$b", 3, K::Label},      // catch_all_ref
      {"index", "$catch_all_tag", 0, K::Label},  // the clause text holds "catch_all"
      {"catch_clause", "(catch $e $b)", 0, K::None},
      {"module_field_memory", "(memory $m 1)", 0, K::None},
  };
  for (const Case& c : cases) {
    std::vector<TSNode> matches;
    // The lambda takes itself as an argument so that it can recurse. Each node is tested before
    // its children, so matches fills in pre-order, which is the order that occurrence counts in.
    auto collect = [&](auto&& self, TSNode node) -> void {
      if (node_kind(node) == c.kind && node_text(node, text) == c.text) matches.push_back(node);
      for_each_child(node, [&](TSNode child) { self(self, child); });
    };
    collect(collect, root);
    // The ASSERT keeps matches[c.occurrence] in range. If it fails, it ends the whole test, not
    // just this case.
    ASSERT_GT(matches.size(), static_cast<std::size_t>(c.occurrence)) << c.kind << " " << c.text;
    EXPECT_EQ(classify_index_node(matches[c.occurrence], text), c.expected)
        << c.kind << " " << c.text << " #" << c.occurrence;
  }

  // With the ancestors given the answer is the same for every node.
  auto each = [&](auto&& self, TSNode node) -> void {
    // node_ancestors gives the chain from root to node. Both classifiers are then checked to give
    // the same result whether the ancestors are passed in or left for them to work out, over every
    // node of the module.
    std::vector<TSNode> ancestors = node_ancestors(root, node);
    EXPECT_EQ(classify_index_node(node, text, ancestors), classify_index_node(node, text)) << node_text(node, text);
    EXPECT_EQ(catch_clause_index_kind(node, text, ancestors), catch_clause_index_kind(node, text));
    for_each_child(node, [&](TSNode child) { self(self, child); });
  };
  each(each, root);
}

TEST(CursorIndexKind, EveryIndexSpace) {
  struct Case {
    std::string name;
    std::string source;  // "@" marks the cursor and is removed
    IndexKind expected;
  };
  const std::vector<Case> cases = {
      {"call", "(module (func $f) (func call @$f))", K::Function},
      {"function after an element offset", "(module (func $f) (table 1 funcref) (elem $e (i32.const 0) @$f))",
       K::Function},
      {"element list of functions", "(module (func $f) (elem declare func @$f))", K::Function},
      {"global", "(module (global $g i32 (i32.const 0)) (func (result i32) global.get @$g))", K::Global},
      {"local", "(module (func (param $x i32) local.get @$x drop))", K::Local},
      {"branch", "(module (func block $b br @$b end))", K::Label},
      {"catch label", "(module (tag $e) (func (block $l (try_table (catch $e @$l)))))", K::Label},
      {"a block's own label", "(module (func block @$b end))", K::BlockContext},
      {"legacy catch inside a try, on a catch line", "(module (tag $e)\n(func\ntry $l\nnop\ncatch @$e\nend))",
       K::Tag},
      {"table instruction", "(module (table $t 1 funcref) (func (result i32) table.size @$t))", K::Table},
      {"table use", "(module (table $t 1 funcref) (func $f) (elem (table @$t) (i32.const 0) func $f))", K::Table},
      {"memory use", "(module (memory $m 1) (data (memory @$m) (i32.const 0) \"\"))", K::Memory},
      {"type use", "(module (type $t (func)) (func (type @$t)))", K::Type},
      {"type definition", "(module (type @$t (func)))", K::Type},
      {"tag definition", "(module (tag @$e))", K::Tag},
      {"catch tag", "(module (tag $e) (func (block $l (try_table (catch @$e $l)))))", K::Tag},
      {"function definition", "(module (func @$f))", K::DefinitionContext},
      {"data segment", "(module (memory 1) (data @$d \"\"))", K::Data},
      {"element segment instruction", "(module (elem $e func) (func elem.drop @$e))", K::Elem},
      {"element segment's own name", "(module (func $f) (table 1 funcref) (elem @$e (i32.const 0) $f))", K::Elem},
      {"export: the nodes decide nothing, the line does", "(module (func $f) (export \"f\" (func @$f)))",
       K::DefinitionContext},
      {"nothing anywhere", "(@module)", K::None},
      {"past the last line", "(module)\n@", K::None},
  };
  for (const Case& c : cases) {
    std::string source = c.source;
    std::size_t at = source.find('@');
    ASSERT_NE(at, std::string::npos) << c.name;
    source.erase(at, 1);
    // The marker is already erased, so [begin, begin + at) covers exactly the text before the
    // cursor. Its newline count is the cursor's zero-based line, and the cast to long makes the
    // iterator arithmetic type-check.
    std::uint32_t line = static_cast<std::uint32_t>(std::count(source.begin(), source.begin() + static_cast<long>(at), '\n'));
    ParsedTree parsed(source);
    // The offset of the marker within the whole source is passed as the last argument.
    EXPECT_EQ(cursor_index_kind(parsed.tree, parsed.text, line, at), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace quarnel
