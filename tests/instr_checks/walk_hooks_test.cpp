// The instruction checks as the tree walk runs them: which node gets which
// check, under which module conditions, in which order.

#include <gtest/gtest.h>

#include "module_findings.h"

namespace quarnel::instr_checks_test {
namespace {

// Family::All runs every check as the drivers do, so each case lists its findings from all checks
// in the order run_cases compares them.
TEST(WalkHooks, InstructionChecksInTheDrivers) {
  // The note carries severity 2 in the cases. atomic.fence names no memory and gets none, so only
  // two notes are expected.
  const std::string needs_shared =
      "Atomic operation 'i32.atomic.load' requires shared memory. Declare memory with 'shared' keyword: "
      "(memory 1 1 shared)";
  // A severity 4 hint. A plain i32.load $small names the 32-bit memory and gets none, while the
  // bare i32.load names memory 0, which is i64. The folded one is judged by memory 0 even though
  // it names $small.
  const std::string load64 = "'i32.load' on memory64 requires i64 address operand";
  // The lane error is expected twice, once through the folded node and once through its operator.
  // The underflow finding is the only one here with a code, "stack-underflow".
  run_cases(Family::All, {
      {"atomic notes, folded and plain, in a module with an unshared memory",
       "(module (memory 1) (func (drop (i32.atomic.load (i32.const 0))) i32.const 0 i32.atomic.load drop"
       " atomic.fence))",
       {{needs_shared, "i32.atomic.load (i32.const 0)", 0, 2}, {needs_shared, "i32.atomic.load", 1, 2}}},
      {"memory64 hints: a plain instruction by the memory it names, a folded one by memory 0",
       "(module (memory i64 1) (memory $small 1) (func (drop (i32.load $small (i32.const 0)))"
       " i32.const 0 i32.load $small drop i64.const 0 i32.load drop))",
       {{load64, "i32.load $small (i32.const 0)", 0, 4}, {load64, "[[i32.load]] drop", 0, 4}}},
      {"no memory64 hints without a 64-bit memory",
       "(module (memory 1) (func i32.const 0 memory.grow drop))", {}},
      {"a folded instruction's immediates are checked through the folded node and its operator",
       "(module (func (drop (i8x16.extract_lane_s 16 (v128.const i64x2 0 0)))))",
       {{"invalid lane index", "_s [[16]]"}, {"invalid lane index", "_s [[16]]"}}},
      {"memory arguments of folded and plain instructions",
       "(module (memory 1) (func (drop (i32.load align=8 (i32.const 0))) i32.const 0 i32.load offset=4294967296"
       " drop))",
       {{"alignment must not be larger than natural", "align=8"}, {"offset out of range", "offset=4294967296"}}},
      {"local initialisation comes before the unused locals",
       "(module (func (local $l (ref func)) (local $u i32) (drop (local.get $l))))",
       {{"uninitialized local", "local.get $l"}, {"Unused local $u", "$u", 0, 2}}},
      {"too few operands of a nested folded instruction",
       "(module (func (drop (i32.add (i32.const 1)))))",
       {{"Stack underflow: 'i32.add' requires 2 values but only 1 available on stack", "i32.add", 0, 1,
         "stack-underflow"},
        {"Instruction 'i32.add' expects 2 operands, but got 1", "i32.add (i32.const 1)"}}},
      {"inside a block body the earlier instructions may give the operands",
       "(module (func (drop (block (result i32) (i32.const 1) (i32.add (i32.const 2))))))", {}},
      {"a table.copy without indices copies within table 0",
       "(module (table 1 funcref) (func i32.const 0 i32.const 0 i32.const 0 table.copy))", {}},
  });
}

}  // namespace
}  // namespace quarnel::instr_checks_test
