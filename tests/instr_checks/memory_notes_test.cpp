// The shared-memory warning on atomic instructions and the memory64 hints.

#include <gtest/gtest.h>

#include "module_findings.h"

namespace quarnel::instr_checks_test {
namespace {

// Full text of the warning for one atomic mnemonic.
std::string needs_shared(const std::string& mnemonic) {
  return "Atomic operation '" + mnemonic +
         "' requires shared memory. Declare memory with 'shared' keyword: (memory 1 1 shared)";
}

// Per visit, the warning needs at least one memory and no shared one, so "no memory" expects
// nothing. atomic.fence is not flagged. Each expected entry's 0 selects the first occurrence of
// its text.
TEST(SharedMemoryNote, AtomicInstructions) {
  const std::string atomics =
      "(func (drop (i32.atomic.load (i32.const 0))) i32.const 0 i32.const 1 memory.atomic.notify drop atomic.fence))";
  run_cases(Family::MemoryNotes, {
      {"one unshared memory", "(module (memory 1)" + atomics,
       {{needs_shared("i32.atomic.load"), "i32.atomic.load (i32.const 0)", 0, 2},
        {needs_shared("memory.atomic.notify"), "memory.atomic.notify", 0, 2}}},
      {"a shared memory", "(module (memory 1 1 shared)" + atomics, {}},
      {"one shared and one unshared memory", "(module (memory 1 1 shared) (memory 1)" + atomics, {}},
      {"no memory", "(module" + atomics, {}},
  });
}

TEST(Memory64Notes, SizesAddressesAndRanges) {
  // $d gives memory.init a segment to name. Later functions are appended to this after each
  // module's memory declarations.
  const std::string functions =
      " (data $d \"\")"
      " (func (drop (memory.grow (i64.const 1))) memory.size drop"
      " (drop (i32.load (i64.const 0))) (memory.fill (i64.const 0) (i32.const 0) (i64.const 0))"
      " (memory.init $d (i64.const 0) (i32.const 0) (i32.const 0))"
      " i32.const 0 i32.load $small drop (drop (i32.load $small (i32.const 0)))))";
  const std::string GROW = "'memory.grow' on memory64 returns i64 and takes i64 delta parameter";
  const std::string SIZE = "'memory.size' on memory64 returns i64";
  const std::string LOAD = "'i32.load' on memory64 requires i64 address operand";
  const std::string FILL = "'memory.fill' on memory64 requires i64 address operands";
  // With memory 0 at i64, hints go to memory.grow, memory.size, memory.fill and both folded
  // i32.loads. memory.init and the flat load naming $small get none. With only 32-bit memories
  // nothing is reported.
  run_cases(Family::MemoryNotes, {
      {"64-bit memory 0", "(module (memory i64 1) (memory $small 1)" + functions,
       {{GROW, "memory.grow (i64.const 1)", 0, 4},
        {SIZE, "memory.size", 0, 4},
        {LOAD, "i32.load (i64.const 0)", 0, 4},
        {FILL, "memory.fill (i64.const 0) (i32.const 0) (i64.const 0)", 0, 4},
        // The folded form does not name its memory directly: memory 0 decides.
        {LOAD, "i32.load $small (i32.const 0)", 0, 4}}},
      {"only 32-bit memories", "(module (memory 1) (memory $small 1)" + functions, {}},
  });
}

}  // namespace
}  // namespace quarnel::instr_checks_test
