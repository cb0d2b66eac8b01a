// Stack and frame behaviour of the TypeChecker, driven directly (no tree):
// findings are made at the empty range of a null node.

#include <gtest/gtest.h>

#include "diagnostics_core/semantic_control.h"
#include "diagnostics_core/type_check.h"
#include "finding.h"

namespace quarnel::type_check_test {
namespace {

using K = ValType::Kind;
// Every finding in this file is anchored to this default node. The checker is driven through its
// stack functions directly rather than through a parsed tree.
const TSNode NO_NODE{};

// Converts the checker's records to Finding values so they can be compared whole against
// mismatch(...) rows.
std::vector<Finding> findings(const TypeChecker& checker) { return findings_of(checker.diagnostics); }

// A checker whose only frame is a Function frame with no params and the given results, so
// pop_frame checks the stack against those results.
TypeChecker function_with_results(std::vector<ValType> results) {
  TypeChecker checker;
  push_frame(checker, FrameKind::Function, {}, std::move(results), std::nullopt);
  return checker;
}

// When fewer values sit above the frame's height than it has results, pop_frame reports the two
// counts (singular "value" for one) without comparing any types. It then leaves the frame's
// declared result types on the stack as if they had been produced, and removes the frame.
TEST(FrameEnd, MissingResultsAreCountedNotPopped) {
  TypeChecker empty = function_with_results({K::I32});
  pop_frame(empty, NO_NODE);
  EXPECT_EQ(findings(empty), std::vector{mismatch("type mismatch: expected 1 value on stack, found 0")});

  // One (wrong) value for two results: the count is reported and the stack is
  // cut back instead of comparing the value.
  TypeChecker short_stack = function_with_results({K::I32, K::I64});
  push_operand(short_stack, K::F32);
  pop_frame(short_stack, NO_NODE);
  EXPECT_EQ(findings(short_stack), std::vector{mismatch("type mismatch: expected 2 values on stack, found 1")});
  // The stale F32 is gone and I32, I64 stand in its place, so code after the frame sees well-typed
  // results.
  EXPECT_EQ(short_stack.operands, (std::vector<ValType>{K::I32, K::I64}));
  EXPECT_TRUE(short_stack.frames.empty());
}

// Results are matched from the top down against the declared list's end. With F64, I32, I64 on the
// stack against (I32, I64), the top two match and F64 is one surplus value. In the swapped order,
// top I32 is checked against I64 first, which fixes the order of the two findings.
TEST(FrameEnd, ResultsAreComparedTopFirstAndSurplusIsReported) {
  TypeChecker checker = function_with_results({K::I32, K::I64});
  push_operand(checker, K::F64);
  push_operand(checker, K::I32);
  push_operand(checker, K::I64);
  pop_frame(checker, NO_NODE);
  EXPECT_EQ(findings(checker), std::vector{mismatch("type mismatch: block leaves 1 extra value(s) on stack")});

  TypeChecker swapped = function_with_results({K::I32, K::I64});
  push_operand(swapped, K::I64);
  push_operand(swapped, K::I32);
  pop_frame(swapped, NO_NODE);
  EXPECT_EQ(findings(swapped), (std::vector{mismatch("type mismatch: expected i64, found i32"),
                                            mismatch("type mismatch: expected i32, found i64")}));
}

TEST(Unreachable, MissingValuesAreUnknownButPresentValuesCount) {
  // unreachable; i32.add at the end of a function with results (i32)
  TypeChecker add = function_with_results({K::I32});
  // Running the instruction "unreachable" marks the frame the same way mark_unreachable does
  // below.
  check_instruction(add, {"", SymbolTable{}}, NO_NODE, "unreachable");
  pop_operands(add, {K::I32, K::I32}, NO_NODE, "i32.add");
  push_operand(add, K::I32);
  pop_frame(add, NO_NODE);
  EXPECT_TRUE(add.diagnostics.empty());

  // unreachable; i32.const; i32.const at the end of a block without results
  TypeChecker surplus = function_with_results({});
  push_frame(surplus, FrameKind::Block, {}, {}, std::nullopt);
  mark_unreachable(surplus);
  push_operand(surplus, K::I32);
  push_operand(surplus, K::I32);
  pop_frame(surplus, NO_NODE);
  EXPECT_EQ(findings(surplus), std::vector{mismatch("type mismatch: block leaves 2 extra value(s) on stack")});

  // unreachable; f32.const; i32.eqz
  TypeChecker present = function_with_results({});
  mark_unreachable(present);
  push_operand(present, K::F32);
  pop_expect(present, K::I32, NO_NODE);
  EXPECT_EQ(findings(present), std::vector{mismatch("type mismatch: expected i32, found f32")});
  // The stack is empty again but the frame is unreachable, so the pop yields Unknown. Contrast the
  // nullopt returned when there is no frame at all.
  EXPECT_EQ(pop_operand(present), ValType(K::Unknown));
}

// A frame hides everything below its recorded height. peek returns nullopt and pop_expect reports
// an empty stack, yet the outer I32 is left in place, so the size stays 1.
TEST(Frames, ValuesBelowTheFrameHeightAreInvisible) {
  TypeChecker checker = function_with_results({});
  push_operand(checker, K::I32);
  push_frame(checker, FrameKind::Block, {}, {}, std::nullopt);
  EXPECT_EQ(peek_operand(checker, 0), std::nullopt);
  pop_expect(checker, K::I32, NO_NODE);
  EXPECT_EQ(findings(checker), std::vector{mismatch("type mismatch: expected i32 but stack was empty")});
  EXPECT_EQ(checker.operands.size(), 1u);
}

// Popping a block's params when only 1 of 2 values is present reports an underflow and still
// consumes the value that is there. push_frame then records height 0 and pushes the params as the
// body's starting stack. Later pops inside the body underflow against those params: after drop
// takes one, "x" finds 1 and "y" finds 0.
TEST(Frames, BlockParamsUnderflowThenBodyStartsWithParams) {
  TypeChecker checker = function_with_results({});
  push_operand(checker, K::I32);
  std::vector<ValType> params{K::I32, K::I32};
  pop_operands(checker, params, NO_NODE, "block");
  const Finding underflow{"Stack underflow: 'block' requires 2 values but only 1 available on stack",
                          "stack-underflow", 1, {}};
  EXPECT_EQ(findings(checker), std::vector{underflow});
  EXPECT_TRUE(checker.operands.empty());
  push_frame(checker, FrameKind::Block, params, {K::I64}, std::nullopt);
  EXPECT_EQ(checker.operands, params);
  EXPECT_EQ(checker.frames.back().height, 0u);

  // Clearing leaves only findings from the following pops, so the messages checked through back()
  // belong to "x" and "y".
  checker.diagnostics.clear();
  pop_operands(checker, {K::I32}, NO_NODE, "drop");  // one of the two params
  pop_operands(checker, {K::I32, K::I32}, NO_NODE, "x");
  EXPECT_EQ(findings(checker).back().message, "Stack underflow: 'x' requires 2 values but only 1 available on stack");
  pop_operands(checker, {K::I32}, NO_NODE, "y");
  EXPECT_EQ(findings(checker).back().message, "Stack underflow: 'y' requires 1 value but only 0 available on stack");
}

// Label types are looked up by depth from the innermost frame. Depth 0 is the Block, giving its
// results (I64). Depth 1 is the Loop, giving its params (I32), because a branch to a loop restarts
// it. Depth 2 is the function's results (F32). Depth 3 does not exist and gives nullopt.
// find_label returns the depth of the named frame.
TEST(Frames, LabelTypesOfLoopsAreTheirParams) {
  TypeChecker checker = function_with_results({K::F32});
  push_operand(checker, K::I32);
  push_frame(checker, FrameKind::Loop, {K::I32}, {K::I64}, "$l");
  push_operand(checker, K::I32);
  push_frame(checker, FrameKind::Block, {K::I32}, {K::I64}, "$b");
  EXPECT_EQ(label_types(checker, 0), (std::vector<ValType>{K::I64}));
  EXPECT_EQ(label_types(checker, 1), (std::vector<ValType>{K::I32}));
  EXPECT_EQ(label_types(checker, 2), (std::vector<ValType>{K::F32}));
  EXPECT_EQ(label_types(checker, 3), std::nullopt);
  EXPECT_EQ(find_label(checker, "$l"), 1u);
  EXPECT_EQ(find_label(checker, "$x"), std::nullopt);

  // pop_label_types pops through the innermost frame only.
  EXPECT_EQ(pop_label_types(checker, 1, NO_NODE, "br"), (std::vector<ValType>{K::I32}));
  EXPECT_TRUE(checker.diagnostics.empty());
  EXPECT_EQ(pop_label_types(checker, 7, NO_NODE, "br"), std::nullopt);
}

// The search runs from the innermost frame, so the inner "$a" at depth 1 wins over the outer one
// at depth 3. The quoted form $"a" compares equal to $a, while case still matters, so $Q is not
// found.
TEST(Frames, FindLabelPrefersTheInnermostAndComparesNormalisedNames) {
  TypeChecker checker = function_with_results({});
  push_frame(checker, FrameKind::Block, {}, {}, "$a");
  push_frame(checker, FrameKind::Block, {}, {}, std::nullopt);
  push_frame(checker, FrameKind::Block, {}, {}, "$a");
  push_frame(checker, FrameKind::Block, {}, {}, "$q");  // frames hold normalised labels
  EXPECT_EQ(find_label(checker, "$a"), 1u);
  EXPECT_EQ(find_label(checker, "$\"a\""), 1u);
  EXPECT_EQ(find_label(checker, "$\"q\""), 0u);
  EXPECT_EQ(find_label(checker, "$q"), 0u);
  EXPECT_EQ(find_label(checker, "$Q"), std::nullopt);
}

// begin_else on an unreachable then-branch skips the comparison with the I32 result, pushes the
// If's params (F64) again for the else arm, and clears unreachable. A second begin_else meets an
// empty reachable stack, reports the missing result and pushes nothing.
TEST(Else, UnreachableThenBranchIsNotComparedAndParamsComeBack) {
  TypeChecker checker = function_with_results({});
  push_frame(checker, FrameKind::If, {K::F64}, {K::I32}, std::nullopt);
  mark_unreachable(checker);  // then-branch ends in a branch
  begin_else(checker, NO_NODE);
  EXPECT_TRUE(checker.diagnostics.empty());
  EXPECT_EQ(checker.operands, (std::vector<ValType>{K::F64}));
  EXPECT_FALSE(checker.frames.back().unreachable);
  checker.operands.pop_back();
  begin_else(checker, NO_NODE);  // a second else pushes nothing
  EXPECT_EQ(findings(checker), std::vector{mismatch("type mismatch: expected 1 value on stack, found 0")});
  EXPECT_TRUE(checker.operands.empty());
}

// A reachable then-branch is checked like a frame end: two I32 values against one I32 result leave
// 1 surplus. The stack is then cut back to the frame's height, which is empty here.
TEST(Else, ReachableThenBranchIsComparedWithResults) {
  TypeChecker checker = function_with_results({});
  push_frame(checker, FrameKind::If, {}, {K::I32}, std::nullopt);
  push_operand(checker, K::I32);
  push_operand(checker, K::I32);
  begin_else(checker, NO_NODE);
  EXPECT_EQ(findings(checker), std::vector{mismatch("type mismatch: block leaves 1 extra value(s) on stack")});
  EXPECT_TRUE(checker.operands.empty());
}

// With no frame, pop_frame, begin_else and mark_unreachable change nothing and report nothing.
// pop_operand on the empty stack gives nullopt rather than Unknown, and a plain push then pop
// still works.
TEST(EmptyFrameStack, OperationsDoNothing) {
  TypeChecker checker;
  pop_frame(checker, NO_NODE);
  begin_else(checker, NO_NODE);
  mark_unreachable(checker);
  EXPECT_EQ(pop_operand(checker), std::nullopt);
  push_operand(checker, K::I32);
  EXPECT_EQ(pop_operand(checker), ValType(K::I32));
  EXPECT_TRUE(checker.diagnostics.empty());
}

// Without the module's types the checker still tells numbers and
// abstract references apart and keeps nullability; defined types are told
// apart only by the table.
TEST(Matching, WithoutAndWithTheModulesTypes) {
  // The non-null form of funcref, used to check that nullability matters in one direction only.
  const ValType non_null_func = ValType::abstract(K::Funcref, false);
  struct Case {
    ValType actual;
    ValType expected;
    bool matches;
  };
  // Without a table, Unknown matches either way, and any two defined refs, or a defined ref and
  // Externref, are not told apart. A nullable value never matches a non-null expectation, but
  // non-null funcref matches nullable funcref. Nullref lies under Anyref, and different numbers
  // never match.
  const Case cases[] = {
      {K::Unknown, K::I32, true},
      {K::F64, K::Unknown, true},
      {ValType::ref(3), ValType::ref(4), true},
      {ValType::ref(3), K::Externref, true},
      {ValType::ref_null(3), ValType::ref(3), false},
      {non_null_func, K::Funcref, true},
      {K::Funcref, non_null_func, false},
      {K::Nullref, K::Anyref, true},
      {K::I32, K::I64, false},
  };
  // This checker has no types pointer yet, so the first rows are judged without the module's
  // definitions.
  TypeChecker checker;
  for (const Case& c : cases)
    EXPECT_EQ(value_type_matches(checker, c.actual, c.expected), c.matches)
        << val_type_debug(c.actual) << " against " << val_type_debug(c.expected);

  // Pushed in order: $p (ref 0) is a non-final struct, the child (ref 1) names $p as its parent in
  // its own recursion group, and ref 2 is an array in a third group.
  SymbolTable table;
  TypeEntry parent;
  parent.composite.value = CompositeType::Struct{};
  parent.is_final = false;
  parent.name = "$p";
  push_type(table, parent);
  TypeEntry child;
  child.composite.value = CompositeType::Struct{};
  child.parent = "$p";
  child.index = 1;
  child.rec_group = 1;
  push_type(table, child);
  TypeEntry other;
  other.composite.value = CompositeType::Array{K::I32, true};
  other.index = 2;
  other.rec_group = 2;
  push_type(table, other);
  // The checker stores only a pointer to this table, so the table must stay alive while the
  // checker uses it.
  checker.types = &table;
  // The child lies under $p through its declared parent, not the reverse, and the array lies under
  // neither $p nor Structref. A non-null child matches a nullable $p, but a nullable child never
  // matches its own non-null form.
  EXPECT_TRUE(value_type_matches(checker, ValType::ref(1), ValType::ref(0)));
  EXPECT_FALSE(value_type_matches(checker, ValType::ref(0), ValType::ref(1)));
  EXPECT_FALSE(value_type_matches(checker, ValType::ref(2), ValType::ref(0)));
  EXPECT_FALSE(value_type_matches(checker, ValType::ref(2), K::Structref));
  EXPECT_TRUE(value_type_matches(checker, ValType::ref(1), ValType::ref_null(0)));
  EXPECT_FALSE(value_type_matches(checker, ValType::ref_null(1), ValType::ref(1)));

  // Messages name defined types as the text does.
  EXPECT_EQ(type_text(checker, ValType::ref_null(0)), "(ref null $p)");
  EXPECT_EQ(type_text(checker, ValType::ref(2)), "(ref 2)");
  EXPECT_EQ(type_text(TypeChecker{}, ValType::ref(0)), "(ref 0)");

  // Equality treats Unknown as equal to anything but keeps nullability and type indices distinct.
  EXPECT_TRUE(value_type_equal(K::Unknown, K::F32));
  EXPECT_FALSE(value_type_equal(non_null_func, K::Funcref));
  EXPECT_FALSE(value_type_equal(ValType::ref(1), ValType::ref(2)));
}

}  // namespace
}  // namespace quarnel::type_check_test
