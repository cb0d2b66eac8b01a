// Lane indices, memory-argument offsets and alignments, and struct fields.

#include <gtest/gtest.h>

#include "module_findings.h"

namespace quarnel::instr_checks_test {
namespace {

// Message expected for each lane index outside its shape's range.
const std::string LANE = "invalid lane index";
// One v128 operand reused by every lane case. Its value plays no part in the lane checks.
const std::string V = "(v128.const i64x2 0 0)";

// A function body (folded or flat) in a module with one 32-bit memory.
std::string body(const std::string& instructions) {
  // The single memory is 32-bit, so a memory offset must fit in 32 bits.
  return "(module (memory 1) (func " + instructions + "))";
}

// Valid lanes run from 0 to the lane count minus 1. So i8x16 allows 15, i16x8 rejects 8, f64x2
// rejects 2, and load16_lane has 128 / 16 = 8 lanes and rejects 8. Each i8x16.shuffle immediate
// must be below 32, since it picks from two 16-byte vectors. A leading plus sign is accepted, but
// hexadecimal lanes are not read, so 0x10 draws nothing. In store64_lane 0 1, the 0 is a memory
// index and 1 is the lane.
TEST(LaneIndex, ExtractReplaceShuffleAndLaneMemoryAccess) {
  run_cases(Family::Immediates, {
      {"largest lane", body("(drop (i8x16.extract_lane_s 15 " + V + "))"), {}},
      {"one past the largest", body("(drop (i8x16.extract_lane_u 16 " + V + "))"), {{LANE, "_u [[16]]"}}},
      {"negative", body("(drop (i8x16.extract_lane_s -1 " + V + "))"), {{LANE, "-1"}}},
      {"leading plus", body("(drop (i8x16.extract_lane_s +3 " + V + "))"), {}},
      {"hexadecimal lanes are not read", body("(drop (i8x16.extract_lane_s 0x10 " + V + "))"), {}},
      {"replace_lane of i16x8", body("(drop (i16x8.replace_lane 8 " + V + " (i32.const 0)))"),
       {{LANE, "replace_lane [[8]]"}}},
      {"f64x2 lanes", body("(drop (f64x2.extract_lane 1 " + V + ")) (drop (f64x2.extract_lane 2 " + V + "))"),
       {{LANE, "extract_lane [[2]]"}}},
      {"one shuffle lane out of range",
       body("(drop (i8x16.shuffle 0 1 2 3 4 5 6 7 8 9 10 11 12 13 32 31 " + V + " " + V + "))"), {{LANE, "32"}}},
      {"lane load", body("(drop (v128.load16_lane 8 (i32.const 0) " + V + "))"), {{LANE, "load16_lane [[8]]"}}},
      {"lane store with a memory index", body("(v128.store64_lane 0 1 (i32.const 0) " + V + ")"), {}},
      {"flat lane instruction", body(V + " i64x2.extract_lane 2 drop"), {{LANE, "extract_lane [[2]]"}}},
  });
}

// The largest allowed offset is 4294967295, written with separators or in hexadecimal. With no
// memory at all the 32-bit limit still applies. Memory 0's index type decides, so naming the
// 32-bit $small does not limit an offset when memory 0 is i64.
TEST(MemoryArgument, OffsetRange) {
  // 4294967296 is 2^32, one past the largest 32-bit offset.
  const std::string too_far = "(drop (i32.load offset=4294967296 (i32.const 0)))";
  run_cases(Family::Immediates, {
      {"beyond 32 bits on a 32-bit memory", "(module (memory 1) (func " + too_far + "))",
       {{"offset out of range", "offset=4294967296"}}},
      {"no memory at all", "(module (func " + too_far + "))", {{"offset out of range", "offset=4294967296"}}},
      {"the largest 32-bit offset, with separators and in hexadecimal",
       body("(drop (i32.load offset=4_294_967_295 (i32.const 0))) (drop (i32.load offset=0xFFFF_FFFF (i32.const 0)))"),
       {}},
      {"memory 0 is 64-bit, whichever memory is named",
       "(module (memory i64 1) (memory $small 1) (func (drop (i32.load $small offset=4294967296 (i64.const 0)))))",
       {}},
  });
}

// An align value must be a nonzero power of two no larger than the access width in bytes. That
// width is 4 for i32.load, 1 for load8_u and rmw8, 2 for load16_s, and 4 for load32_lane and
// memory.atomic.notify. When both the offset and the alignment are wrong, the offset finding comes
// first.
TEST(MemoryArgument, Alignment) {
  const std::string POWER = "alignment must be a power of 2";
  const std::string NATURAL = "alignment must not be larger than natural";
  run_cases(Family::Immediates, {
      {"not a power of two", body("(drop (i32.load align=3 (i32.const 0)))"), {{POWER, "align=3"}}},
      {"zero", body("(drop (i32.load offset=4 align=0 (i32.const 0)))"), {{POWER, "align=0"}}},
      {"larger than a word", body("(drop (i32.load align=8 (i32.const 0)))"), {{NATURAL, "align=8"}}},
      {"larger than a narrow load", body("i32.const 0 i32.load8_u align=2 drop"), {{NATURAL, "align=2"}}},
      {"natural alignments", body("(drop (i64.load align=8 (i32.const 0))) (drop (v128.load align=16 (i32.const 0)))"),
       {}},
      {"lane access", body("(drop (v128.load32_lane align=8 1 (i32.const 0) " + V + "))"),
       {{NATURAL, "align=8"}}},
      {"both offset and alignment, offset first",
       body("(drop (i32.load16_s offset=0x1_0000_0000 align=4 (i32.const 0)))"),
       {{"offset out of range", "offset=0x1_0000_0000"}, {NATURAL, "align=4"}}},
      {"atomic accesses at their natural alignment",
       body("(drop (i32.atomic.load offset=4 align=4 (i32.const 0))) "
            "(drop (i64.atomic.rmw16.add_u align=2 (i32.const 0) (i64.const 1))) "
            "(drop (memory.atomic.wait64 0 align=8 (i32.const 0) (i64.const 0) (i64.const -1)))"),
       {}},
      {"atomic accesses above it", body("(drop (i32.atomic.rmw8.xchg_u align=2 (i32.const 0) (i32.const 1)))"
                                        " i32.const 0 i32.const 1 memory.atomic.notify align=8 drop"),
       {{NATURAL, "align=2"}, {NATURAL, "align=8"}}},
      {"atomic alignment not a power of two", body("i32.const 0 i64.atomic.load align=6 drop"), {{POWER, "align=6"}}},
  });
}

TEST(StructField, TypeFieldPackingAndMutability) {
  const std::string types =
      "(module (type $s (struct (field $a i32) (field $b (mut i8)))) (type $t (struct)) (type $u (struct))"
      " (type $arr (array i32)) (func (param $r (ref null $s)) (param $q (ref null $arr)) ";
  // Closes the function and the module that types leaves open.
  auto with = [&](const std::string& instructions) { return types + instructions + "))"; };
  run_cases(Family::Immediates, {
      {"array type by name", with("(drop (struct.get $arr 0 (local.get $q)))"),
       {{"struct.get/set used on non-struct type $arr", "struct.get $arr 0"}}},
      {"array type by number", with("(drop (struct.get 3 0 (local.get $q)))"),
       {{"struct.get/set used on non-struct type 3", "struct.get 3 0"}}},
      {"unknown field name", with("(drop (struct.get $s $c (local.get $r)))"),
       {{"unknown field $c", "struct.get $s $c"}}},
      {"field number beyond the fields", with("(drop (struct.get $s 7 (local.get $r)))"),
       {{"unknown field 7", "struct.get $s 7"}}},
      {"unknown types are left to the reference checks", with("(drop (struct.get $none 0 (local.get $r)))"), {}},
      {"signed get of an i32 field", with("(drop (struct.get_s $s $a (local.get $r)))"),
       {{"struct.get_s requires a packed storage type (i8 or i16), but field 0 has type i32", "struct.get_s $s $a"}}},
      {"unsigned get of an i8 field", with("(drop (struct.get_u $s 1 (local.get $r)))"), {}},
      {"set of an immutable field", with("(struct.set $s $a (local.get $r) (i32.const 1))"),
       {{"immutable field", "struct.set $s $a"}}},
      {"set of a mutable field, flat", with("local.get $r i32.const 1 struct.set $s 1"), {}},
  });
}

}  // namespace
}  // namespace quarnel::instr_checks_test
