// Folding ranges and the document-symbol outline, in process.

#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "features/document_symbols.h"
#include "features/folding.h"
#include "support/parsed.h"

namespace quarnel {
namespace {

using test_support::ParsedDocument;

std::string show(const std::vector<FoldingEntry>& folds) {
  std::string out;
  for (const FoldingEntry& f : folds) out += fmt::format("{}-{}{} ", f.start_line, f.end_line, f.is_comment ? "c" : "");
  return out;
}

TEST(Folding, RegionsCommentsAndFunctionsOfTheFirstModule) {
  ParsedDocument doc(
      "(module\n"                       // 0
      "  (func $one_line)\n"            // 1
      "  (func $two\n"                  // 2
      "    (block\n"                    // 3
      "      nop))\n"                   // 4
      "  ;; a line comment\n"           // 5
      "  (; a block\n"                  // 6
      "     comment ;)\n"               // 7
      "  (rec\n"                        // 8
      "    (type (struct\n"             // 9
      "      (field i32)))))\n"         // 10
      "(module\n"                       // 11
      "  (func\n"                       // 12
      "    (loop\n"                     // 13
      "      nop))\n"                   // 14
      "  (global i32\n"                 // 15
      "    (i32.const 0)))\n");         // 16
  // Function $two folds from the table and its block from the tree; the
  // second module's function does not fold, its loop and global do; the
  // block comment folds as a comment and the line comment not at all; the
  // type's struct and the recursion group fold (one fold for one line pair).
  EXPECT_EQ(show(folding_ranges(doc.whole())), "2-4 3-4 6-7c 8-10 9-10 13-14 15-16 ");
}

TEST(Folding, FunctionsOfEveryModuleOfAScript) {
  ParsedDocument doc(
      "(module\n"                       // 0
      "  (func $a\n"                    // 1
      "    nop))\n"                     // 2
      "(assert_return (invoke \"a\"))\n"  // 3
      "(module\n"                       // 4
      "  (func $b\n"                    // 5
      "    nop))\n");                   // 6
  EXPECT_EQ(show(folding_ranges(doc.whole())), "1-2 5-6 ");
}

TEST(Folding, DeepNestingIsWalkedWithoutRecursion) {
  std::string text = "(module (func\n";
  for (int i = 0; i < 20000; ++i) text += "(block\n";
  for (int i = 0; i < 20000; ++i) text += ")";
  text += "))";
  ParsedDocument doc(text);
  // The function and every block but the innermost, which ends on its line.
  EXPECT_EQ(folding_ranges(doc.whole()).size(), 20000u);
}

std::string show(const Range& r) {
  return fmt::format("{}:{}-{}:{}", r.start_line, r.start_character, r.end_line, r.end_character);
}

// One line per entry: name, detail, kind, range, then the selection range
// ("=" when it is the range itself), then the children.
std::string show(const std::vector<SymbolNode>& nodes) {
  std::string out;
  for (const SymbolNode& n : nodes) {
    out += fmt::format("{} [{}] {} {} {}", n.name, n.detail.value_or("-"), static_cast<int>(n.kind), show(n.range),
                       n.selection_range == n.range ? "=" : show(n.selection_range));
    if (n.children) out += " {" + show(*n.children) + "}";
    out += "\n";
  }
  return out;
}

TEST(Outline, EveryItemKindWithItsDetail) {
  ParsedDocument doc(
      "(module\n"
      "  (type $sig (func (param i32) (result i64 f32)))\n"
      "  (type (func (param i32)))\n"
      "  (type $pt (struct (field i32) (field i64)))\n"
      "  (type (array (mut i8)))\n"
      "  (func $add (param $a i32) (param f64) (result i32) (local $t i32) (local i64)\n"
      "    (block $done (loop $again))\n"
      "    i32.const 0)\n"
      "  (func (result i32)\n"
      "    i32.const 1)\n"
      "  (func)\n"
      "  (global $g (mut i64) (i64.const 0))\n"
      "  (global f32 (f32.const 0))\n"
      "  (table $t 1 2 funcref)\n"
      "  (table 3 externref)\n"
      "  (memory $m 1)\n"
      "  (memory 2 4)\n"
      "  (tag $e (param i32 i64))\n"
      "  (tag)\n"
      "  (data $d \"abc\")\n"
      "  (elem $el func $add 1))\n");
  // Each range covers the whole definition, each selection range the name
  // ("=": the whole definition again when there is none); an unnamed
  // parameter or local is its value type.
  EXPECT_EQ(show(module_outline(doc.table())),
            "$sig [(func (i32) -> (i64 f32))] 11 1:2-1:49 1:8-1:12\n"
            "(type 1) [(func (i32))] 11 2:2-2:27 =\n"
            "$pt [(struct 2 fields)] 11 3:2-3:45 3:8-3:11\n"
            "(type 3) [(array i8)] 11 4:2-4:25 =\n"
            "$add [($a i32, f64) -> (i32)] 12 5:2-7:16 5:8-5:12 {"
            "$a [i32] 13 5:13-5:27 5:20-5:22\n"
            "(param 1) [f64] 13 5:35-5:38 =\n"
            "$t [i32] 13 5:53-5:67 5:60-5:62\n"
            "(local 1) [i64] 13 5:75-5:78 =\n"
            "$done [block] 20 6:5-6:30 6:11-6:16\n"
            "$again [loop] 20 6:18-6:29 6:23-6:29\n"
            "}\n"
            "(func 1) [() -> (i32)] 12 8:2-9:16 =\n"
            "(func 2) [()] 12 10:2-10:8 =\n"
            "$g [mut i64] 14 11:2-11:37 11:10-11:12\n"
            "(global 1) [f32] 14 12:2-12:28 =\n"
            "$t [1 2 funcref] 18 13:2-13:24 13:9-13:11\n"
            "(table 1) [3 externref] 18 14:2-14:21 =\n"
            "$m [1] 19 15:2-15:15 15:10-15:12\n"
            "(memory 1) [2 4] 19 16:2-16:14 =\n"
            "$e [(i32 i64)] 24 17:2-17:26 17:7-17:9\n"
            "(tag 1) [()] 24 18:2-18:7 =\n"
            "$d [3 bytes] 15 19:2-19:17 19:8-19:10\n"
            "$el [1 functions] 18 20:2-20:24 20:8-20:11\n");
}

TEST(Outline, AScriptListsItsModulesWithTheirItems) {
  ParsedDocument doc(
      "(module $a\n"
      "  (func $f (param i32)))\n"
      "(assert_return (invoke \"f\" (i32.const 1)))\n"
      "(module definition (global i32 (i32.const 0)))\n"
      "(module binary \"\")\n"
      "(module $q quote \"(func)\")\n"
      "(module instance $i $a)\n"
      "(assert_invalid (module (func $bad)) \"type mismatch\")\n"
      "(register \"a\" $a)\n");
  // One entry per module of the script, by name or by its place among
  // them, its items below it; the module of an assertion is not listed.
  EXPECT_EQ(show(document_symbols(doc.whole())),
            "$a [] 2 0:0-1:24 0:8-0:10 {$f [(i32)] 12 1:2-1:23 1:8-1:10 {"
            "(param 0) [i32] 13 1:18-1:21 =\n"
            "}\n"
            "}\n"
            "(module 1) [definition] 2 3:0-3:46 = {(global 0) [i32] 14 3:19-3:45 =\n"
            "}\n"
            "(module 2) [binary] 2 4:0-4:18 =\n"
            "$q [quote] 2 5:0-5:26 5:8-5:10\n"
            "$i [instance] 2 6:0-6:23 6:17-6:19\n");
}

bool before_or_at(std::uint32_t line_a, std::uint32_t char_a, std::uint32_t line_b, std::uint32_t char_b) {
  return line_a < line_b || (line_a == line_b && char_a <= char_b);
}

bool contains(const Range& outer, const Range& inner) {
  return before_or_at(outer.start_line, outer.start_character, inner.start_line, inner.start_character) &&
         before_or_at(inner.end_line, inner.end_character, outer.end_line, outer.end_character);
}

// Every selection lies in its entry's range, every child in its parent's.
void expect_nested(const std::vector<SymbolNode>& nodes, const SymbolNode* parent) {
  for (const SymbolNode& n : nodes) {
    SCOPED_TRACE(n.name);
    EXPECT_TRUE(contains(n.range, n.selection_range)) << show(n.range) << " " << show(n.selection_range);
    if (parent) {
      EXPECT_TRUE(contains(parent->range, n.range)) << show(parent->range) << " " << show(n.range);
    }
    if (n.children) expect_nested(*n.children, &n);
  }
}

TEST(Outline, SelectionsAndChildrenLieInsideTheirRanges) {
  ParsedDocument doc(
      "(module\n"
      "  (type $t (func (param i32 i64)))\n"
      "  (rec (type $a (func)) (type (struct))\n"
      "       (type $c (array i8)))\n"
      "  (import \"m\" \"f\" (func $imp (param i32) (param $n f32)))\n"
      "  (import \"m\" \"g\" (global $ig i32))\n"
      "  (import \"m\" \"t\" (table 1 funcref))\n"
      "  (memory $mem (import \"m\" \"mem\") 1)\n"
      "  (func $by_type (type $t)\n"
      "    (local i32 f64) (local $l i64)\n"
      "    (block $b (loop (if $i (then)))))\n"
      "  (func (param i32 i32) (result i32)\n"
      "    local.get 0)\n"
      "  (global (mut i32) (i32.const 0))\n"
      "  (tag (param i32))\n"
      "  (data (i32.const 0) \"x\")\n"
      "  (elem (i32.const 0) func $by_type))\n");
  std::vector<SymbolNode> outline = module_outline(doc.table());
  ASSERT_EQ(outline.size(), 14u) << show(outline);
  expect_nested(outline, nullptr);
}

TEST(Outline, TwoModulesInOneFlatList) {
  ParsedDocument doc("(module (func $a))\n(module (global $b i32 (i32.const 0)) (func $c))\n");
  std::vector<SymbolNode> outline = document_symbols(doc.whole());
  ASSERT_EQ(outline.size(), 3u);
  EXPECT_EQ(outline[0].name, "$a");
  EXPECT_EQ(outline[1].name, "$c");  // functions before globals within a module
  EXPECT_EQ(outline[2].name, "$b");
}

}  // namespace
}  // namespace quarnel
