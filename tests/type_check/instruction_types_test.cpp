// Operand and result types by mnemonic, for instructions whose lists need no
// immediates (a null node has none), against small hand-built tables.

#include <gtest/gtest.h>

#include "diagnostics_core/semantic_control.h"
#include "diagnostics_core/semantic_types.h"
#include "finding.h"

namespace quarnel::type_check_test {
namespace {

using K = ValType::Kind;
using List = std::vector<ValType>;
// A value-initialised TSNode that is passed wherever a node is taken. Mnemonics are therefore
// resolved with no index, label or type annotation from a tree, so anything that would need one
// falls back to defaults or Unknown.
const TSNode NO_NODE{};

// Builds a table holding exactly one memory. memory64 decides whether that memory's address
// operands and memory.size/memory.grow values are I64 or I32; the tests below pass true to see
// I64.
SymbolTable with_memory(bool memory64) {
  SymbolTable table;
  MemoryEntry memory;
  memory.memory64 = memory64;
  // Appended as the first memory, which is the one used by instructions that carry no memory
  // index, since NO_NODE supplies none.
  push_memory(table, memory);
  return table;
}

// Builds a table holding one table. table64 picks I64 or I32 for the index, length and delta
// operands, and element is the type that table.set, table.grow and table.fill expect for their
// value operand.
SymbolTable with_table(bool table64, ValType element) {
  SymbolTable table;
  TableEntry entry;
  entry.table64 = table64;
  entry.element_type = element;
  push_table(table, entry);
  return table;
}

// One row: a mnemonic and the exact operand list expected, in stack order with the bottom first.
// For example, i32.store is (address, value), so the address type comes first.
struct OperandCase {
  std::string_view mnemonic;
  List operands;
};

// Every case shares one context built over the given table. The mnemonic is streamed into each
// failure so the failing row is named.
void expect_operands(const SymbolTable& table, std::initializer_list<OperandCase> cases) {
  TypingContext ctx{"", table};
  for (const OperandCase& c : cases)
    EXPECT_EQ(instruction_operands(ctx, NO_NODE, c.mnemonic), c.operands) << c.mnemonic;
}

// With no memory declared, addresses default to I32. With one 64-bit memory, every address, length
// and delta operand becomes I64, while stored and compared values keep their own type. For
// example, memory.fill is (I64 address, I32 byte, I64 length) and memory.init keeps I32 for its
// segment offset and length. memory.size pops nothing.
TEST(OperandTypes, MemoryInstructionsFollowTheAddressType) {
  SymbolTable none;
  SymbolTable m64 = with_memory(true);
  // memory.grow's delta follows the address type as well, so it is I32 here because there is no
  // memory at all.
  expect_operands(none, {{"i64.load", {K::I32}}, {"i32.store", {K::I32, K::I32}}, {"memory.grow", {K::I32}}});
  expect_operands(m64, {
                           {"i64.load", {K::I64}},
                           {"i32.store", {K::I64, K::I32}},
                           {"f64.store", {K::I64, K::F64}},
                           {"i32.atomic.load", {K::I64}},
                           {"i32.atomic.rmw.add", {K::I64, K::I32}},
                           {"i64.atomic.rmw.cmpxchg", {K::I64, K::I64, K::I64}},
                           {"memory.atomic.wait32", {K::I64, K::I32, K::I64}},
                           {"memory.atomic.wait64", {K::I64, K::I64, K::I64}},
                           {"memory.atomic.notify", {K::I64, K::I32}},
                           {"v128.load8_lane", {K::I64, K::V128}},
                           {"v128.store16_lane", {K::I64, K::V128}},
                           {"v128.load8_splat", {K::I64}},
                           {"v128.load8x8_s", {K::I64}},
                           {"memory.copy", {K::I64, K::I64, K::I64}},
                           {"memory.fill", {K::I64, K::I32, K::I64}},
                           {"memory.init", {K::I64, K::I32, K::I32}},
                           {"memory.size", {}},
                       });
}

// Types come from the mnemonic's prefix and shape. Scalar binaries take two of their prefix,
// conversions take their source type (f32.convert_i64_u takes I64), replace_lane takes V128 plus
// the lane's scalar (i64x2 gives I64), and shifts take an I32 count. drop and select leave their
// value slots Unknown, but select's condition is I32.
TEST(OperandTypes, NumericVectorAndReferenceInstructions) {
  SymbolTable none;
  expect_operands(none, {
                            {"i32.add", {K::I32, K::I32}},
                            {"f64.lt", {K::F64, K::F64}},
                            {"i64.eqz", {K::I64}},
                            {"i32.extend8_s", {K::I32}},
                            {"f32.convert_i64_u", {K::I64}},
                            {"i64.trunc_sat_f64_s", {K::F64}},
                            {"i32x4.replace_lane", {K::V128, K::I32}},
                            {"f64x2.splat", {K::F64}},
                            {"i64x2.replace_lane", {K::V128, K::I64}},
                            {"i8x16.shl", {K::V128, K::I32}},
                            {"i32x4.add", {K::V128, K::V128}},
                            {"i16x8.extract_lane_s", {K::V128}},
                            {"f32x4.relaxed_madd", {K::V128, K::V128, K::V128}},
                            {"i32x4.relaxed_trunc_f32x4_s", {K::V128}},
                            {"i16x8.extend_low_i8x16_s", {K::V128}},
                            {"v128.bitselect", {K::V128, K::V128, K::V128}},
                            {"v128.any_true", {K::V128}},
                            {"drop", {K::Unknown}},
                            {"select", {K::Unknown, K::Unknown, K::I32}},
                            {"ref.eq", {K::Eqref, K::Eqref}},
                            {"ref.is_null", {K::Unknown}},
                            {"i31.get_u", {K::I31ref}},
                            {"any.convert_extern", {K::Externref}},
                            {"array.copy", {K::Unknown, K::I32, K::Unknown, K::I32, K::I32}},
                            {"array.fill", {K::Unknown, K::I32, K::Unknown, K::I32}},
                            {"memory.atomic.notify", {K::I32, K::I32}},
                        });
}

// Without immediates, a local, global, function, type, tag or label cannot be looked up, so these
// operand lists degrade to a count of Unknown slots. That count is 0 for call and struct.new, and
// 1 for local.set, call_ref and br_if. Mnemonics that name no instruction get the count their
// shape implies.
TEST(OperandTypes, NamedItemsMissingFallBackToCounts) {
  SymbolTable none;
  expect_operands(none, {
                            {"local.get", {}},
                            {"local.set", {K::Unknown}},
                            {"global.set", {K::Unknown}},
                            {"call", {}},                     // no such function: Variable count 0
                            {"call_ref", {K::Unknown}},       // not a function type: one reference
                            {"struct.new", {}},
                            {"array.new_fixed", {}},
                            {"throw", {}},
                            {"br_if", {K::Unknown}},
                            {"br_on_cast", {K::Unknown}},     // Fixed(1) from the arity table
                            {"rethrow", {}},
                            // No instruction: the count its shape implies.
                            {"i8x16.not_an_op", {K::Unknown, K::Unknown}},
                            {"v128.no_such_op", {}},
                            {"frobnicate", {}},
                        });
}

// With a 64-bit externref table, indices, lengths and deltas are I64 and values are Externref.
// table.grow takes the value before the delta. table.init keeps I32 for its segment offset and
// length, unlike table.copy, whose three operands are all I64.
TEST(OperandTypes, TablesUseTheirIndexAndElementTypes) {
  SymbolTable t64 = with_table(true, K::Externref);
  expect_operands(t64, {
                           {"table.get", {K::I64}},
                           {"table.set", {K::I64, K::Externref}},
                           {"table.grow", {K::Externref, K::I64}},
                           {"table.fill", {K::I64, K::Externref, K::I64}},
                           {"table.copy", {K::I64, K::I64, K::I64}},
                           {"table.init", {K::I64, K::I32, K::I32}},
                       });
  // With no table declared, indices are I32 and the element type defaults to Funcref.
  SymbolTable none;
  expect_operands(none, {{"table.set", {K::I32, K::Funcref}}, {"table.copy", {K::I32, K::I32, K::I32}}});
}

// One row pairing a mnemonic with the full list of values it pushes; the list may be empty, as for
// stores.
struct ResultCase {
  std::string_view mnemonic;
  List results;
};

// All rows use a 64-bit memory, so memory.size and memory.grow yield I64. Scalar comparisons and
// ref.is_null yield I32, extract_lane yields the lane scalar (the narrow i16 lanes widen to I32),
// and ref.func and ref.i31 yield non-null abstract refs. Rows that need a named item or index
// yield Unknown, and call with no function yields nothing.
TEST(ResultTypes, ByMnemonic) {
  SymbolTable m64 = with_memory(true);
  TypingContext ctx{"", m64};
  const ResultCase cases[] = {
      {"i32.store", {}},
      {"ref.eq", {K::I32}},
      {"i32x4.eq", {K::Unknown}},
      {"f32.ge", {K::I32}},
      {"memory.size", {K::I64}},
      {"memory.grow", {K::I64}},
      {"local.get", {K::Unknown}},
      {"global.get", {K::Unknown}},
      {"f64x2.extract_lane", {K::F64}},
      {"i16x8.extract_lane_s", {K::I32}},
      {"i64x2.extract_lane", {K::I64}},
      {"i8x16.all_true", {K::I32}},
      {"ref.func", {ValType::abstract(K::Funcref, false)}},
      {"ref.i31", {ValType::abstract(K::I31ref, false)}},
      {"array.len", {K::I32}},
      {"ref.null", {K::Unknown}},
      {"ref.is_null", {K::I32}},
      {"array.new_fixed", {K::Unknown}},
      {"struct.get", {K::Unknown}},
      {"v128.and", {K::V128}},
      {"v128.load8_lane", {K::V128}},
      {"i64.atomic.load32_u", {K::I64}},
      {"i32.add", {K::I32}},
      {"i32.atomic.rmw.add", {K::I32}},
      {"i64.extend8_s", {K::I64}},
      {"f32.demote_f64", {K::F32}},
      {"array.get", {K::Unknown}},
      {"ref.cast", {K::Unknown}},
      {"call", {}},
      {"table.size", {K::I32}},
      {"table.get", {K::Funcref}},
  };
  // Each result list is compared as a whole, so both the count and the order must match.
  for (const ResultCase& c : cases) EXPECT_EQ(result_types(ctx, NO_NODE, c.mnemonic), c.results) << c.mnemonic;
}

// The instruction's operands are popped and its result list pushed, with Unknown filling any slot
// the mnemonic cannot type. Traced: i32x4.eq pops both V128 values and pushes [Unknown];
// frobnicate pops nothing and pushes one Unknown; i64.add accepts the two Unknowns silently and
// pushes I64; f32.neg then finds that I64.
TEST(CheckInstruction, DefaultPadsResultsToTheArityCount) {
  SymbolTable none;
  TypingContext ctx{"", none};
  TypeChecker checker;
  // A Function frame at height 0 is needed so that pops can reach the pushed operands; with no
  // frame pushed, nothing on the stack belongs to any frame.
  push_frame(checker, FrameKind::Function, {}, {}, std::nullopt);
  push_operand(checker, K::V128);
  push_operand(checker, K::V128);
  check_instruction(checker, ctx, NO_NODE, "i32x4.eq");  // [Unknown], one result
  EXPECT_EQ(checker.operands, List{K::Unknown});
  check_instruction(checker, ctx, NO_NODE, "frobnicate");  // unknown: pops nothing, pushes [Unknown]
  EXPECT_EQ(checker.operands, (List{K::Unknown, K::Unknown}));
  EXPECT_TRUE(checker.diagnostics.empty());

  check_instruction(checker, ctx, NO_NODE, "i64.add");  // two Unknown satisfy i64
  EXPECT_EQ(checker.operands, List{K::I64});
  check_instruction(checker, ctx, NO_NODE, "f32.neg");
  EXPECT_EQ(findings_of(checker.diagnostics), std::vector{mismatch("type mismatch: expected f32, found i64")});
}

// Without an annotation, select pops the I32 condition and then two values of one numeric type,
// and pushes that type. An Unknown yields to the known type (Unknown, F64 gives F64). Differing
// numbers or references push Unknown. With only two values, the reference is reported and then the
// underflow, and the lone Externref is pushed back.
TEST(CheckInstruction, UntypedSelect) {
  SymbolTable none;
  TypingContext ctx{"", none};
  // The stack is listed bottom first, the findings are listed in the order they must appear, and
  // pushed is the single value left afterwards.
  struct Case {
    List stack;
    std::vector<Finding> findings;
    ValType pushed;
  };
  const Case cases[] = {
      {{K::I32, K::I32, K::I32}, {}, K::I32},
      {{K::Unknown, K::F64, K::I32}, {}, K::F64},
      {{K::I32, K::F64, K::I32}, {mismatch("type mismatch: select operands have different types (I32 vs F64)")}, K::Unknown},
      {{K::Funcref, K::Funcref, K::I32},
       {mismatch("type mismatch: select without type annotation requires numeric operands")},
       K::Unknown},
      {{K::Externref, K::I32},
       {mismatch("type mismatch: select without type annotation requires numeric operands"),
        {"Stack underflow: 'select' requires 3 values but only 2 available on stack", "stack-underflow", 1, {}}},
       K::Externref},
  };
  // A fresh checker per row keeps the findings and the stack of one case out of the next.
  for (const Case& c : cases) {
    TypeChecker checker;
    push_frame(checker, FrameKind::Function, {}, {}, std::nullopt);
    for (ValType t : c.stack) push_operand(checker, t);
    check_instruction(checker, ctx, NO_NODE, "select");
    EXPECT_EQ(findings_of(checker.diagnostics), c.findings);
    EXPECT_EQ(checker.operands, List{c.pushed});
  }
}

// return compares the stack with the Function frame's results even from inside a Block, so F32
// against I32 is a mismatch. It then empties the stack and marks the innermost frame unreachable.
// In that unreachable state, ref.as_non_null turns Externref into its non-null form, and on an
// empty stack it pops Unknown silently and pushes Unknown back.
TEST(CheckInstruction, ReturnPopsTheFunctionResultsAndEndsReachability) {
  SymbolTable none;
  TypingContext ctx{"", none};
  TypeChecker checker;
  push_frame(checker, FrameKind::Function, {}, {K::I32}, std::nullopt);
  push_frame(checker, FrameKind::Block, {}, {}, std::nullopt);
  push_operand(checker, K::F32);
  check_instruction(checker, ctx, NO_NODE, "return");
  EXPECT_EQ(findings_of(checker.diagnostics), std::vector{mismatch("type mismatch: expected i32, found f32")});
  EXPECT_TRUE(checker.frames.back().unreachable);
  EXPECT_TRUE(checker.operands.empty());

  // Clearing keeps the mismatch from return out of the later check that unreachable code adds no
  // finding.
  checker.diagnostics.clear();
  push_operand(checker, K::Externref);
  check_instruction(checker, ctx, NO_NODE, "ref.as_non_null");
  EXPECT_EQ(checker.operands, List{ValType::abstract(K::Externref, false)});
  checker.operands.clear();
  check_instruction(checker, ctx, NO_NODE, "ref.as_non_null");  // unreachable: Unknown stays Unknown
  EXPECT_EQ(checker.operands, List{K::Unknown});
  EXPECT_TRUE(checker.diagnostics.empty());
}

// An empty list prints as "(none)". Otherwise the types are comma-separated in parentheses, a
// defined type that the table cannot name shows its index, and a non-null abstract funcref prints
// as (ref func). ends_reachability is true for return_call_ref but false for br_if.
TEST(TypeLists, Format) {
  SymbolTable none;
  EXPECT_EQ(format_type_list({}, none), "(none)");
  EXPECT_EQ(format_type_list({K::I32, ValType::ref(3), ValType::abstract(K::Funcref, false)}, none),
            "(i32, (ref 3), (ref func))");
  EXPECT_TRUE(ends_reachability("return_call_ref"));
  EXPECT_FALSE(ends_reachability("br_if"));
}

}  // namespace
}  // namespace quarnel::type_check_test
