// The analysis text of broken documents: where the recovery ends an unclosed
// field, how much of it it keeps, which ")" it drops, and what it leaves
// alone.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser/field_recovery.h"

namespace quarnel {
namespace {

struct Shape {
  const char* name;
  std::string text;
  std::string analysed;  // the text the analysis reads
  std::vector<FieldCut> cuts = {};
};

TEST(FieldRecovery, AnalysisTextOfBrokenShapes) {
  const std::vector<Shape> shapes = {
      {"an unclosed folded instruction is cut away",
       "(module\n"
       "  (func $a (result i32)\n"
       "    (drop (call $\n"
       "    (i32.const 0))\n"
       "  (func $b (result i32) (i32.const 1)))\n",
       "(module\n"
       "  (func $a (result i32)\n"
       "    )            \n"
       "                  \n"
       "  (func $b (result i32) (i32.const 1)))\n"},
      {"a field missing its own ) is closed in the indentation of the next field",
       "(module\n"
       "  (func $a (result i32) (i32.const 0)\n"
       "  (func $b))\n",
       "(module\n"
       "  (func $a (result i32) (i32.const 0)\n"
       ") (func $b))\n"},
      {"the ) goes before the comments above the next field",
       "(module\n"
       "  (global $g (mut i32)\n"
       "  ;; The answer.\n"
       "  (func $b))\n",
       "(module\n"
       "  (global $g (mut i32)\n"
       ") ;; The answer.\n"
       "  (func $b))\n"},
      {"without blanks before the next field the last child is cut away",
       "(func $a (result i32) (i32.const 0)\n"
       "(func $b)\n",
       "(func $a (result i32) )            \n"
       "(func $b)\n"},
      {"a field with nothing to keep is blanked",
       "(func $a\n"
       "(func $b)\n",
       "        \n"
       "(func $b)\n"},
      {"a cut to the header keeps the keyword and the name",
       "(module\n"
       "  (func $a (param i32) (drop\n"
       "  (func $b))\n",
       "(module\n"
       "  (func $a)                 \n"
       "  (func $b))\n",
       {FieldCut::Header}},
      {"a whole cut blanks the field",
       "(module\n"
       "  (func $a (param i32) (drop\n"
       "  (func $b))\n",
       "(module\n"
       "                            \n"
       "  (func $b))\n",
       {FieldCut::Whole}},
      {"a stray ) that closes the module early becomes a blank",
       "(module\n"
       "  (func $a (nop)))\n"
       "  (func $b))\n",
       "(module\n"
       "  (func $a (nop)) \n"
       "  (func $b))\n"},
      {"stray ) at the top are blanks",
       "(func $a (nop))) )\n"
       "(func $b)\n",
       "(func $a (nop))   \n"
       "(func $b)\n"},
      {"modules do not nest",
       "(module $m\n"
       "  (func $a (call $\n"
       "(module $n (func $b))\n",
       "(module $m\n"
       "  (func $a ))     \n"
       "(module $n (func $b))\n"},
      {"a field that closes further down is not cut at an oddly indented line",
       "(module\n"
       "  (type $t (func (param i32)\n"
       "  (func $f\n"
       "  (export \"f\")\n"
       "    nop)\n"
       "  (func $b))\n",
       "(module\n"
       "  (type $t )                \n"
       "  (func $f\n"
       "  (export \"f\")\n"
       "    nop)\n"
       "  (func $b))\n"},
      {"parentheses in strings, comments and annotations do not count",
       "(module\n"
       "  (func $a (drop\n"
       "  (data \"((\" (;(( ;) \"\\\"(\") ;; ((\n"
       "  (@x \"(\" (a (b)) (; ( ;) )\n"
       "  (func $b))\n",
       "(module\n"
       "  (func $a )    \n"
       "  (data \"((\" (;(( ;) \"\\\"(\") ;; ((\n"
       "  (@x \"(\" (a (b)) (; ( ;) )\n"
       "  (func $b))\n"},
      {"cut characters keep their UTF-16 width",
       "(func $a (block (nop) \"\xC3\xA9\xF0\x9F\x98\x80\"\n"
       "(func $b)\n",
       "(func $a )             \xC2\xA0\xC2\xA0\xC2\xA0 \n"
       "(func $b)\n"},
      {"balanced text stays as it is, however it is indented",
       "(module\n"
       "  (func $f\n"
       "  (export \"f\") nop)\n"
       "  (func $b (call $)))\n",
       "(module\n"
       "  (func $f\n"
       "  (export \"f\") nop)\n"
       "  (func $b (call $)))\n"},
      {"an unclosed last field needs nothing",
       "(module\n"
       "  (func $a)\n"
       "  (func $b (call $\n",
       "(module\n"
       "  (func $a)\n"
       "  (func $b (call $\n"},
  };
  for (const Shape& shape : shapes) {
    FieldRecovery recovery = recover_fields(shape.text, shape.cuts);
    std::string analysed = apply_patches(shape.text, recovery.patches);
    EXPECT_EQ(analysed, shape.analysed) << shape.name;
    EXPECT_EQ(analysed.size(), shape.text.size()) << shape.name;
    EXPECT_EQ(recovery.patches.empty(), shape.text == shape.analysed) << shape.name;
  }
}

TEST(FieldRecovery, ReportsTheInnermostOpenExpressionAndStrayClosers) {
  const std::string text =
      "(module\n"
      "  (func $a (result i32)\n"
      "    (drop (call $\n"
      "    (i32.const 0))\n"
      "  (func $b (nop)))\n"
      "  (func $c))\n";
  FieldRecovery recovery = recover_fields(text);
  ASSERT_EQ(recovery.unclosed.size(), 1u);
  const UnclosedField& field = recovery.unclosed.front();
  EXPECT_EQ(text.substr(field.start, 8), "(func $a");
  EXPECT_EQ(text.substr(field.next_field, 8), "(func $b");
  EXPECT_EQ(text.substr(field.open_start, field.open_end - field.open_start), "(drop");
  ASSERT_EQ(recovery.stray_closers.size(), 1u);
  EXPECT_EQ(recovery.stray_closers.front().start, text.find("(nop)))") + 6);
  EXPECT_EQ(recovery.stray_closers.front().end, recovery.stray_closers.front().start + 1);
}

TEST(FieldRecovery, EditsMovePatchesAndDropTheBytesTheyReplaced) {
  FieldRecovery recovery;
  recovery.patches = {{10, "))"}, {20, "abcd"}, {40, " "}};
  TSInputEdit edit{};
  // The two bytes at 21..23 become one.
  edit.start_byte = 21;
  edit.old_end_byte = 23;
  edit.new_end_byte = 22;
  edit_field_recovery(recovery, edit);
  ASSERT_EQ(recovery.patches.size(), 4u);
  EXPECT_EQ(recovery.patches[0].start, 10u);
  EXPECT_EQ(recovery.patches[1].start, 20u);
  EXPECT_EQ(recovery.patches[1].bytes, "a");
  EXPECT_EQ(recovery.patches[2].start, 22u);
  EXPECT_EQ(recovery.patches[2].bytes, "d");
  EXPECT_EQ(recovery.patches[3].start, 39u);
}

}  // namespace
}  // namespace quarnel
