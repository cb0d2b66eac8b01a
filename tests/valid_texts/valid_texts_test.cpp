// Valid modules as printers, optimisers and people write them, every field
// kind among them: none gets a syntax error or an Error finding, and none
// does once a comment, a line comment or an annotation stands between every
// two of its tokens or once the blanks next to its parentheses are left out,
// which leave its symbol tables and findings as they were.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "diagnostics_core/diagnostic.h"
#include "support/comment_variants.h"

namespace quarnel::valid_texts {
namespace {

using test_support::analyse_without_positions;
using test_support::FindingText;
using test_support::TextAnalysis;

// One named module text. The name feeds SCOPED_TRACE, so a failing expectation reports which text
// it came from.
struct ValidText {
  std::string name;
  std::string text;
};

// Each entry is a whole module in a raw string delimited by wat( and )wat, so the module's quotes
// and parentheses need no escaping. The list runs from long modules mixing many kinds of
// definition down to one-line cases. Each one-line case targets a single construct, such as a type
// naming itself or an element item written as a flat expression. A new entry is picked up by the
// test below with no other change.
const std::vector<ValidText> VALID_TEXTS = {
    {"a printer's output: an index comment after every name",
     R"wat((module
  (type (;0;) (func (param i32) (result i32)))
  (rec
    (type $a (;1;) (sub (struct (field (ref null $b)))))
    (type $b (;2;) (sub $a (struct (field (ref null $b)) (field i32)))))
  (import "env" "f" (func $imp (;0;) (type 0)))
  (import "env" "g" (global $g (;0;) i32))
  (import "env" "m" (memory (;0;) 1))
  (import "env" "t" (table (;0;) 1 funcref))
  (func $f (;1;) (type 0) (param $p i32) (result i32)
    (local $l (;1;) i32)
    local.get $p
    call $imp)
  (func $s (;2;))
  (table $t2 (;1;) 2 funcref)
  (memory $m2 (;1;) 1)
  (global $h (;1;) (mut i32) (global.get $g))
  (export "f" (func $f))
  (elem (;0;) (table $t2) (i32.const 0) func $f $imp)
  (data (;0;) (memory $m2) (i32.const 0) "hi")
  (tag $e (;0;) (param i32))
  (start $s)))wat"},
    {"folded instructions and their immediates: labels, memory arguments, segments, fields, casts, catches",
     R"wat((module
  (type $sig (func (param i32) (result i32)))
  (type $s (struct (field $x (mut i32)) (field $y i64)))
  (type $arr (array (mut funcref)))
  (memory $mem 1)
  (table $tab 2 funcref)
  (elem $seg func $id)
  (data $d "abc")
  (tag $exn (param i32))
  (func $id (type $sig) (param $v i32) (result i32) (local.get $v))
  (func $body (param $a i32) (param $r (ref null $s)) (result i32) (local $t i32)
    (block $out (result i32)
      (loop $again
        (br_if $again (i32.eqz (local.get $a))))
      (local.set $t (i32.load offset=4 align=4 (i32.const 0)))
      (i32.store8 $mem offset=1 (i32.const 0) (local.get $t))
      (memory.init $mem $d (i32.const 0) (i32.const 0) (i32.const 1))
      (data.drop $d)
      (table.init $tab $seg (i32.const 0) (i32.const 0) (i32.const 1))
      (elem.drop $seg)
      (drop (call_indirect $tab (type $sig) (i32.const 1) (i32.const 0)))
      (drop (select (result i32) (i32.const 1) (i32.const 2) (local.get $a)))
      (struct.set $s $x (local.get $r) (i32.const 3))
      (drop (struct.get $s $y (local.get $r)))
      (block $inner (br_table $inner $inner (local.get $a)))
      (drop (if (result i32) (local.get $a) (then (i32.const 1)) (else (i32.const 2))))
      (try_table (catch $exn $out) (throw $exn (i32.const 5)))
      (i32.const 0)))
  (func $cast (param anyref) (result anyref)
    (block $l (result anyref) (br_on_cast $l anyref i31ref (local.get 0))))
  (func $arrays (param $a (ref $arr))
    (array.init_elem $arr $seg (local.get $a) (i32.const 0) (i32.const 0) (i32.const 1)))
  (func $tail (param i32) (result i32) (return_call $id (local.get 0)))))wat"},
    {"flat instructions with labels after end and else",
     R"wat((module
  (type $t (func (param i32) (result i32)))
  (func $flat (type $t) (param $n i32) (result i32) (local $acc i32)
    block $b (result i32)
      local.get $n
      if $i (result i32)
        i32.const 1
      else $i
        i32.const 2
      end $i
      local.tee $acc
      loop $l
        local.get $acc
        br_if $l
      end $l
    end $b
    i32.const 0
    call_indirect (type $t)
    ref.func $flat
    drop)
  (table 1 funcref)
  (elem declare func $flat)))wat"},
    {"imports, exports and inline forms of every kind",
     R"wat((module
  (import "m" "h" (global $h i32))
  (func $f (import "m" "f") (param i32))
  (memory $m (import "m" "mem") 1 2)
  (table $t0 (import "m" "tab") 1 funcref)
  (tag $tg (import "m" "tag") (param i64))
  (func $g (export "g") (export "g2") (param $x i32) (result i32) (local.get $x))
  (global $gl (export "gl") (mut i64) (i64.const 1))
  (table $t1 (export "t1") funcref (elem $g $g))
  (memory $m1 (data "hello" "world"))
  (memory $m64 i64 1)
  (table $t64 i64 2 funcref)
  (global $sum i32 (i32.add (global.get $h) (i32.const 1)))
  (export "m" (memory $m))
  (export "tg" (tag $tg))))wat"},
    {"element and data segments of every form",
     R"wat((module
  (type $s (struct (field i32)))
  (func $f) (func $g)
  (table $t 10 funcref)
  (table $u 10 (ref null $s))
  (memory 1)
  (elem (i32.const 0) $f $g)
  (elem (table $t) (offset (i32.const 2)) func $f)
  (elem (table $t) (i32.const 4) funcref (ref.func $f) (item ref.func $g))
  (elem $p funcref (ref.null func))
  (elem $decl declare func $g)
  (elem (table $u) (i32.const 0) (ref null $s) (item i32.const 1 struct.new $s))
  (data (memory 0) (offset (i32.const 0)) "a" "b")
  (data $passive "passive")))wat"},
    {"a rec member with a comment before its body",
     R"wat((module (rec (type $a (;0;) (array (ref $a))))))wat"},
    {"a function type naming itself",
     R"wat((module (type $A (func (result (ref null $A)))) (func (type $A) (result (ref null $A)) (ref.null $A))))wat"},
    {"a subtype naming its parent and itself",
     R"wat((module (type $1 (sub (struct (field (mut (ref null $1)))))) (type (sub $1 (struct (field (mut (ref null $1)))))) (type $2 (sub $1 (struct (field (mut (ref null $1))))))))wat"},
    {"a passive segment of (ref null extern) used by table.init",
     R"wat((module (elem $e (ref null extern)) (table 1 externref) (func (table.init 0 $e (i32.const 0) (i32.const 0) (i32.const 0)))))wat"},
    {"segments of (ref null $t) and (ref null struct) used by table.init and array.init_elem",
     R"wat((module (type $struct (struct)) (type $arr (array (mut (ref null struct))))
  (elem $e (ref null $struct)) (elem $f (ref null struct)) (table $t 1 (ref null struct))
  (func (param $a (ref $arr))
    (table.init $t $e (i32.const 0) (i32.const 0) (i32.const 0))
    (array.init_elem $arr $f (local.get $a) (i32.const 0) (i32.const 0) (i32.const 0)))))wat"},
    {"an element item of a flat expression",
     R"wat((module (elem $e anyref (item i32.const 7 ref.i31))))wat"},
    {"element items of flat and folded expressions reading a global",
     R"wat((module (global $g i32 (i32.const 1)) (table 1 anyref) (elem (table 0) (i32.const 0) anyref (item global.get $g ref.i31) (item (ref.i31 (i32.const 1))))))wat"},
    {"definitions naming themselves and earlier ones",
     R"wat((module (type $f (func)) (func (type $f)) (rec (type $l (struct (field (ref null $l))))) (type $n (struct (field (ref null $l)) (field (ref null $n))))))wat"},
};

// Keeps only findings whose severity equals DiagnosticSeverity::Error, in their original order.
// Warnings and other severities are dropped, so a valid text may still carry non-error findings
// without failing the first check. The enum is cast so it can be compared with the severity field
// as an integer.
std::vector<FindingText> errors_of(const TextAnalysis& analysis) {
  std::vector<FindingText> errors;
  for (const FindingText& finding : analysis.findings)
    if (finding.severity == static_cast<int>(DiagnosticSeverity::Error)) errors.push_back(finding);
  return errors;
}

// The plain text is the baseline: it must give no syntax error and no Error finding. Each variant
// must then reproduce all of the plain text's findings exactly, not just the errors, and its
// symbol tables must compare equal. So a variant that only adds, drops or changes a warning still
// fails.
TEST(ValidTexts, NoErrorHoweverCommentedOrSpaced) {
  for (const ValidText& valid : VALID_TEXTS) {
    SCOPED_TRACE(valid.name);
    // Analysing without positions is what lets the variants below, whose tokens stand at other
    // offsets, be compared with this result by plain equality.
    const TextAnalysis plain = analyse_without_positions(valid.text);
    EXPECT_FALSE(plain.syntax_error);
    // Comparing against an empty vector, rather than checking a count, makes gtest print the
    // offending findings when this fails.
    EXPECT_EQ(errors_of(plain), std::vector<FindingText>{});
    // Each variant is a pair of a description and the changed text. The description becomes a
    // second trace, so a failure names both the module and the variant.
    for (const auto& [how, text] : test_support::spacing_variants(valid.text)) {
      SCOPED_TRACE(how);
      const TextAnalysis changed = analyse_without_positions(text);
      EXPECT_FALSE(changed.syntax_error);
      EXPECT_EQ(changed.findings, plain.findings);
      // The tables are compared through operator== inside EXPECT_TRUE, so a mismatch reports only
      // that they differ, not their contents.
      EXPECT_TRUE(changed.tables == plain.tables);
    }
  }
}

}  // namespace
}  // namespace quarnel::valid_texts
