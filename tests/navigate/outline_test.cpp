// Folding ranges and the document-symbol outline, in process.

#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "features/document_symbols.h"
#include "features/folding.h"
#include "navigate/document.h"

namespace quarnel {
namespace {

using navigate_test::Document;

std::string show(const std::vector<FoldingEntry>& folds) {
  std::string out;
  for (const FoldingEntry& f : folds) out += fmt::format("{}-{}{} ", f.start_line, f.end_line, f.is_comment ? "c" : "");
  return out;
}

TEST(Folding, RegionsCommentsAndFunctionsOfTheFirstModule) {
  Document doc(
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
  EXPECT_EQ(show(folding_ranges(doc.table(0), doc.root())), "2-4 3-4 6-7c 8-10 9-10 13-14 15-16 ");
}

TEST(Folding, DeepNestingIsWalkedWithoutRecursion) {
  std::string text = "(module (func\n";
  for (int i = 0; i < 20000; ++i) text += "(block\n";
  for (int i = 0; i < 20000; ++i) text += ")";
  text += "))";
  Document doc(text);
  // The function and every block but the innermost, which ends on its line.
  EXPECT_EQ(folding_ranges(doc.table(), doc.root()).size(), 20000u);
}

std::string show(const std::vector<SymbolNode>& nodes) {
  std::string out;
  for (const SymbolNode& n : nodes) {
    out += fmt::format("{} [{}] {} {}:{}-{}:{}", n.name, n.detail.value_or("-"), static_cast<int>(n.kind),
                       n.range.start_line, n.range.start_character, n.range.end_line, n.range.end_character);
    if (n.children) out += " {" + show(*n.children) + "}";
    out += "\n";
  }
  return out;
}

TEST(Outline, EveryItemKindWithItsDetail) {
  Document doc(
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
  EXPECT_EQ(show(module_outline(doc.table())),
            "$sig [(func (i32) -> (i64 f32))] 11 1:8-1:12\n"
            "(type 1) [(func (i32))] 11 2:0-2:0\n"
            "$pt [(struct 2 fields)] 11 3:8-3:11\n"
            "(type 3) [(array i8)] 11 4:0-4:0\n"
            "$add [($a i32, f64) -> (i32)] 12 5:8-5:12 {"
            "$a [i32] 13 5:20-5:22\n"
            "(param 1) [f64] 13 0:0-0:0\n"
            "$t [i32] 13 5:60-5:62\n"
            "(local 1) [i64] 13 0:0-0:0\n"
            "$done [block] 20 6:11-6:16\n"
            "$again [loop] 20 6:23-6:29\n"
            "}\n"
            "(func 1) [() -> (i32)] 12 8:0-9:0\n"
            "(func 2) [()] 12 10:0-10:0\n"
            "$g [mut i64] 14 11:10-11:12\n"
            "(global 1) [f32] 14 12:0-12:0\n"
            "$t [1 2 funcref] 18 13:9-13:11\n"
            "(table 1) [3 externref] 18 14:0-14:0\n"
            "$m [1] 19 15:10-15:12\n"
            "(memory 1) [2 4] 19 16:0-16:0\n"
            "$e [(i32 i64)] 24 17:7-17:9\n"
            "(tag 1) [()] 24 18:0-18:0\n"
            "$d [3 bytes] 15 19:8-19:10\n"
            "$el [1 functions] 18 20:8-20:11\n");
}

TEST(Outline, TwoModulesInOneFlatList) {
  Document doc("(module (func $a))\n(module (global $b i32 (i32.const 0)) (func $c))\n");
  std::vector<SymbolNode> outline = document_outline(doc.modules);
  ASSERT_EQ(outline.size(), 3u);
  EXPECT_EQ(outline[0].name, "$a");
  EXPECT_EQ(outline[1].name, "$c");  // functions before globals within a module
  EXPECT_EQ(outline[2].name, "$b");
}

}  // namespace
}  // namespace quarnel
