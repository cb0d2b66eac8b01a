/*
 * Gives expected results of simd_arity for a wide set of mnemonics and checks each one. It also
 * checks that the instruction table has no row for any word simd_arity answers. Each result pair
 * reads as operands taken and then results given: a store takes an address and a vector and leaves
 * nothing. The cases cover every lane shape and instruction family, and they also cover words that
 * must give no counts.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "diagnostics_core/arity.h"

namespace quarnel {
namespace {

using Counts = std::optional<std::pair<std::size_t, std::size_t>>;

// One mnemonic and its expected counts, with NONE where simd_arity must return no value.
struct SimdCase {
  std::string_view mnemonic;
  Counts expected;
};

// NONE means simd_arity declines the word entirely.
constexpr Counts NONE = std::nullopt;
// For example, BINARY = {2, 1}: i8x16.add takes two vectors and leaves one.
constexpr Counts UNARY = std::pair<std::size_t, std::size_t>{1, 1};
constexpr Counts BINARY = std::pair<std::size_t, std::size_t>{2, 1};
constexpr Counts TERNARY = std::pair<std::size_t, std::size_t>{3, 1};
// Plain stores and lane stores share this shape: both take an address and a vector and push
// nothing.
constexpr Counts STORE = std::pair<std::size_t, std::size_t>{2, 0};
// v128.const takes its value from immediates, so it pops nothing and pushes one vector.
constexpr Counts CONSTANT = std::pair<std::size_t, std::size_t>{0, 1};

// "v128." words are matched by name, so near misses like "v128.not_" and "v128.add" give none.
// After a valid lane shape, any unnamed operator, even an empty one, counts as binary. Lane loads
// are binary because they take an address and the vector whose lane they replace. Matching is case
// and space sensitive, and "i8x8" is not a shape.
const SimdCase SIMD_CASES[] = {
    // v128 instructions.
    {"v128.const", CONSTANT},
    {"v128.not", UNARY},
    {"v128.any_true", UNARY},
    {"v128.and", BINARY},
    {"v128.or", BINARY},
    {"v128.xor", BINARY},
    {"v128.andnot", BINARY},
    {"v128.bitselect", TERNARY},
    {"v128.load", UNARY},
    {"v128.load8x8_s", UNARY},
    {"v128.load32x2_u", UNARY},
    {"v128.load8_splat", UNARY},
    {"v128.load64_splat", UNARY},
    {"v128.load32_zero", UNARY},
    {"v128.load64_zero", UNARY},
    {"v128.load8_lane", BINARY},
    {"v128.load64_lane", BINARY},
    {"v128.store", STORE},
    {"v128.store8_lane", STORE},
    {"v128.store16_lane", STORE},
    {"v128.store64_lane", STORE},
    // "v128." mnemonics that no rule names.
    {"v128.", NONE},
    {"v128.add", NONE},
    {"v128.bitmask", NONE},
    {"v128.not_", NONE},
    // Splat, on every shape.
    {"i8x16.splat", UNARY},
    {"i16x8.splat", UNARY},
    {"i32x4.splat", UNARY},
    {"i64x2.splat", UNARY},
    {"f32x4.splat", UNARY},
    {"f64x2.splat", UNARY},
    // Lane access.
    {"i8x16.extract_lane_s", UNARY},
    {"i8x16.extract_lane_u", UNARY},
    {"i16x8.extract_lane_s", UNARY},
    {"i32x4.extract_lane", UNARY},
    {"i64x2.extract_lane", UNARY},
    {"f32x4.extract_lane", UNARY},
    {"f64x2.extract_lane", UNARY},
    {"i8x16.replace_lane", BINARY},
    {"i16x8.replace_lane", BINARY},
    {"i64x2.replace_lane", BINARY},
    {"f32x4.replace_lane", BINARY},
    {"f64x2.replace_lane", BINARY},
    // Shuffle and swizzle.
    {"i8x16.shuffle", BINARY},
    {"i8x16.swizzle", BINARY},
    // Reductions to a scalar.
    {"i8x16.all_true", UNARY},
    {"i64x2.all_true", UNARY},
    {"i8x16.bitmask", UNARY},
    {"i32x4.bitmask", UNARY},
    // Unary lane-wise operations.
    {"i8x16.abs", UNARY},
    {"i8x16.neg", UNARY},
    {"i8x16.popcnt", UNARY},
    {"i64x2.abs", UNARY},
    {"f32x4.sqrt", UNARY},
    {"f32x4.ceil", UNARY},
    {"f32x4.floor", UNARY},
    {"f64x2.trunc", UNARY},
    {"f64x2.nearest", UNARY},
    {"f64x2.neg", UNARY},
    // Conversions.
    {"i16x8.extend_low_i8x16_s", UNARY},
    {"i64x2.extend_high_i32x4_u", UNARY},
    {"i16x8.extadd_pairwise_i8x16_s", UNARY},
    {"i32x4.extadd_pairwise_i16x8_u", UNARY},
    {"f32x4.convert_i32x4_s", UNARY},
    {"f64x2.convert_low_i32x4_s", UNARY},
    {"f64x2.convert_low_i32x4_u", UNARY},
    {"f64x2.promote_low_f32x4", UNARY},
    {"f32x4.demote_f64x2_zero", UNARY},
    {"i32x4.trunc_sat_f32x4_s", UNARY},
    {"i32x4.trunc_sat_f32x4_u", UNARY},
    {"i32x4.trunc_sat_f64x2_s_zero", UNARY},
    {"i32x4.trunc_sat_f64x2_u_zero", UNARY},
    {"i8x16.narrow_i16x8_s", BINARY},
    {"i16x8.narrow_i32x4_u", BINARY},
    // Binary arithmetic, saturating and averaging forms, min and max.
    {"i8x16.add", BINARY},
    {"i16x8.add_sat_s", BINARY},
    {"i8x16.sub_sat_u", BINARY},
    {"i32x4.mul", BINARY},
    {"i64x2.sub", BINARY},
    {"i8x16.avgr_u", BINARY},
    {"i16x8.q15mulr_sat_s", BINARY},
    {"i32x4.min_s", BINARY},
    {"i8x16.max_u", BINARY},
    {"f32x4.div", BINARY},
    {"f64x2.min", BINARY},
    {"f32x4.pmax", BINARY},
    {"f64x2.pmin", BINARY},
    // Shifts (vector and scalar count).
    {"i8x16.shl", BINARY},
    {"i32x4.shr_s", BINARY},
    {"i64x2.shr_u", BINARY},
    // Comparisons.
    {"i8x16.eq", BINARY},
    {"i16x8.lt_u", BINARY},
    {"i64x2.ge_s", BINARY},
    {"f32x4.ne", BINARY},
    {"f64x2.le", BINARY},
    // Dot products and extending multiplications.
    {"i32x4.dot_i16x8_s", BINARY},
    {"i16x8.extmul_low_i8x16_s", BINARY},
    {"i64x2.extmul_high_i32x4_u", BINARY},
    // Relaxed SIMD.
    {"f32x4.relaxed_madd", TERNARY},
    {"f64x2.relaxed_nmadd", TERNARY},
    {"i8x16.relaxed_laneselect", TERNARY},
    {"i64x2.relaxed_laneselect", TERNARY},
    {"i32x4.relaxed_dot_i8x16_i7x16_add_s", TERNARY},
    {"i32x4.relaxed_trunc_f32x4_s", UNARY},
    {"i32x4.relaxed_trunc_f64x2_u_zero", UNARY},
    {"i8x16.relaxed_swizzle", BINARY},
    {"f32x4.relaxed_min", BINARY},
    {"f64x2.relaxed_max", BINARY},
    {"i16x8.relaxed_q15mulr_s", BINARY},
    {"i16x8.relaxed_dot_i8x16_i7x16_s", BINARY},
    // Any other operator after a lane shape counts as binary.
    {"i8x16.frobnicate", BINARY},
    {"i8x16.", BINARY},
    // Not SIMD mnemonics.
    {"i32.add", NONE},
    {"i32.load", NONE},
    {"v128", NONE},
    {"i8x16", NONE},
    {"I8X16.ADD", NONE},
    {" i8x16.add", NONE},
    {"V128.const", NONE},
    {"i8x8.add", NONE},
    {"", NONE},
};

// The mnemonic is printed in quotes so that an empty or space-led word is visible in a failure.
TEST(SimdArity, CountsFollowFromTheMnemonic) {
  for (const SimdCase& c : SIMD_CASES) {
    EXPECT_EQ(simd_arity(c.mnemonic), c.expected) << "'" << c.mnemonic << "'";
  }
}

// Only cases with counts are checked, since a table row for a SIMD word would make the two sources
// overlap. NONE cases such as "i32.add" are skipped because the table may answer them.
TEST(SimdArity, TableHasNoRowForSimdMnemonics) {
  for (const SimdCase& c : SIMD_CASES) {
    // The optional is true only when simd_arity is expected to give counts.
    if (c.expected) {
      EXPECT_EQ(lookup_instruction_arity(c.mnemonic), nullptr) << c.mnemonic;
    }
  }
}

}  // namespace
}  // namespace quarnel
