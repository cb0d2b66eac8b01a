// The tree walk's own checks (packed types, block labels, empty bodies,
// unused parameters and locals) and the order of the semantic passes.

#include "diagnostics_core/tree_walk.h"
#include "findings.h"

namespace quarnel::check_test {
namespace {

// The severity numbers of the findings; an Expected left at its default has severity 1.
constexpr int HINT = 4;
constexpr int WARNING = 2;

// Packed types are reported in parameters and results but not in struct or array fields. These
// sources parse with error nodes, so the cases pass syntax_errors, and document_findings asserts
// that against the tree.
TEST(WalkFindings, PackedTypesInValuePositions) {
  run_cases({
      {"a parameter of a packed type",
       "(module (func (param i8) (param i32) (result i32) i32.const 0)\n"
       "  (type (struct (field i8) (field (mut i16)))) (type (array i16)))",
       {{"i8 is a packed storage type and can only be used in struct/array field definitions", "i8"}}},
      {"a result of a packed type",
       "(module (func (result i16) unreachable))",
       {{"i16 is a packed storage type and can only be used in struct/array field definitions", "i16"}}},
  },
            /*syntax_errors=*/true);
}

// In an if, the else label is compared with the opening label, and the end label $a, which
// matches, draws nothing. The last case shows a quoted and a plain spelling of one label matching.
TEST(WalkFindings, BlockLabels) {
  run_cases({
      {"closing label differs from the opening one",
       "(module (func block $a end $b))",
       {{"Mismatching label: end label $b does not match opening label $a", "$b"}}},
      {"closing label without an opening one",
       "(module (func loop end $b))",
       {{"Mismatching label: end label $b specified but no opening label", "$b"}}},
      {"if: the else label is compared, the matching end label is not reported",
       "(module (func i32.const 0 if $a else $b end $a))",
       {{"Mismatching label: else label $b does not match opening label $a", "$b"}}},
      {"labels compare after normalisation",
       "(module (func block $\"a\" end $a block $a end $a))",
       {}},
  });
}

// The finding spans the whole function, and its count is the number of declared results, two here.
// The imported function has no body, so neither its result nor its named parameter $p is reported.
TEST(WalkFindings, EmptyBodies) {
  run_cases({
      {"results without a body",
       "(module (func (result i32 i64)))",
       {{"Type mismatch: function body leaves 0 values on stack but signature requires 2",
         "(func (result i32 i64))"}}},
      {"an imported function owes nothing and gets no unused checks",
       "(module (func (import \"m\" \"f\") (param $p i32) (result i32)))",
       {}},
  });
}

// Only named parameters and locals are reported: a parameter as a hint, a local as a warning.
// Worked: in the second case $a, $b, $c and $d are indices 0 to 3. local.get 1 reads $b, and $d is
// only written, by local.tee 3, yet it counts as used.
TEST(WalkFindings, UnusedParametersAndLocals) {
  run_cases({
      {"named and unread",
       "(module (func (param $p i32) (param i64) (local $l f32) (local f64)))",
       {{"Unused parameter $p", "$p", "", HINT}, {"Unused local $l", "$l", "", WARNING}}},
      {"reads by name, by number, in folded operands, and writes count",
       "(module (func (param $a i32) (param $b i32) (local $c i32) (local $d i32)\n"
       "  (local.set $c (local.get $a)) local.get 1 local.tee 3 drop))",
       {}},
      {"reads and writes by the quoted or the plain spelling of a name",
       "(module (func (param $\"x\" i32) (param $y i32) (result i32) (local $\"l\" i32)\n"
       "  local.get $\"y\" local.set $l local.get $\"x\"))",
       {}},
  });
}

TEST(WalkFindings, QuotedNamesAreResolved) {
  run_cases({
      {"references by the quoted spelling of a name",
       "(module (type $t (struct)) (global $g i32 (i32.const 0)) (func $f (param (ref null $\"t\"))\n"
       "  global.get $\"g\" drop ref.null $t call $\"f\" block $b br $\"b\" end))",
       {}},
      {"an undefined quoted name is reported normalised",
       "(module (func call $\"no such\"))",
       {{"Undefined function '$no such'", "$\"no such\""}}},
  });
}

// Two of the three functions open on the same line, and only the middle one lacks its result.
TEST(WalkFindings, FunctionsSharingALine) {
  // Each function is checked against its own entry, also when another
  // function starts on the same line.
  run_cases({
      {"results, locals and labels of the right function",
       "(module (func (param $a i32) local.get $a drop block $x br $x end) (func (result i32)) "
       "(func (param $b i64) local.get $b drop block $y br $y end))",
       {{"Type mismatch: function body leaves 0 values on stack but signature requires 1", "(func (result i32))"}}},
      {"local types of the right function",
       "(module (func (param i32) (result i32) local.get 0) (func (param f64) (local i64) local.get 1 drop))",
       {}},
  });
}

// Module one yields its walk finding and then its subtype finding. Module two's $f resolves in its
// own table, so only $g follows. range_of finds the first "$f", the call in module one.
TEST(WalkFindings, PassesInOrderModulesApart) {
  // The walk's findings come before the subtype findings, whatever their
  // places; each module is checked against its own table.
  run_cases({
      {"two modules",
       "(module (type $p (struct)) (type $c (sub $p (struct))) (func call $f))\n"
       "(module (func $f) (func call $f call $g))",
       {{"Undefined function '$f'", "$f"}, {"Cannot extend final type '$p'", "$c"},
        {"Undefined function '$g'", "$g"}}},
  });
}

// Builds 50000 levels of folded i32.add in a global initializer and walks them directly with an
// empty symbol table, so that $nope cannot resolve.
TEST(WalkFindings, DeepNestingIsWalkedWithoutRecursion) {
  // Depth chosen far beyond what a recursive walk survives on a small stack;
  // the nesting lies outside any function body.
  const int depth = 50000;
  std::string text = "(module (global i32 ";
  for (int i = 0; i < depth; ++i) text += "(i32.add ";
  text += "(global.get $nope)";
  for (int i = 0; i < depth; ++i) text += ")";
  text += "))";
  test_support::ParsedTree parsed(text);
  SymbolTable table;
  std::vector<DiagnosticRecord> out;
  walk_tree(parsed.root(), parsed.text, table, false, false, out);
  // Asserting first keeps back() off an empty vector. The innermost reference's finding shows that
  // the walk reached the bottom of the nesting.
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back().message, "Undefined global '$nope'");
}

}  // namespace
}  // namespace quarnel::check_test
