// Small WAT functions with their exact type-check findings: message, code,
// severity and range. Each case is one module; `at` names the source text of
// the node a finding is shown on.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnostics_core/semantic.h"
#include "support/parsed.h"
#include "type_check/finding.h"
#include "utils/node.h"

namespace quarnel::type_check_test {
namespace {

// One finding a case expects, written against the source text rather than as a Range. run_cases
// turns it into a Finding: `at` and `occurrence` go to test_support::span to get the range, and
// the severity is always 1. The code defaults to "type-mismatch", so only findings with another
// code (such as "stack-underflow", "unknown-label", "immutable-global" or "immutable-array") give
// a third field.
struct Expected {
  std::string message;
  // This text must occur in `source` exactly as written, spaces included. For example, "i64.const
  // 1" in "(module (func (result i32 i64) i64.const 1))" marks the range the finding is shown on.
  std::string at;          // the text of the node the finding is shown on
  std::string code = "type-mismatch";
  // Passed to span unchanged. Every case in this file keeps the default of 0, so each `at` text is
  // chosen to pick out the intended node without a higher index.
  int occurrence = 0;      // which occurrence of `at` in the source
};

// A case is one whole module plus its findings. The findings are listed in the order the checker
// reports them, because the comparison is between vectors. An empty list means the module must
// check with no finding at all, as in "unreachable then add". `name` is only streamed on failure
// to say which case broke.
struct Case {
  std::string name;
  std::string source;
  std::vector<Expected> findings;
};

// The findings of the type check of every function of the module.
std::vector<Finding> check_module(const std::string& text) {
  // Parses the module and builds the symbol table that both the function lookup and
  // check_function_body read below.
  test_support::ParsedDocument doc(text);
  // A syntax error does not stop the case. The findings are still collected and compared, but the
  // source text is printed so the bad input is easy to find.
  EXPECT_FALSE(ts_node_has_error(doc.root())) << text;
  const SymbolTable& table = doc.table();
  // One list for the whole module. Each check_function_body call appends to it, so findings from
  // several functions come out in source order.
  std::vector<DiagnosticRecord> records;
  // The lambda takes itself as `self` because a lambda cannot name itself when it recurses. It
  // goes down only through "module" and "module_field" nodes. Every other child kind (type, table,
  // memory, global, tag, data, elem) is skipped, so only function bodies are checked, and those
  // definitions are seen only through the symbol table.
  auto walk = [&](auto&& self, TSNode node) -> void {
    for_each_child(node, [&](TSNode child) {
      // The node kinds are matched as strings. A change to a grammar kind name makes the walk find
      // no functions, and every case that expects findings then fails.
      std::string_view kind = node_kind(child);
      if (kind == "module" || kind == "module_field") {
        self(self, child);
      } else if (kind == "module_field_func") {
        // The function entry is found by the start row and start byte of the func node. The entry
        // supplies the declared results that the body is checked against.
        const FunctionEntry* f =
            function_at_offset(table, ts_node_start_point(child).row, ts_node_start_byte(child));
        // When no entry is found, the body is checked against an empty result list. A function
        // declared with results would then be checked as if it returned nothing.
        check_function_body(child, text, table, f ? f->results : std::vector<ValType>{}, records);
      }
    });
  };
  // The walk starts at the root but looks only at its children, so the root's own kind never has
  // to match. A "module" child is then entered through the first branch.
  walk(walk, doc.root());
  // findings_of also expects every record's source to be "quarnel". It keeps an absent code as an
  // empty string, so an Expected must give an empty code to match such a record.
  return findings_of(records);
}

// Builds the expected findings for each case and compares them with what check_module produces.
// Finding's equality is the defaulted one, so message, code, severity and all four range fields
// must match exactly. On a mismatch, gtest prints both vectors through Finding's operator<< and
// then the case name.
void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    std::vector<Finding> expected;
    for (const Expected& e : c.findings)
      expected.push_back({e.message, e.code, 1, test_support::span(c.source, e.at, e.occurrence)});
    // EXPECT_EQ rather than ASSERT_EQ, so a failing case does not hide the cases after it in the
    // same list.
    EXPECT_EQ(check_module(c.source), expected) << c.name;
  }
}

// Stack depth and frame limits. In "value below the block", the i32 pushed outside the block
// cannot be seen inside it, so i32.eqz finds 0 values and gives a stack-underflow finding. The
// drop after `end` then takes that i32 with no further finding. "unreachable then add" shows that
// the stack after unreachable accepts missing operands and results. "present value after
// unreachable" shows that values pushed after it are still type-checked: f32 against i32.eqz. A
// surplus finding spans from the first leftover instruction to the last.
TEST(FunctionFindings, StackAndFrames) {
  run_cases({
      {"missing result", "(module (func (result i32) nop))",
       {{"type mismatch: expected 1 value on stack, found 0", "nop"}}},
      {"too few results", "(module (func (result i32 i64) i64.const 1))",
       {{"type mismatch: expected 2 values on stack, found 1", "i64.const 1"}}},
      {"wrong result", "(module (func (result i32) f32.const 1))",
       {{"type mismatch: expected i32, found f32", "f32.const 1"}}},
      {"surplus at the end", "(module (func i32.const 1 i32.const 2))",
       {{"type mismatch: block leaves 2 extra value(s) on stack", "i32.const 1 i32.const 2"}}},
      {"unreachable then add", "(module (func (result i32) unreachable i32.add))", {}},
      {"surplus after unreachable", "(module (func block unreachable i32.const 1 i32.const 2 end))",
       {{"type mismatch: block leaves 2 extra value(s) on stack", "block unreachable i32.const 1 i32.const 2 end"}}},
      {"present value after unreachable", "(module (func unreachable f32.const 1 i32.eqz drop))",
       {{"type mismatch: expected i32, found f32", "i32.eqz"}}},
      {"value below the block", "(module (func i32.const 1 block i32.eqz drop end drop))",
       {{"Stack underflow: 'i32.eqz' requires 1 value but only 0 available on stack", "i32.eqz", "stack-underflow"}}},
      {"block params underflow", "(module (func i32.const 1 block (param i32 i32) drop drop end))",
       {{"Stack underflow: 'block' requires 2 values but only 1 available on stack",
         "block (param i32 i32) drop drop end", "stack-underflow"}}},
      {"operand underflow", "(module (func (result i32) i32.const 1 i32.add))",
       {{"Stack underflow: 'i32.add' requires 2 values but only 1 available on stack", "i32.add",
         "stack-underflow"}}},
  });
}

// Block types, folded forms and legacy try. The flat `if (result i32) ... end` without else gives
// no finding, while the folded form gives "expected 1 value on stack, found 0" on the whole if.
// For "folded if params", the condition is popped first, leaving nothing for the param. In "an arm
// is checked where the next begins", the try arm leaves one extra i32, reported at `catch`. The
// catch $f arm then starts with the tag's f32, which fails the i32 result on the whole try.
TEST(FunctionFindings, BlocksAndFoldedExpressions) {
  run_cases({
      {"flat if without else", "(module (func (result i32) i32.const 1 if (result i32) i32.const 2 end))", {}},
      {"folded if without else",
       "(module (func (result i32) (if (result i32) (i32.const 1) (then (i32.const 2)))))",
       {{"type mismatch: expected 1 value on stack, found 0", "(if (result i32) (i32.const 1) (then (i32.const 2)))"}}},
      {"folded if with both arms",
       "(module (func (result i32) (if (result i32) (i32.const 1) (then (i32.const 2)) (else (i32.const 3)))))", {}},
      {"folded if params popped after the condition",
       "(module (func (if (param i32) (i32.const 1) (then drop) (else drop))))",
       {{"Stack underflow: 'if' requires 1 value but only 0 available on stack",
         "(if (param i32) (i32.const 1) (then drop) (else drop))", "stack-underflow"}}},
      {"flat if condition", "(module (func f32.const 0 if end))",
       {{"type mismatch: expected i32, found f32", "if end"}}},
      {"folded block results", "(module (func (result i32) (block (result i32) (i32.const 1))))", {}},
      {"flat block results", "(module (func (result i32) block (result i32) i32.const 1 end))", {}},
      {"block type use params",
       "(module (type $t (func (param i32) (result i64))) (func (result i64) (block (type $t) drop i64.const 1)))",
       {{"Stack underflow: 'block' requires 1 value but only 0 available on stack",
         "(block (type $t) drop i64.const 1)", "stack-underflow"}}},
      {"block type use results only",
       "(module (type $t (func (param i32) (result i64))) (func (result i64) block (type $t) (param) i64.const 1 end))",
       {}},
      {"folded operands first", "(module (func (result i32) (i32.add (i32.const 1) (i32.const 2))))", {}},
      {"folded operand of the wrong type", "(module (func (result i32) (i32.add (i32.const 1) (f32.const 2))))",
       {{"type mismatch: expected i32, found f32", "i32.add"}}},
      {"flat legacy try: each arm gives the results", "(module (func (result i32) try (result i32) i32.const 1 "
                                                      "catch_all i32.const 2 end))",
       {}},
      {"flat legacy try: a catch arm starts with the tag's params",
       "(module (tag $e (param i32)) (tag $f (param f32)) (func (result i32) try (result i32) i32.const 1 "
       "catch $e catch $f i32.trunc_f32_s catch_all i32.const 2 end))",
       {}},
      {"flat legacy try: an arm is checked where the next begins",
       "(module (tag $f (param f32)) (func (result i32) try (result i32) i32.const 1 i32.const 2 catch $f end))",
       {{"type mismatch: block leaves 1 extra value(s) on stack", "catch"},
        {"type mismatch: expected i32, found f32",
         "try (result i32) i32.const 1 i32.const 2 catch $f end"}}},
      {"folded legacy try", "(module (func (result i32) (try (result i32) (do nop) (catch_all nop))))", {}},
      {"folded legacy try without a clause", "(module (func (result i32) (try (result i32) (do (i32.const 1)))))",
       {}},
      {"loop params", "(module (func (result i32) i32.const 1 loop (param i32) (result i32) end))", {}},
  });
}

// call_indirect and its table. The index operand's type comes from the table. A type use alone
// refers to table 0, which takes an i32 index even when table 1 is i64. Naming table 1 beside the
// type use makes the i32 index a mismatch. In the chain case the stack is f32, i32 0, i32 2, i32
// 0. The first call pops 0 as its index and 2 as its param, and the second pops 0 as its index and
// then finds f32 where $v wants an i32.
TEST(FunctionFindings, CallIndirect) {
  // Shared type and table declarations spliced into several modules. The trailing space keeps them
  // apart from the "(func" that follows.
  const std::string types = "(type $ii (func (param i32) (result i64))) (table 1 funcref) ";
  run_cases({
      {"flat call_indirect", "(module " + types + "(func (result i64) i32.const 1 i32.const 0 call_indirect (type $ii)))",
       {}},
      {"flat call_indirect followed", "(module " + types +
           "(func i32.const 1 i32.const 0 call_indirect (type $ii) drop))", {}},
      {"a chain of flat call_indirect that ends the list: each call is checked",
       "(module (type $v (func (param i32))) (table 1 funcref) "
       "(func f32.const 1 i32.const 0 i32.const 2 i32.const 0 call_indirect (type $v) call_indirect 0 (type $v)))",
       {{"type mismatch: expected i32, found f32", "call_indirect 0 (type $v)"}}},
      {"folded call_indirect", "(module " + types +
           "(func (result i64) (call_indirect (type $ii) (f32.const 1) (i32.const 0))))",
       {{"type mismatch: expected i32, found f32", "(call_indirect (type $ii) (f32.const 1) (i32.const 0))"}}},
      {"inline signature", "(module (table 1 funcref) (func (result f64) f32.const 1 i32.const 0 "
                           "call_indirect (param f32) (result f64)))",
       {}},
      {"implicit type index", "(module (table 1 funcref) (func $f (param i64) (result i64) local.get 0) "
                              "(func (result i64) i64.const 1 i32.const 0 call_indirect (type 0)))",
       {}},
      {"table64 index", "(module " + types + "(table $t i64 1 funcref) "
           "(func (result i64) i32.const 1 i64.const 0 call_indirect $t (type $ii)))",
       {}},
      {"a type use alone names no table",
       "(module (table 1 funcref) (table i64 1 funcref) (type (func)) (type (func)) "
       "(func i32.const 0 call_indirect (type 1)))",
       {}},
      {"a folded type use alone names no table",
       "(module (table 1 funcref) (table i64 1 funcref) (type (func)) (type (func)) "
       "(func (call_indirect (type 1) (i32.const 0))))",
       {}},
      {"the table named beside the type use",
       "(module (table 1 funcref) (table i64 1 funcref) (type (func)) (type (func)) "
       "(func i32.const 0 call_indirect 1 (type 1)))",
       {{"type mismatch: expected i64, found i32", "call_indirect 1 (type 1)"}}},
      {"return_call_indirect results", "(module " + types +
           "(func (result i32) i32.const 1 i32.const 0 return_call_indirect (type $ii)))",
       {{"type mismatch: 'return_call_indirect $ii' returns (i64) but enclosing function returns (i32)",
         "return_call_indirect (type $ii)"}}},
  });
}

// Branch depths, label types, returns, catch clauses and select. A numeric depth past the frames
// gives unknown-label, while an unknown name gives nothing. In "br_table inconsistent", depths 0,
// 1 and 2 are blocks typed i32, i32 and i64, so the targets disagree. In "catch_all past the
// frames", depth 1 inside one block reaches the function frame and is accepted. With no block,
// depth 1 is unknown. The largest 64-bit depth appears unchanged in the message.
TEST(FunctionFindings, Branches) {
  run_cases({
      {"depth past the frames", "(module (func block br 5 end))",
       {{"unknown label 5", "br 5", "unknown-label"}}},
      {"unknown name", "(module (func block br $x end))", {}},
      {"br_if keeps the carried values", "(module (func (result i32) block (result i32) i32.const 1 i32.const 0 "
                                         "br_if 0 end))",
       {}},
      {"br carries the label types", "(module (func (result i32) block (result i32) f32.const 1 br 0 end))",
       {{"type mismatch: expected i32, found f32", "br 0"}}},
      {"br to a loop carries its params", "(module (func (result i32) i32.const 1 loop (param i32) (result i32) "
                                          "br 0 end))",
       {}},
      {"br_table inconsistent", "(module (func (result i64) block (result i64) block (result i32) block (result i32) "
                                "i64.const 1 i32.const 0 br_table 0 1 2 end end drop i64.const 2 end))",
       {{"type mismatch: br_table targets have inconsistent types", "br_table 0 1 2"}}},
      {"br_table reference targets that both accept the operand",
       "(module (type $t (func)) (func (param (ref null $t)) (result funcref) block (result funcref) "
       "block (result (ref null $t)) local.get 0 i32.const 0 br_table 0 1 end end))",
       {}},
      {"br_table targets of a numeric and a reference type",
       "(module (func (param i32) (result externref) (block $l1 (result externref) (drop (block $l2 (result i32) "
       "(br_table $l2 $l1 $l2 (ref.null extern) (local.get 0)))) (ref.null extern))))",
       {{"type mismatch: br_table targets have inconsistent types",
         "br_table $l2 $l1 $l2"}}},
      {"br_table reference targets, operand of unknown type",
       "(module (type $t (func)) (func (param i32) (result funcref) (block $l1 (result funcref) "
       "(block $l2 (result (ref null $t)) unreachable (br_table $l2 $l1 $l2 (local.get 0))))))",
       {}},
      {"br_table reference targets, an operand one of them does not take",
       "(module (type $t (func)) (func (param i32) (result funcref) (block $l1 (result funcref) "
       "(block $l2 (result (ref null $t)) (br_table $l1 $l2 (ref.null func) (local.get 0))))))",
       {{"type mismatch: expected (ref null $t), found funcref", "br_table $l1 $l2"}}},
      {"br_table unknown depth", "(module (func block i32.const 0 br_table 0 9 end))",
       {{"unknown label 9", "br_table 0 9", "unknown-label"}}},
      {"return", "(module (func (result i32) block f32.const 1 return end i32.const 0))",
       {{"type mismatch: expected i32, found f32", "return"}}},
      {"return_call results", "(module (func $g (result i64) i64.const 1)\n(func (result i32) return_call $g))",
       {{"type mismatch: 'return_call $g' returns (i64) but enclosing function returns (i32)", "return_call $g"}}},
      {"return_call non-null results", "(module (type $ft (func (result (ref func))))\n(func $g (type $ft) ref.func $g)\n"
                                       "(func (result (ref func)) return_call $g))",
       {}},
      {"return_call non-null results of a function sharing a line",
       "(module (func $a (result funcref) ref.null func) (func $b (result (ref func)) ref.func $b)\n"
       "(func (result (ref func)) return_call $b)\n(func (result (ref func)) return_call $a))",
       {{"type mismatch: 'return_call $a' returns (funcref) but enclosing function returns ((ref func))",
         "return_call $a"}}},
      {"return_call non-null results of a rec group type",
       "(module (rec (type $ft (func (result (ref func)))) (type $u (func)))\n(func $g (type $ft) ref.func $g)\n"
       "(func (result (ref func)) return_call $g))",
       {}},
      {"return_call non-null results without a declared type",
       "(module (func $g (result (ref func)) ref.func $g)\n(func (result (ref func)) return_call $g))", {}},
      {"return_call_indirect inline non-null results",
       "(module (table 1 funcref) (func (result (ref func)) i32.const 0 return_call_indirect (result (ref func))))",
       {}},
      {"return_call_indirect inline nullable results",
       "(module (table 1 funcref) (func (result (ref func)) i32.const 0 return_call_indirect (result funcref)))",
       {{"type mismatch: 'return_call_indirect' returns (funcref) but enclosing function returns ((ref func))",
         "return_call_indirect (result funcref)"}}},
      {"br_on_cast to a supertype label", "(module (func (param anyref) block (result i31ref) local.get 0 "
                                          "br_on_cast 0 anyref i31ref drop unreachable end drop))",
       {}},
      {"br_on_cast with the types swapped", "(module (func (param anyref) block (result i31ref) local.get 0 "
                                            "br_on_cast 0 i31ref anyref drop unreachable end drop))",
       {{"type mismatch", "br_on_cast 0 i31ref anyref"}}},
      {"br_on_null", "(module (func (param externref) (result (ref extern)) block local.get 0 br_on_null 0 return end "
                     "unreachable))",
       {}},
      {"catch_all to a label with results", "(module (func block (result i32) try_table (catch_all 0) end "
                                            "i32.const 0 end drop))",
       {{"type mismatch", "(catch_all 0)"}}},
      {"catch_all past the frames", "(module (func block try_table (catch_all 1) end end))", {}},
      {"catch_all past the frames, reported",
       "(module (func try_table (catch_all 1) end))",
       {{"unknown label 1", "(catch_all 1)", "unknown-label"}}},
      {"catch_all with the largest depth", "(module (func block (result i32) try_table (catch_all 18446744073709551615) "
                                           "end i32.const 0 end drop))",
       {{"unknown label 18446744073709551615", "(catch_all 18446744073709551615)", "unknown-label"}}},
      {"catch_all_ref carries a non-null exnref", "(module (func block (result i32) try_table (catch_all_ref 0) end "
                                                  "i32.const 0 end drop))",
       {{"type mismatch", "(catch_all_ref 0)"}}},
      {"catch_all_ref to a label of exnref", "(module (func block (result exnref) try_table (catch_all_ref 0) end "
                                             "ref.null exn end drop))",
       {}},
      {"catch with the tag's params", "(module (tag $e (param i32)) (func block (result i32) "
                                      "try_table (catch $e 0) end i32.const 0 end drop))",
       {}},
      {"untyped select of different types", "(module (func (result i32) i32.const 1 f64.const 2 i32.const 0 select "
                                            "drop i32.const 0))",
       {{"type mismatch: select operands have different types (I32 vs F64)", "select"}}},
      {"untyped select of references", "(module (func (param funcref funcref) local.get 0 local.get 1 i32.const 0 "
                                       "select drop))",
       {{"type mismatch: select without type annotation requires numeric operands", "select"}}},
      {"typed select", "(module (func (param funcref funcref) (result funcref) local.get 0 local.get 1 i32.const 0 "
                       "select (result funcref)))",
       {}},
  });
}

// Mutability and element-type checks on globals, arrays and tables. For the immutable global, two
// findings share one range. The type mismatch of the f32 operand comes before the immutable-global
// finding, and the vector comparison depends on that order.
TEST(FunctionFindings, ItemChecks) {
  run_cases({
      {"immutable global", "(module (global $g i32 (i32.const 0)) (func f32.const 1 global.set $g))",
       {{"type mismatch: expected i32, found f32", "global.set $g"},
        {"global is immutable", "global.set $g", "immutable-global"}}},
      {"mutable global", "(module (global $g (mut i32) (i32.const 0)) (func i32.const 1 global.set 0))", {}},
      {"immutable array", "(module (type $a (array i32)) (func (param (ref $a)) local.get 0 i32.const 0 "
                          "i32.const 1 array.set $a))",
       {{"immutable array", "array.set $a", "immutable-array"}}},
      {"array.init_data of references", "(module (type $a (array (mut funcref))) (data $d \"\") "
                                        "(func (param (ref $a)) local.get 0 i32.const 0 i32.const 0 i32.const 0 "
                                        "array.init_data $a $d))",
       {{"array type is not numeric or vector", "array.init_data $a $d"}}},
      {"array.copy of other element types", "(module (type $a (array (mut i32))) (type $b (array (mut f32))) "
                                            "(func (param (ref $a) (ref $b)) local.get 0 i32.const 0 local.get 1 "
                                            "i32.const 0 i32.const 1 array.copy $a $b))",
       {{"array types do not match", "array.copy $a $b"}}},
      {"table.init element types", "(module (table $t 1 externref) (elem $e func) (func i32.const 0 i32.const 0 "
                                   "i32.const 0 table.init $t $e))",
       {{"type mismatch", "table.init $t $e"}}},
      {"table.copy element types", "(module (table $a 1 externref) (table $b 1 funcref) (func i32.const 0 "
                                   "i32.const 0 i32.const 0 table.copy $a $b))",
       {{"type mismatch", "table.copy $a $b"}}},
  });
}

// Operand and result types that depend on immediates: memory and table index width, array element
// type and length, struct field, lane and local. For memory.copy $s $b, the destination $s is
// 32-bit, the source $b is 64-bit and the size is 32-bit, so the third i64 is a mismatch.
// array.new_fixed with 4294967295 reports the length as written in an underflow finding. After
// unreachable, the 2^64−1 length instead reports the f32 type mismatch.
TEST(FunctionFindings, OperandAndResultTypesFromImmediates) {
  run_cases({
      {"memory64 load", "(module (memory i64 1) (func (result i64) i32.const 0 i64.load))",
       {{"type mismatch: expected i64, found i32", "i64.load"}}},
      {"memory64 store and size", "(module (memory i64 1) (func (result i64) i64.const 0 i32.const 1 i32.store "
                                  "memory.size))",
       {}},
      {"second memory by name", "(module (memory 1) (memory $m i64 1) (func i32.const 0 f32.load $m drop))",
       {{"type mismatch: expected i64, found i32", "f32.load $m"}}},
      {"memory.copy from a 32-bit to a 64-bit memory", "(module (memory $s 1) (memory $b i64 1) "
                                                       "(func i64.const 0 i32.const 0 i32.const 0 memory.copy $b $s))",
       {}},
      {"memory.copy size of mixed memories is 32-bit", "(module (memory $s 1) (memory $b i64 1) "
                                                       "(func i32.const 0 i64.const 0 i64.const 0 memory.copy $s $b))",
       {{"type mismatch: expected i32, found i64", "memory.copy $s $b"}}},
      {"memory.copy between 64-bit memories", "(module (memory i64 1) (func i64.const 0 i64.const 0 i64.const 0 "
                                              "memory.copy))",
       {}},
      {"memory.init with its data segment alone", "(module (memory 1) (memory i64 1) (data \"\") (data \"\") "
                                                  "(func i32.const 0 i32.const 0 i32.const 0 memory.init 1))",
       {}},
      {"memory.init with a memory and a data segment", "(module (memory 1) (memory $b i64 1) (data $d \"\") "
                                                       "(func i64.const 0 i32.const 0 i32.const 0 memory.init $b $d))",
       {}},
      {"atomic read-modify-write on memory64", "(module (memory i64 1 1 shared) (func (param i64) (result i64) "
                                               "(i32.atomic.rmw.add (local.get 0) (i32.const 1)) drop "
                                               "local.get 0 i64.const 1 i64.const 2 i64.atomic.rmw.cmpxchg))",
       {}},
      {"atomic wait and notify on memory64", "(module (memory i64 1 1 shared) (func (param i64) (result i32) "
                                             "(memory.atomic.wait32 (local.get 0) (i32.const 0) (i64.const -1)) "
                                             "drop local.get 0 i32.const 1 memory.atomic.notify))",
       {}},
      {"atomic address of i32 on memory64", "(module (memory i64 1 1 shared) (func (result i32) "
                                            "i32.const 0 i32.const 1 i32.atomic.rmw.xchg))",
       {{"type mismatch: expected i64, found i32", "i32.atomic.rmw.xchg"}}},
      {"table.copy between 64 and 32 bits", "(module (table $a i64 1 funcref) (table $b 1 funcref) "
                                            "(func i32.const 0 i32.const 0 i32.const 0 table.copy $a $b))",
       {{"type mismatch: expected i64, found i32", "table.copy $a $b"}}},
      {"array.fill of packed i8", "(module (type $a (array (mut i8))) (func (param (ref $a)) local.get 0 "
                                  "i32.const 0 i64.const 7 i32.const 1 array.fill $a))",
       {{"type mismatch: expected i32, found i64", "array.fill $a"}}},
      {"array.new_fixed", "(module (type $a (array f32)) (func (result (ref $a)) f32.const 1 i32.const 2 "
                          "f32.const 3 array.new_fixed $a 3))",
       {{"type mismatch: expected f32, found i32", "array.new_fixed $a 3"}}},
      {"array.new_fixed of the largest length", "(module (type $a (array i32)) (func (result (ref $a)) i32.const 1 "
                                                "array.new_fixed $a 4294967295))",
       {{"Stack underflow: 'array.new_fixed' requires 4294967295 values but only 1 available on stack",
         "array.new_fixed $a 4294967295", "stack-underflow"}}},
      {"array.new_fixed of a huge length in unreachable code",
       "(module (type $a (array i32)) (func (result (ref $a)) unreachable f32.const 1 "
       "(array.new_fixed $a 18446744073709551615)))",
       {{"type mismatch: expected i32, found f32", "array.new_fixed $a 18446744073709551615"}}},
      {"struct.get of a packed field", "(module (type $s (struct (field i16) (field $x f64))) "
                                       "(func (param (ref $s)) (result i32) local.get 0 struct.get_s $s 0))",
       {}},
      {"struct.get by field name", "(module (type $s (struct (field i16) (field $x f64))) "
                                   "(func (param (ref $s)) (result i32) local.get 0 struct.get $s $x))",
       {{"type mismatch: expected i32, found f64", "local.get 0 struct.get $s $x"}}},
      {"quoted and plain names of a field and a parameter meet",
       "(module (type $s (struct (field $\"x\" f64))) (func (param $p (ref $s)) (result i32) "
       "local.get $\"p\" struct.get $s $x))",
       {{"type mismatch: expected i32, found f64", "local.get $\"p\" struct.get $s $x"}}},
      {"quoted and plain names of a label meet",
       "(module (func block $b (result i32) f32.const 1 br $\"b\" end drop))",
       {{"type mismatch: expected i32, found f32", "br $\"b\""}}},
      {"locals and params by name and number", "(module (func (param $p f32) (result i64) (local $l i64) "
                                               "local.get $p local.set 1 local.get $l))",
       {{"type mismatch: expected i64, found f32", "local.set 1"}}},
      {"unknown local and function", "(module (func i32.const 1 local.set 5 call $nope throw $nope))", {}},
      {"call params", "(module (func $f (param i32 f32)) (func i32.const 1 i64.const 2 call $f))",
       {{"type mismatch: expected f32, found i64", "call $f"}}},
      {"call_ref params and reference", "(module (type $ft (func (param i32) (result i32))) "
                                        "(func (param (ref $ft)) (result i32) i32.const 1 local.get 0 call_ref $ft))",
       {}},
      {"throw a tag's params", "(module (tag $e (param f64)) (func i32.const 1 throw $e))",
       {{"type mismatch: expected f64, found i32", "throw $e"}}},
      {"ref.func of a typed function", "(module (type $ft (func)) (func $f (type $ft)) "
                                       "(func (result (ref $ft)) ref.func $f))",
       {}},
      {"simd lanes", "(module (func (result i32) v128.const i32x4 1 2 3 4 f32.const 1 i32x4.replace_lane 0 "
                     "i32x4.extract_lane 1))",
       {{"type mismatch: expected i32, found f32", "i32x4.replace_lane 0"}}},
  });
}

}  // namespace
}  // namespace quarnel::type_check_test
