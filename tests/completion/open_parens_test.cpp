// The forms open before a cursor: read from the body item that holds it,
// with the forms around that item taken from the syntax tree, they are the
// forms a read of every token of the field finds (in full the innermost,
// and the one around it while the innermost has no head), in the
// document's own tree and in a tree of its repaired text.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "features/open_parens.h"
#include "parser/field_recovery.h"
#include "support/parsed.h"
#include "tree_sitter_bindings/analysis_parse.h"
#include "tree_sitter_bindings/parser.h"

namespace quarnel {
namespace {

std::string describe(const EnclosingForm& f) {
  return std::to_string(f.open) + " head=" + std::string(f.head) + " last=" + std::string(f.last_word) +
         " indices=" + std::to_string(f.indices) + " first=" + std::string(f.first_index) +
         " words=" + std::to_string(f.words) + " group=" + std::string(f.last_group) +
         " body=" + std::to_string(f.body) + " then=" + std::to_string(f.then_closed);
}

// Each form's "(" and head; all of the innermost, and of the one around it
// while the innermost has no head.
std::vector<std::string> described(const std::vector<EnclosingForm>& forms) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < forms.size(); ++i) {
    const bool read_in_full =
        i + 1 == forms.size() || (i + 2 == forms.size() && forms.back().head.empty());
    out.push_back(read_in_full ? describe(forms[i]) : std::to_string(forms[i].open) + " " + std::string(forms[i].head));
  }
  return out;
}

TEST(EnclosingForms, ReadFromTheBodyItemAsFromTheField) {
  const char* const texts[] = {
      // Folded and flat bodies, headers, blocks with labels and block types.
      R"wat((module
  (type $t (func (param i32) (result i32)))
  (func $f (export "f") (type $t) (param $p i32) (result i32) (local $x i64)
    (drop (i32.add (local.get $p) (i32.const 7)))
    local.get $p
    (block $b (result i32) (i32.const 1) br 0)
    call $f (i32.const 2) drop
    (if (result i32) (local.get 0) (then (i32.const 1)) (else (i32.const 2)))
    block (result i32) i32.const 3 end drop
    (call $f (local.get $p)))
  (global $g (mut i32) (i32.const 0))
  (func (param i32) (result i32) (local.get 0)))
)wat",
      // Comments, annotations and strings holding parentheses.
      R"wat((module
  (func $c (param $p i32) ;; ( not a group
    (; a block ( comment ;) (drop (i32.const 1))
    (@note "(" x) (drop (local.get $p))
    (try_table (catch $e 0) (catch_all 0) (call $c (i32.const 3)))
    (drop (i32.const 0)) (; ) ;) nop)
  (data "())(" "\")"))
)wat",
      // Unclosed forms in the middle and at the end of the last function,
      // and a group with no head.
      R"wat((module
  (func $a (param i32) (drop (i32.const 1)) (( i32.const 1)))
  (func $u (param $p i32)
    (drop (i32.add (local.get $p) (i32.const 7)))
    (drop (i32.add (local.get $p
    (drop (i32.const 2))
    (if (local.get $p) (then nop) (else
    (call $a (i32.const 1)) (drop (i32.const
)wat",
      // Repaired where a group the document leaves open is closed early
      // and where words that no form can hold are blanked: the repaired
      // tree holds whole groups the document does not.
      "(module\n  (func $f\n    (drop (i32.add (local.get 0)\n    (drop (i32.const 2))\n  )\n"
      "  (func $g (drop (i32.const 3))))\n",
      "(module\n  (func $f\n    (drop (i32.const 1) (foo (bar) baz)\n    (drop (i32.const 2)))\n"
      "  (func $g (drop (i32.const 3))))\n",
  };
  for (const char* const source : texts) {
    const std::string text = source;
    // A recovery that says every byte differs: the tree places no start.
    FieldRecovery read_all;
    read_all.patches.push_back(TextPatch{0, std::string(text.size(), ' ')});
    const test_support::Tree own = test_support::parse_tree(text);
    TSParser* parser = create_parser();
    const AnalysisParse analysed = parse_for_analysis(parser, text, nullptr, nullptr);
    ts_parser_delete(parser);
    const test_support::Tree repaired(analysed.tree);
    for (std::size_t end = 0; end <= text.size(); ++end) {
      EXPECT_EQ(described(enclosing_forms(text, own.get(), end)),
                described(enclosing_forms(text, own.get(), end, &read_all)))
          << "own tree, at " << end << " of\n" << text;
      EXPECT_EQ(described(enclosing_forms(text, repaired.get(), end, analysed.recovery.get())),
                described(enclosing_forms(text, repaired.get(), end, &read_all)))
          << "repaired tree, at " << end << " of\n" << text;
    }
  }
}

}  // namespace
}  // namespace quarnel
