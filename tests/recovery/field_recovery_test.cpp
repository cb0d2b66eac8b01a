// The analysis text of broken documents: where the layout ends an unclosed
// field and its forms, how much of a broken field the repair keeps, which
// ")" and words it drops, and what it leaves alone.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser/field_layout.h"
#include "parser/field_recovery.h"
#include "recovery/analysis.h"

namespace quarnel {
namespace {

// One case: a name for failure messages, the text as typed, and the text the analysis reads after
// the repair.
struct Shape {
  const char* name;
  std::string text;
  std::string analysed;  // the text the analysis reads
};

TEST(FieldRecovery, AnalysisTextOfBrokenShapes) {
  // Each repair keeps the byte count. For example, "(func $a\n(func $b)\n" becomes "(func )
  // \n(func $b)\n": the two bytes "$a" give way to ")" and a blank. In the UTF-16 case, the cut
  // string "é😀" with its quotes is 8 bytes and 5 UTF-16 units. It becomes ")", three no-break
  // spaces and ")": again 8 bytes and 5 units.
  const std::vector<Shape> shapes = {
      {"an unclosed folded instruction ends before the next line at its indentation",
       "(module\n"
       "  (func $a (result i32)\n"
       "    (drop (call $\n"
       "    (i32.const 0))\n"
       "  (func $b (result i32) (i32.const 1)))\n",
       "(module\n"
       "  (func $a (result i32)\n"
       "    (drop (call )\n"
       ")   (i32.const 0))\n"
       "  (func $b (result i32) (i32.const 1)))\n"},
      {"a form deeper than the next line ends too",
       "(module\n"
       "  (func $a (local $x i32)\n"
       "    (block $b\n"
       "      (br_if $b (local.get $\n"
       "    (nop))\n"
       "  (func $c))\n",
       "(module\n"
       "  (func $a (local $x i32)\n"
       "    (block $b\n"
       "      (br_if $b (local.get )\n"
       "))  (nop))\n"
       "  (func $c))\n"},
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
      {"without anything else to cut the name makes room",
       "(func $a\n"
       "(func $b)\n",
       "(func ) \n"
       "(func $b)\n"},
      {"a header keeps what is typed of it",
       "(module\n"
       "  (func $a (param i32) (result\n"
       "  (func $b))\n",
       "(module\n"
       "  (func $a (param i32) (result\n"
       "))(func $b))\n"},
      {"a field that cannot stand where it is typed starts a field",
       "(module\n"
       "  (global $g (mut (func $a (result i32) (i32.const 1))\n"
       "  (func $f (drop (call $a))))\n",
       "(module\n"
       "  (global $g )    (func $a (result i32) (i32.const 1))\n"
       "  (func $f (drop (call $a))))\n"},
      {"a new function before the module's )",
       "(module\n"
       "  (type $t (func))\n"
       "  (func $f (type $t)\n"
       "    (drop (i32.add (i32.const 1)\n"
       ")",
       "(module\n"
       "  (type $t (func))\n"
       "  (func $f (type $t)\n"
       "    (drop (i32.add )))          \n"
       ")"},
      {"a half-typed word at the end of an unclosed file",
       "(module\n"
       "  (func $a)\n"
       "  (func $b (call $\n",
       "(module\n"
       "  (func $a)\n"
       "  (func $b )      \n"},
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
       "  (type $t (func (param i32)\n"
       "))(func $f\n"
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
       "  (func $a (drop\n"
       "))(data \"((\" (;(( ;) \"\\\"(\") ;; ((\n"
       "  (@x \"(\" (a (b)) (; ( ;) )\n"
       "  (func $b))\n"},
      {"cut characters keep their UTF-16 width",
       "(func $a (block (nop) \"\xC3\xA9\xF0\x9F\x98\x80\"\n"
       "(func $b)\n",
       "(func $a (block (nop) )\xC2\xA0\xC2\xA0\xC2\xA0)\n"
       "(func $b)\n"},
      {"balanced text the parser cannot read loses the word it stumbles on",
       "(module\n"
       "  (func $f\n"
       "  (export \"f\") nop)\n"
       "  (func $b (call $)))\n",
       "(module\n"
       "  (func $f\n"
       "  (export \"f\") nop)\n"
       "  (func $b (call  )))\n"},
      {"or the expression that holds it",
       "(module\n"
       "  (func $a (drop (c)) (d) nop)\n"
       "  (func $b))\n",
       "(module\n"
       "  (func $a (drop    )     nop)\n"
       "  (func $b))\n"},
      {"balanced text the parser reads stays as it is, however it is indented",
       "(module\n"
       "  (func $f\n"
       "  (export \"f\") nop)\n"
       "  (func $b (call $f)))\n",
       "(module\n"
       "  (func $f\n"
       "  (export \"f\") nop)\n"
       "  (func $b (call $f)))\n"},
      {"in a script a command ends the module open before it, and an assertion's module and its fields are the "
       "assertion's",
       "(module\n"
       "  (func $a (result i32) (i32.const 0)\n"
       "(assert_return (invoke \"a\") (i32.const 0))\n"
       "(assert_invalid (module (func (result i32) (i64.const 0))) \"type mismatch\")\n",
       "(module\n"
       "  (func $a (result i32) ))           \n"
       "(assert_return (invoke \"a\") (i32.const 0))\n"
       "(assert_invalid (module (func (result i32) (i64.const 0))) \"type mismatch\")\n"},
      {"the words of a later module's head are its own, not strays",
       "(module\n"
       "  (func $f (result i32)\n"
       "    (i32.const 1)\n"
       "  (func $g))\n"
       "(module binary \"\\00asm\" \"\\01\\00\\00\\00\")\n"
       "(module quote \"(func)\")\n"
       "(module definition $D (func))\n"
       "(module instance $I $D)\n",
       "(module\n"
       "  (func $f (result i32)\n"
       "    (i32.const 1)\n"
       ") (func $g))\n"
       "(module binary \"\\00asm\" \"\\01\\00\\00\\00\")\n"
       "(module quote \"(func)\")\n"
       "(module definition $D (func))\n"
       "(module instance $I $D)\n"},
  };
  // Each shape is analysed from scratch, as a document opened whole. No old tree is reused.
  for (const Shape& shape : shapes) {
    const recovery_test::Analysis analysis = recovery_test::analyse(shape.text);
    EXPECT_EQ(analysis.analysed, shape.analysed) << shape.name;
    // The analysed text must be exactly as long as the typed one, so that a byte offset names the
    // same place in both.
    EXPECT_EQ(analysis.analysed.size(), shape.text.size()) << shape.name;
    // A recovery record must exist exactly when the text was changed. Only the shape whose
    // balanced text the parser reads expects its text unchanged, so only that shape must come
    // without a recovery.
    EXPECT_EQ(analysis.tree.recovery() == nullptr, shape.text == shape.analysed) << shape.name;
  }
}

// Patches are replacement bytes at start offsets. "abcd" at 20 covers 20..24, and the edit turns
// 21..23 into one byte. The patch splits: "a" stays at 20, and "d", formerly at 23, moves to 22.
// The new byte at 21 belongs to no patch. "))" at 10 lies before the edit and stays where it is. "
// " at 40 moves back one byte to 39, so four patches result.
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

// Where the layout ends the fields of unbalanced texts and their forms:
// each case lists, per field, its text up to its end, and the forms each
// close point ends (their keywords, outermost first).
TEST(FieldLayout, UnclosedFieldsAndWhereTheirFormsEnd) {
  // One expected field: its text from start to end, and, for each close point, the "(keyword"
  // texts of the forms that point ends.
  struct Expected {
    std::string field;
    std::vector<std::vector<std::string>> closes;
  };
  struct Case {
    const char* name;
    std::string text;
    std::vector<Expected> fields;
    // Most cases have no strays, so this defaults to empty.
    std::vector<std::string> strays = {};
  };
  // The second case shows the indentation rule. "(drop (call $f" opens on a line indented four
  // columns, and the next line "(nop))" is also at four. So one close point before that line ends
  // "(drop" and "(call". In the tab case, "  \t" reaches column 8, and "      (nop)" at column 6
  // ends the two forms opened at 8, while "(block" at 4 stays open.
  const std::vector<Case> cases = {
      {"a field that closes as written",
       "(module\n  (func $a (nop))\n  (func $b",
       {{"(func $a (nop))", {}}, {"(func $b", {{"(func"}}}}},
      {"forms on one line end before the next line at their indentation, the field at its own )",
       "(module\n  (func $a\n    (drop (call $f\n    (nop))\n  (func $b))",
       {{"(func $a\n    (drop (call $f\n    (nop))", {{"(drop", "(call"}}}, {"(func $b)", {}}}},
      {"a tab moves to the next multiple of 8 columns",
       "(module\n  (func $a\n    (block\n  \t(drop (call $f\n      (nop)))\n  (func $b))",
       {{"(func $a\n    (block\n  \t(drop (call $f\n      (nop)))", {{"(drop", "(call"}}}, {"(func $b)", {}}}},
      {"a line that starts with ) ends the forms indented deeper",
       "(module\n  (func $a\n    (drop (i32.add (i32.const 1)\n)",
       {{"(func $a\n    (drop (i32.add (i32.const 1)", {{"(func", "(drop", "(i32.add"}}}}},
      {"a field keyword that cannot stand inside the open form",
       "(module (global $g (mut (func $a)))",
       {{"(global $g (mut", {{"(global", "(mut"}}}, {"(func $a)", {}}},
       {")"}},
      {"a field keyword that may stand there, on a line of its own",
       "(module\n  (func $a\n  (export \"a\")\n    nop)\n  (func $b (drop\n  (func $c))",
       {{"(func $a\n  (export \"a\")\n    nop)", {}}, {"(func $b (drop", {{"(func", "(drop"}}}, {"(func $c)", {}}}},
      {"words outside every field are stray",
       "(module $m oops (func $a) 1)",
       {{"(func $a)", {}}},
       {"oops", "1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // These texts are shallow, so the layout must never report itself too deep.
    const FieldLayout layout = read_field_layout(c.text, false);
    ASSERT_FALSE(layout.too_deep);
    std::vector<Expected> found;
    // The fields of all modules are flattened in order and compared with one list per case.
    for (const LayoutModule& module : layout.modules) {
      for (const LayoutField& field : module.fields) {
        // Field spans are byte offsets into the text. An unclosed field such as "(func $b" at the
        // end of the text ends where the text ends.
        Expected e{c.text.substr(field.start, field.end - field.start), {}};
        for (const ClosePoint& point : field.closes) {
          std::vector<std::string> forms;
          // A form's span from its "(" to the end of its keyword gives texts such as "(drop" or
          // "(i32.add", outermost first.
          for (const OpenForm& form : point.forms) forms.push_back(c.text.substr(form.start, form.keyword_end - form.start));
          e.closes.push_back(forms);
        }
        found.push_back(std::move(e));
      }
    }
    ASSERT_EQ(found.size(), c.fields.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].field, c.fields[i].field) << i;
      EXPECT_EQ(found[i].closes, c.fields[i].closes) << i;
    }
    std::vector<std::string> strays;
    // Strays are byte spans of words that belong to no field, as with "oops" and "1" beside "(func
    // $a)".
    for (const ByteSpan& stray : layout.strays) strays.push_back(c.text.substr(stray.start, stray.end - stray.start));
    EXPECT_EQ(strays, c.strays);
  }
}

}  // namespace
}  // namespace quarnel
