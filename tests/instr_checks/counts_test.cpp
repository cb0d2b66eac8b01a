// Immediate counts of plain instructions and operand counts of folded ones.

#include <gtest/gtest.h>

#include "diagnostics_core/arity_checks.h"
#include "module_findings.h"
#include "tree_sitter_bindings/parser.h"
#include "utils/node.h"

namespace quarnel::instr_checks_test {
namespace {

// Message expected when a folded i32.add gets one operand instead of two. Each finding is written
// as this message paired with the source text it covers.
const std::string TOO_FEW_ADD = "Instruction 'i32.add' expects 2 operands, but got 1";

// Each case gives a name, a module and its expected findings, and an empty list means the Counts
// family must report nothing. These cases flag a shortfall only when the instruction is itself an
// operand. Extra operands unfold onto the stack. A shortfall at the top level of a body may be
// filled from the stack. An operand whose own value count is unknown silences the count: a call to
// a two-result function, nop, a two-result block, or an operand lacking operands of its own.
TEST(FoldedOperandCount, FixedArity) {
  run_cases(Family::Counts, {
      // More operands than it takes unfold in order, the first ones staying
      // on the stack below: the type checker, not the count, says whether
      // that types.
      {"more than it takes at the top level of a body",
       "(module (func (result i32) (i32.add (i32.const 1) (i32.const 2) (i32.const 3))))", {}},
      {"more than it takes, as an operand",
       "(module (func (param i32) (result i32) (i32.and (i32.shr_u (i32.const 1) (local.get 0) (i32.const 30)))))",
       {}},
      {"too few at the top level: the rest may come from the stack",
       "(module (func (result i32) i32.const 1 (i32.add (i32.const 2))))", {}},
      {"too few as an operand",
       "(module (func (drop (i32.add (i32.const 2)))))",
       {{TOO_FEW_ADD, "i32.add (i32.const 2)"}}},
      {"inside a block body the earlier instructions may give the operands",
       "(module (func (drop (block (result i32) (i32.const 1) (i32.add (i32.const 2))))))", {}},
      {"an operand that lacks operands itself lowers the count",
       "(module (func (drop (i32.add (i32.const 1) (i32.eqz)))))", {}},
      {"exact counts", "(module (func (drop (i32.add (i32.const 1) (i32.const 2)))))", {}},
      {"SIMD counts come from the mnemonic",
       "(module (func (drop (i8x16.add (v128.const i32x4 0 0 0 0)))))",
       {{"Instruction 'i8x16.add' expects 2 operands, but got 1", "i8x16.add (v128.const i32x4 0 0 0 0)"}}},
      {"relaxed SIMD operators have no visible mnemonic",
       "(module (func (drop (i8x16.relaxed_swizzle (v128.const i32x4 0 0 0 0)))))", {}},
      {"operands that give no value or several say nothing about the count",
       "(module (func $pair (result i32 i32) (i32.const 1) (i32.const 2))"
       " (func (drop (i32.add (call $pair))) (drop (i32.add (nop) (i32.const 1) (i32.const 2)))"
       " (drop (i32.add (block (result i32 i32) (i32.const 1) (i32.const 2)) (i32.const 1)))))",
       {}},
      {"a call giving one value is one operand",
       "(module (func $one (result i32) (i32.const 1))"
       " (func (drop (i32.add (call $one) (call $one)))))",
       {}},
      {"a folded br_if is never counted",
       "(module (func (block (drop (br_if 0 (i32.const 1))))))", {}},
  });
}

// A folded block, if or try that yields one value counts as one operand. For example, i32.add over
// a one-result block is still one short. A block with a parameter consumes an operand written
// before it. Two constants followed by (block (param i32) (result i32)) therefore net 2 - 1 + 1 =
// 2 operands, and nothing is reported. A block, then-branch or nested flat block starts its body
// with an empty stack, so its first instruction is checked like an operand. A body that starts
// with the block's parameters or a catch tag's parameters is not flagged, but a catch_all body
// starts empty.
TEST(FoldedOperandCount, FoldedBlocks) {
  run_cases(Family::Counts, {
      {"a folded block giving one value is one operand",
       "(module (func (drop (i32.add (block (result i32) (i32.const 1))))))",
       {{TOO_FEW_ADD, "i32.add (block (result i32) (i32.const 1))"}}},
      {"a folded block giving one value, among more than it takes",
       "(module (func (drop (i32.add (block (result i32) (i32.const 1)) (i32.const 1) (i32.const 2)))))", {}},
      {"a folded block with parameters takes operands before it",
       "(module (func (drop (i32.add (i32.const 1) (i32.const 2) (block (param i32) (result i32))))))", {}},
      {"a folded if by its type use",
       "(module (type $t (func (result i32))) (func (param i32) (drop (i32.add (if (type $t) (local.get 0)"
       " (then (i32.const 1)) (else (i32.const 2)))))))",
       {{TOO_FEW_ADD, "i32.add (if (type $t) (local.get 0) (then (i32.const 1)) (else (i32.const 2)))"}}},
      {"the first instruction of a block body inside an operand",
       "(module (func (drop (block (result i32) (i32.add (i32.const 2))))))",
       {{TOO_FEW_ADD, "i32.add (i32.const 2)"}}},
      {"the first instruction of a then branch, and of a nested flat block",
       "(module (func (param i32) (drop (if (result i32) (local.get 0) (then (i32.add (i32.const 2)))"
       " (else (block (result i32) block (result i32) (i32.add (i32.const 3)) end))))))",
       {{TOO_FEW_ADD, "i32.add (i32.const 2)"}, {"Instruction 'i32.add' expects 2 operands, but got 1",
                                                  "i32.add (i32.const 3)"}}},
      {"a block body that starts with its parameters or a catch body with its tag's",
       "(module (tag $e (param i32)) (func (param i32)"
       " (drop (if (param i32) (result i32) (local.get 0) (local.get 0) (then (i32.add (i32.const 2))) (else)))"
       " (drop (try (result i32) (do (i32.const 1)) (catch $e (i32.add (i32.const 2)))))"
       " (drop (block (result i32) try (result i32) i32.const 1 catch $e (i32.add (i32.const 2)) end))))",
       {}},
      {"a catch_all body starts empty",
       "(module (func (drop (try (result i32) (do (i32.const 1)) (catch_all (i32.add (i32.const 2)))))))",
       {{TOO_FEW_ADD, "i32.add (i32.const 2)"}}},
  });
}

// A stack-polymorphic instruction silences the shortfall when it comes before the instruction or
// inside the same enclosing expression. This covers an earlier unreachable, a return later in the
// enclosing drop, an enclosing br, and a return_call among the instruction's own operands. An
// unreachable placed after the whole enclosing expression does not.
TEST(FoldedOperandCount, PolymorphicPredecessors) {
  run_cases(Family::Counts, {
      {"unreachable earlier in the body", "(module (func unreachable (drop (i32.add (i32.const 2)))))", {}},
      {"return later inside the enclosing expression",
       "(module (func (drop (i32.add (i32.const 2)) (return))))", {}},
      {"the enclosing instruction is a br",
       "(module (func (drop (block (result i32) (br 0 (i32.add (i32.const 2)))))))", {}},
      {"return_call in an operand of the instruction itself",
       "(module (func $f (drop (i32.add (return_call $f)))))", {}},
      {"unreachable after the enclosing expression does not count",
       "(module (func (drop (i32.add (i32.const 2))) unreachable))",
       {{TOO_FEW_ADD, "i32.add (i32.const 2)"}}},
  });
}

// A value left by an earlier flat or folded instruction supplies the missing operand, and so does
// a block parameter. A local.set, a nop or a call to a function with no results leaves nothing, so
// the last case is still flagged.
TEST(FoldedOperandCount, ValuesAlreadyOnTheStack) {
  run_cases(Family::Counts, {
      {"an earlier flat instruction left a value", "(module (func i32.const 1 (drop (i32.add (i32.const 2)))))", {}},
      {"an earlier folded instruction left a value",
       "(module (func (param i32) (local.get 0) (local.set 0 (i32.add (i32.const 2)))))", {}},
      {"a block's parameters", "(module (func i32.const 1 (block (param i32) (drop (i32.add (i32.const 2))))))", {}},
      {"earlier instructions that leave nothing",
       "(module (func $void) (func (local i32) (local.set 0 (i32.const 1)) nop (call $void)"
       " (drop (i32.add (i32.const 2)))))",
       {{TOO_FEW_ADD, "i32.add (i32.const 2)"}}},
  });
}

// Variable counts come from the target. A call takes its callee's parameters, struct.new takes the
// struct's fields, and throw takes the tag's parameters. call_ref takes the type's parameters plus
// the reference, so 2 + 1 = 3.
TEST(FoldedOperandCount, VariableArityByTarget) {
  // These declarations are prepended to each module. $two is the first and only function here, so
  // "call 0" and "call $two" resolve to the same two-parameter callee.
  const std::string types =
      "(type $pair (struct (field i32) (field i32))) (type $ft (func (param i32 i32))) (tag $e (param i32 i64))"
      " (func $two (param i32 i32) (result i32) (i32.const 0))";
  // The cases that expect nothing are a hexadecimal callee index, too many call operands, and
  // struct.new on a function type.
  run_cases(Family::Counts, {
      {"call by name", "(module" + types + " (func (drop (call $two (i32.const 1)))))",
       {{"Instruction 'call' expects 2 operands, but got 1", "call $two (i32.const 1)"}}},
      {"call by decimal index", "(module" + types + " (func (drop (call 0 (i32.const 1)))))",
       {{"Instruction 'call' expects 2 operands, but got 1", "call 0 (i32.const 1)"}}},
      {"call by hexadecimal index: not resolved", "(module" + types + " (func (drop (call 0x0 (i32.const 1)))))", {}},
      {"too many operands of a call are not counted here",
       "(module" + types + " (func (drop (call $two (i32.const 1) (i32.const 2) (i32.const 3)))))", {}},
      {"struct.new by its fields", "(module" + types + " (func (drop (struct.new $pair (i32.const 1)))))",
       {{"Instruction 'struct.new' expects 2 operands, but got 1", "struct.new $pair (i32.const 1)"}}},
      {"struct.new of a function type: not counted",
       "(module" + types + " (func (drop (struct.new $ft (i32.const 1)))))", {}},
      {"throw by its tag's parameters", "(module" + types + " (func (drop (throw $e (i32.const 1)))))",
       {{"Instruction 'throw' expects 2 operands, but got 1", "throw $e (i32.const 1)"}}},
      {"call_ref counts the reference",
       "(module" + types + " (func (param $r (ref $ft)) (drop (call_ref $ft (local.get $r)))))",
       {{"Instruction 'call_ref' expects 3 operands, but got 1", "call_ref $ft (local.get $r)"}}},
  });
}

// The mnemonic and count that the immediate-count check reads from a plain
// instruction of a function body.
std::optional<std::pair<std::string, std::size_t>> written(const std::string& body) {
  // The body sits in a function with a memory, a table, $f and $x, so memory, table, function and
  // local references in the body resolve.
  std::string source = "(module (memory 1) (table 1 funcref) (func $f (local $x i32) " + body + "))";
  TSParser* parser = create_parser();
  // The tree does not depend on the parser once parsing has finished, so the parser is deleted
  // right away.
  TSTree* tree = ts_parser_parse_string(parser, nullptr, source.data(), static_cast<std::uint32_t>(source.size()));
  ts_parser_delete(parser);
  // A parse error would make the search below unreliable, so it fails the test and names the body.
  EXPECT_FALSE(ts_node_has_error(ts_tree_root_node(tree))) << body;
  std::optional<std::pair<std::string, std::size_t>> result;
  // seen stops the walk at the first instr_plain even when written_immediates returns nothing. A
  // nullopt from the first instruction is therefore never replaced by a later instruction's
  // result.
  bool seen = false;
  // This generic lambda passes itself as self, because a lambda cannot call itself by name.
  auto first_plain = [&](auto&& self, TSNode node) -> void {
    if (seen) return;
    if (node_kind(node) == "instr_plain") {
      seen = true;
      if (std::optional<WrittenImmediates> w = written_immediates(node, source))
        result = std::pair{std::string(w->mnemonic), w->count};
      return;
    }
    for_each_child(node, [&](TSNode child) { self(self, child); });
  };
  first_plain(first_plain, ts_tree_root_node(tree));
  ts_tree_delete(tree);
  return result;
}

// Only the first plain instruction of each body is read. For "i32.const 0 i32.load 0 offset=4
// drop" the result is i32.const with 1, and the load is never reached. When a keyword operator
// such as br_table or ref.null comes first, the result is nullopt.
TEST(ImmediateCount, ReadFromPlainInstructions) {
  using W = std::pair<std::string, std::size_t>;
  EXPECT_EQ(written("i64.const 5 drop"), W("i64.const", 1));
  EXPECT_EQ(written("f32.const -inf drop"), W("f32.const", 1));
  EXPECT_EQ(written("local.get $x drop"), W("local.get", 1));
  EXPECT_EQ(written("memory.size drop"), W("memory.size", 0));
  EXPECT_EQ(written("i32.const 0 i32.load 0 offset=4 drop"), W("i32.const", 1));
  EXPECT_EQ(written("nop"), W("nop", 0));
  EXPECT_EQ(written("i32.const 0 br_table 0 0"), W("i32.const", 1));
  EXPECT_EQ(written("br_table 0 0"), std::nullopt);  // keyword operators are not counted
  EXPECT_EQ(written("ref.null func drop"), std::nullopt);
}

// Findings of check_immediate_count on a plain "nop" (the range is the node's).
std::vector<std::string> immediate_count_messages(std::string_view mnemonic, std::size_t count) {
  // In this source, "(module " occupies bytes 0-7 and "(func " bytes 8-13, so nop spans bytes 14
  // to 17.
  const std::string source = "(module (func nop))";
  TSParser* parser = create_parser();
  TSTree* tree = ts_parser_parse_string(parser, nullptr, source.data(), static_cast<std::uint32_t>(source.size()));
  ts_parser_delete(parser);
  // The descendant at bytes 14-17 is the nop token, and its parent is the instr_plain node that
  // the check receives.
  TSNode nop = ts_node_parent(ts_node_descendant_for_byte_range(ts_tree_root_node(tree), 14, 17));
  EXPECT_EQ(node_kind(nop), "instr_plain");
  std::vector<DiagnosticRecord> out;
  // The mnemonic and count are passed in directly, so any row can be tested against this one node
  // whatever its real text.
  check_immediate_count(mnemonic, count, nop, out);
  ts_tree_delete(tree);
  std::vector<std::string> messages;
  for (const DiagnosticRecord& r : out) {
    EXPECT_EQ(r.severity, DiagnosticSeverity::Error);
    EXPECT_FALSE(r.code);
    // Each finding must cover the nop node, which is columns 14 to 17 of row 0 because the source
    // is a single line.
    EXPECT_EQ(r.range, (Range{0, 14, 0, 17}));
    messages.push_back(r.message);
  }
  return messages;
}

// The message takes its shape from the row: a fixed count with a description, a range such as 0-2,
// or a bare 0. An open upper bound prints as the largest 64-bit unsigned value. In these cases
// "parameter" is singular for a count of 1 and plural for 0, 2 and 3. A count inside the row's
// range gives no message, and neither does a mnemonic with no row.
TEST(ImmediateCount, MessagesByRowShape) {
  using Messages = std::vector<std::string>;
  EXPECT_EQ(immediate_count_messages("i32.const", 0),
            Messages{"Instruction 'i32.const' expects 1 (literal value) parameter(s), but got 0 parameters"});
  EXPECT_EQ(immediate_count_messages("local.get", 2),
            Messages{"Instruction 'local.get' expects 1 (index) parameter(s), but got 2 parameters"});
  EXPECT_EQ(immediate_count_messages("br_table", 0),
            Messages{"Instruction 'br_table' expects 1-18446744073709551615 (label indices) parameter(s), but got 0 "
                     "parameters"});
  EXPECT_EQ(immediate_count_messages("i32.add", 1),
            Messages{"Instruction 'i32.add' expects 0 parameter(s), but got 1 parameter"});
  EXPECT_EQ(immediate_count_messages("memory.copy", 3),
            Messages{"Instruction 'memory.copy' expects 0-2 (optional dest and src memory indices) parameter(s), but "
                     "got 3 parameters"});
  EXPECT_TRUE(immediate_count_messages("br_table", 3).empty());
  EXPECT_TRUE(immediate_count_messages("i32.load", 1).empty());
  EXPECT_TRUE(immediate_count_messages("i8x16.add", 4).empty());  // no row: not checked
}

// Correct flat sequences produce no findings. Folded heads are never counted here, because visit
// skips an instr_plain whose parent is a folded expression.
TEST(ImmediateCount, ValidPlainInstructionsGetNothing) {
  run_cases(Family::Counts, {
      {"memory, locals, calls, branches",
       "(module (memory 1) (func $f (param i32) (local $x i32) i32.const 0 i32.load 0 offset=4 local.set $x"
       " memory.size drop local.get 0 local.tee $x drop call $f block br 0 end i32.const 0 br_table 0 0 0))",
       {}},
      {"folded instructions get no immediate count", "(module (memory 1) (func (drop (i32.load 0 (i32.const 0)))))",
       {}},
  });
}

}  // namespace
}  // namespace quarnel::instr_checks_test
