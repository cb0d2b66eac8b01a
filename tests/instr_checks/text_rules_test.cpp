// The text rules behind the instruction checks: lane limits, natural
// alignments and local references.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics_core/alignment_checks.h"
#include "diagnostics_core/local_init.h"
#include "diagnostics_core/simd_checks.h"

namespace quarnel {
namespace {

// Each case pairs a mnemonic with the largest lane index simd_max_lane allows: one less than the
// lane count, so i16x8 gives 7 and i64x2 gives 1. The loadN_lane and storeN_lane forms take their
// lanes from N over 128 bits, so load16_lane has 8 lanes and 7. The shuffle's 31 spans the 32
// lanes of its two operands. A v8x16 prefix, a width of 0 or none, a non-lane op and an extra
// suffix all give nullopt.
TEST(SimdMaxLane, ByShapeAndWidth) {
  const std::vector<std::pair<std::string, std::optional<std::uint32_t>>> cases = {
      {"i8x16.shuffle", 31},         {"i8x16.extract_lane_s", 15}, {"i16x8.replace_lane", 7},
      {"i32x4.extract_lane", 3},     {"f32x4.replace_lane", 3},    {"i64x2.extract_lane", 1},
      {"f64x2.extract_lane", 1},     {"v128.load8_lane", 15},      {"v128.load16_lane", 7},
      {"v128.store32_lane", 3},      {"v128.store64_lane", 1},     {"v8x16.extract_lane", std::nullopt},
      {"v128.load0_lane", std::nullopt}, {"v128.load_lane", std::nullopt}, {"i8x16.add", std::nullopt},
      {"i8x16.shuffle_x", std::nullopt},
  };
  // Streaming the mnemonic names the failing case in the output.
  for (const auto& [mnemonic, max_lane] : cases) EXPECT_EQ(simd_max_lane(mnemonic), max_lane) << mnemonic;
}

TEST(MemoryArgument, NaturalAlignment) {
  const std::vector<std::pair<std::string, std::optional<std::uint64_t>>> cases = {
      {"i32.load8_s", 1},       {"i64.load32_u", 4},     {"i32.store16", 2},     {"i32.load", 4},
      {"f64.store", 8},         {"i64.store", 8},        {"f32.load", 4},        {"v128.load8x8_s", 8},
      {"v128.load32_zero", 4},  {"v128.load8_splat", 1}, {"v128.load64_lane", 8}, {"v128.store16_lane", 2},
      {"v128.load", 16},        {"v128.store", 16},      {"i16x8.load8x8_u", 8}, {"v8x16.load_splat", std::nullopt},
      {"i32x4.splat", std::nullopt},
      // atomic accesses
      {"i32.atomic.load", 4},   {"i64.atomic.store", 8}, {"i64.atomic.load32_u", 4}, {"i32.atomic.store8", 1},
      {"i32.atomic.rmw.add", 4}, {"i64.atomic.rmw.cmpxchg", 8}, {"i64.atomic.rmw16.xchg_u", 2},
      {"memory.atomic.notify", 4}, {"memory.atomic.wait32", 4}, {"memory.atomic.wait64", 8},
      {"i32.add", std::nullopt},
  };
  // Streaming the op names the failing case.
  for (const auto& [op, natural] : cases) EXPECT_EQ(natural_alignment(op), natural) << op;
}

TEST(LocalReference, NamesAndNumbers) {
  FunctionEntry f;
  f.params.push_back({.name = "$p", .value_type = ValType::I32});
  f.params.push_back({.name = "$x", .value_type = ValType::I32, .index = 1});
  // $x is also a parameter; the lookup below answers with the parameter's index.
  f.locals.push_back({.name = "$x", .value_type = ValType::I64, .is_local = true});
  f.locals.push_back({.name = "$l", .value_type = ValType::I64, .index = 1, .is_local = true});
  EXPECT_EQ(local_index_by_name("$p", f), 0u);
  EXPECT_EQ(local_index_by_name("$x", f), 1u);  // parameters first
  // $l is local 1 after two parameters, so its index is 2 + 1 = 3.
  EXPECT_EQ(local_index_by_name("$l", f), 3u);
  EXPECT_EQ(local_index_by_name("$none", f), std::nullopt);
  // 7 is past f's four entries and is still returned unchanged.
  EXPECT_EQ(local_index_by_name("+7", f), 7u);  // numbers are taken as written
  // A hex number is not read as an index and gives nullopt.
  EXPECT_EQ(local_index_by_name("0x1", f), std::nullopt);
}

}  // namespace
}  // namespace quarnel
