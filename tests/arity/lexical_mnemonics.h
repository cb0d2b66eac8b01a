// The instruction mnemonics of the WAT lexer, list by list, as the grammar's
// token definitions spell them (SIMD lane and shuffle mnemonics, which the
// lexer assembles from pieces, and relaxed-SIMD mnemonics, which it matches by
// pattern, are not words of any list).
#pragma once

#include <span>
#include <string_view>

namespace quarnel::lexical_mnemonics {

// Structured control keywords.
inline constexpr std::string_view STRUCTURED_CONTROL[] = {
    "block", "loop", "if", "then", "else", "end", "try_table", "try", "do", "catch", "catch_all",
    "catch_ref", "catch_all_ref", "delegate"};

// Instructions whose immediates have a shape of their own (one keyword token each).
inline constexpr std::string_view OWN_SHAPE_MNEMONICS[] = {
    "call_indirect", "return_call_indirect", "br_table", "select", "memory.init", "memory.copy",
    "memory.fill", "data.drop", "elem.drop", "table.get", "table.set", "table.size", "table.grow",
    "table.fill", "table.copy", "table.init", "ref.null", "ref.func", "ref.extern", "atomic.fence",
    "struct.new", "struct.new_default", "struct.get", "struct.get_s", "struct.get_u", "struct.set",
    "array.new", "array.new_default", "array.new_fixed", "array.new_data", "array.new_elem",
    "array.get", "array.get_s", "array.get_u", "array.set", "array.len", "array.fill", "array.copy",
    "array.init_data", "array.init_elem", "ref.test", "ref.cast", "ref.cast_null", "ref.eq",
    "ref.i31", "i31.get_s", "i31.get_u", "any.convert_extern", "extern.convert_any", "br_on_cast",
    "br_on_cast_fail", "call_ref", "return_call_ref", "throw", "throw_ref", "rethrow", "func.bind",
    "let",
};

// Constants (`pat00`, `pat01` and the `instr_name` "v128.const").
inline constexpr std::string_view CONST_MNEMONICS[] = {
    "f32.const", "f64.const", "i32.const", "i64.const", "v128.const",
};

// `op_nullary`: no immediates. (385 words)
inline constexpr std::string_view OP_NULLARY[] = {
    "drop", "f32.abs", "f32.add", "f32.ceil", "f32.convert_i32_s", "f32.convert_i32_u",
    "f32.convert_i64_s", "f32.convert_i64_u", "f32.copysign", "f32.demote_f64", "f32.div", "f32.eq",
    "f32.floor", "f32.ge", "f32.gt", "f32.le", "f32.lt", "f32.max", "f32.min", "f32.mul", "f32.ne",
    "f32.nearest", "f32.neg", "f32.reinterpret_i32", "f32.sqrt", "f32.sub", "f32.trunc",
    "f32x4.add", "f32x4.convert_i32x4_s", "f32x4.convert_i32x4_u", "f32x4.div", "f32x4.eq",
    "f32x4.ge", "f32x4.gt", "f32x4.le", "f32x4.lt", "f32x4.max", "f32x4.min", "f32x4.mul",
    "f32x4.ne", "f32x4.pmax", "f32x4.pmin", "f32x4.sqrt", "f32x4.sub", "f64.abs", "f64.add",
    "f64.ceil", "f64.convert_i32_s", "f64.convert_i32_u", "f64.convert_i64_s", "f64.convert_i64_u",
    "f64.copysign", "f64.div", "f64.eq", "f64.floor", "f64.ge", "f64.gt", "f64.le", "f64.lt",
    "f64.max", "f64.min", "f64.mul", "f64.ne", "f64.nearest", "f64.neg", "f64.promote_f32",
    "f64.reinterpret_i64", "f64.sqrt", "f64.sub", "f64.trunc", "f64x2.add", "f64x2.div", "f64x2.eq",
    "f64x2.ge", "f64x2.gt", "f64x2.le", "f64x2.lt", "f64x2.max", "f64x2.min", "f64x2.mul",
    "f64x2.ne", "f64x2.pmax", "f64x2.pmin", "f64x2.sqrt", "f64x2.sub", "i16x8.add",
    "i16x8.add_sat_s", "i16x8.add_sat_u", "i16x8.avgr_s", "i16x8.avgr_u", "i16x8.eq",
    "i16x8.extadd_pairwise_i8x16_s", "i16x8.extadd_pairwise_i8x16_u", "i16x8.extend_high_i8x16_s",
    "i16x8.extend_high_i8x16_u", "i16x8.extend_low_i8x16_s", "i16x8.extend_low_i8x16_u",
    "i16x8.extmul_high_i8x16_s", "i16x8.extmul_high_i8x16_u", "i16x8.extmul_low_i8x16_s",
    "i16x8.extmul_low_i8x16_u", "i16x8.ge_s", "i16x8.ge_u", "i16x8.gt_s", "i16x8.gt_u",
    "i16x8.le_s", "i16x8.le_u", "i16x8.lt_s", "i16x8.lt_u", "i16x8.max_s", "i16x8.max_u",
    "i16x8.min_s", "i16x8.min_u", "i16x8.mul", "i16x8.narrow_i32x4_s", "i16x8.narrow_i32x4_u",
    "i16x8.ne", "i16x8.q15mulr_sat_s", "i16x8.shl", "i16x8.shr_s", "i16x8.shr_u", "i16x8.sub",
    "i16x8.sub_sat_s", "i16x8.sub_sat_u", "i16x8.widen_high_i8x16_s", "i16x8.widen_high_i8x16_u",
    "i16x8.widen_low_i8x16_s", "i16x8.widen_low_i8x16_u", "i32.add", "i32.and", "i32.atomic.load",
    "i32.atomic.load16_u", "i32.atomic.load8_u", "i32.atomic.rmw.add", "i32.atomic.rmw.and",
    "i32.atomic.rmw.cmpxchg", "i32.atomic.rmw.or", "i32.atomic.rmw.sub", "i32.atomic.rmw.xchg",
    "i32.atomic.rmw.xor", "i32.atomic.rmw16.add_u", "i32.atomic.rmw16.and_u",
    "i32.atomic.rmw16.cmpxchg_u", "i32.atomic.rmw16.or_u", "i32.atomic.rmw16.sub_u",
    "i32.atomic.rmw16.xchg_u", "i32.atomic.rmw16.xor_u", "i32.atomic.rmw8.add_u",
    "i32.atomic.rmw8.and_u", "i32.atomic.rmw8.cmpxchg_u", "i32.atomic.rmw8.or_u",
    "i32.atomic.rmw8.sub_u", "i32.atomic.rmw8.xchg_u", "i32.atomic.rmw8.xor_u", "i32.atomic.store",
    "i32.atomic.store16", "i32.atomic.store8", "i32.clz", "i32.ctz", "i32.div_s", "i32.div_u",
    "i32.eq", "i32.eqz", "i32.extend16_s", "i32.extend8_s", "i32.ge_s", "i32.ge_u", "i32.gt_s",
    "i32.gt_u", "i32.le_s", "i32.le_u", "i32.lt_s", "i32.lt_u", "i32.mul", "i32.ne", "i32.or",
    "i32.popcnt", "i32.reinterpret_f32", "i32.rem_s", "i32.rem_u", "i32.rotl", "i32.rotr",
    "i32.shl", "i32.shr_s", "i32.shr_u", "i32.sub", "i32.trunc_f32_s", "i32.trunc_f32_u",
    "i32.trunc_f64_s", "i32.trunc_f64_u", "i32.trunc_sat_f32_s", "i32.trunc_sat_f32_u",
    "i32.trunc_sat_f64_s", "i32.trunc_sat_f64_u", "i32.wrap_i64", "i32.xor", "i32x4.add",
    "i32x4.add_sat_s", "i32x4.add_sat_u", "i32x4.avgr_s", "i32x4.avgr_u", "i32x4.dot_i16x8_s",
    "i32x4.eq", "i32x4.extadd_pairwise_i16x8_s", "i32x4.extadd_pairwise_i16x8_u",
    "i32x4.extend_high_i16x8_s", "i32x4.extend_high_i16x8_u", "i32x4.extend_low_i16x8_s",
    "i32x4.extend_low_i16x8_u", "i32x4.extmul_high_i16x8_s", "i32x4.extmul_high_i16x8_u",
    "i32x4.extmul_low_i16x8_s", "i32x4.extmul_low_i16x8_u", "i32x4.ge_s", "i32x4.ge_u",
    "i32x4.gt_s", "i32x4.gt_u", "i32x4.le_s", "i32x4.le_u", "i32x4.lt_s", "i32x4.lt_u",
    "i32x4.max_s", "i32x4.max_u", "i32x4.min_s", "i32x4.min_u", "i32x4.mul", "i32x4.ne",
    "i32x4.shl", "i32x4.shr_s", "i32x4.shr_u", "i32x4.sub", "i32x4.sub_sat_s", "i32x4.sub_sat_u",
    "i32x4.trunc_sat_f32x4_s", "i32x4.trunc_sat_f32x4_u", "i32x4.trunc_sat_f64x2_s_zero",
    "i32x4.trunc_sat_f64x2_u_zero", "i32x4.widen_high_i16x8_s", "i32x4.widen_high_i16x8_u",
    "i32x4.widen_low_i16x8_s", "i32x4.widen_low_i16x8_u", "i64.add", "i64.and", "i64.atomic.load",
    "i64.atomic.load16_u", "i64.atomic.load32_u", "i64.atomic.load8_u", "i64.atomic.rmw.add",
    "i64.atomic.rmw.and", "i64.atomic.rmw.cmpxchg", "i64.atomic.rmw.or", "i64.atomic.rmw.sub",
    "i64.atomic.rmw.xchg", "i64.atomic.rmw.xor", "i64.atomic.rmw16.add_u", "i64.atomic.rmw16.and_u",
    "i64.atomic.rmw16.cmpxchg_u", "i64.atomic.rmw16.or_u", "i64.atomic.rmw16.sub_u",
    "i64.atomic.rmw16.xchg_u", "i64.atomic.rmw16.xor_u", "i64.atomic.rmw32.add_u",
    "i64.atomic.rmw32.and_u", "i64.atomic.rmw32.cmpxchg_u", "i64.atomic.rmw32.or_u",
    "i64.atomic.rmw32.sub_u", "i64.atomic.rmw32.xchg_u", "i64.atomic.rmw32.xor_u",
    "i64.atomic.rmw8.add_u", "i64.atomic.rmw8.and_u", "i64.atomic.rmw8.cmpxchg_u",
    "i64.atomic.rmw8.or_u", "i64.atomic.rmw8.sub_u", "i64.atomic.rmw8.xchg_u",
    "i64.atomic.rmw8.xor_u", "i64.atomic.store", "i64.atomic.store16", "i64.atomic.store32",
    "i64.atomic.store8", "i64.clz", "i64.ctz", "i64.div_s", "i64.div_u", "i64.eq", "i64.eqz",
    "i64.extend16_s", "i64.extend32_s", "i64.extend8_s", "i64.extend_i32_s", "i64.extend_i32_u",
    "i64.ge_s", "i64.ge_u", "i64.gt_s", "i64.gt_u", "i64.le_s", "i64.le_u", "i64.lt_s", "i64.lt_u",
    "i64.mul", "i64.ne", "i64.or", "i64.popcnt", "i64.reinterpret_f64", "i64.rem_s", "i64.rem_u",
    "i64.rotl", "i64.rotr", "i64.shl", "i64.shr_s", "i64.shr_u", "i64.sub", "i64.trunc_f32_s",
    "i64.trunc_f32_u", "i64.trunc_f64_s", "i64.trunc_f64_u", "i64.trunc_sat_f32_s",
    "i64.trunc_sat_f32_u", "i64.trunc_sat_f64_s", "i64.trunc_sat_f64_u", "i64.xor", "i64x2.add",
    "i64x2.eq", "i64x2.extend_high_i32x4_s", "i64x2.extend_high_i32x4_u",
    "i64x2.extend_low_i32x4_s", "i64x2.extend_low_i32x4_u", "i64x2.extmul_high_i32x4_s",
    "i64x2.extmul_high_i32x4_u", "i64x2.extmul_low_i32x4_s", "i64x2.extmul_low_i32x4_u",
    "i64x2.ge_s", "i64x2.gt_s", "i64x2.le_s", "i64x2.lt_s", "i64x2.mul", "i64x2.ne", "i64x2.shl",
    "i64x2.shr_s", "i64x2.shr_u", "i64x2.sub", "i8x16.add", "i8x16.add_sat_s", "i8x16.add_sat_u",
    "i8x16.avgr_s", "i8x16.avgr_u", "i8x16.eq", "i8x16.ge_s", "i8x16.ge_u", "i8x16.gt_s",
    "i8x16.gt_u", "i8x16.le_s", "i8x16.le_u", "i8x16.lt_s", "i8x16.lt_u", "i8x16.max_s",
    "i8x16.max_u", "i8x16.min_s", "i8x16.min_u", "i8x16.mul", "i8x16.narrow_i16x8_s",
    "i8x16.narrow_i16x8_u", "i8x16.ne", "i8x16.popcnt", "i8x16.shl", "i8x16.shr_s", "i8x16.shr_u",
    "i8x16.sub", "i8x16.sub_sat_s", "i8x16.sub_sat_u", "i8x16.swizzle", "memory.atomic.notify",
    "memory.atomic.wait32", "memory.atomic.wait64", "nop", "ref.as_non_null", "ref.is_null",
    "return", "unreachable", "v128.and", "v128.andnot", "v128.any_true", "v128.bitselect",
    "v128.not", "v128.or", "v128.xor",
};

// `op_index`: one required index. (11 words)
inline constexpr std::string_view OP_INDEX[] = {
    "br", "br_if", "br_on_non_null", "br_on_null", "call", "global.get", "global.set", "local.get",
    "local.set", "local.tee", "return_call",
};

// `op_index_opt`: an optional memory index. (2 words)
inline constexpr std::string_view OP_INDEX_OPT[] = {
    "memory.grow", "memory.size",
};

// `op_index_opt_offset_opt_align_opt`: scalar loads and stores. (23 words)
inline constexpr std::string_view OP_INDEX_OPT_OFFSET_OPT_ALIGN_OPT[] = {
    "f32.load", "f32.store", "f64.load", "f64.store", "i32.load", "i32.load16_s", "i32.load16_u",
    "i32.load8_s", "i32.load8_u", "i32.store", "i32.store16", "i32.store8", "i64.load",
    "i64.load16_s", "i64.load16_u", "i64.load32_s", "i64.load32_u", "i64.load8_s", "i64.load8_u",
    "i64.store", "i64.store16", "i64.store32", "i64.store8",
};

// `op_simd_offset_opt_align_opt`: vector loads and stores and one-operand SIMD operations. (65 words)
inline constexpr std::string_view OP_SIMD_OFFSET_OPT_ALIGN_OPT[] = {
    "f32x4.abs", "f32x4.ceil", "f32x4.demote_f64x2_zero", "f32x4.floor", "f32x4.nearest",
    "f32x4.neg", "f32x4.splat", "f32x4.trunc", "f64x2.abs", "f64x2.ceil",
    "f64x2.convert_low_i32x4_s", "f64x2.convert_low_i32x4_u", "f64x2.floor", "f64x2.nearest",
    "f64x2.neg", "f64x2.promote_low_f32x4", "f64x2.splat", "f64x2.trunc", "i16x8.abs",
    "i16x8.all_true", "i16x8.any_true", "i16x8.bitmask", "i16x8.load8x8_s", "i16x8.load8x8_u",
    "i16x8.neg", "i16x8.splat", "i32x4.abs", "i32x4.all_true", "i32x4.any_true", "i32x4.bitmask",
    "i32x4.load16x4_s", "i32x4.load16x4_u", "i32x4.neg", "i32x4.splat", "i64x2.abs",
    "i64x2.all_true", "i64x2.bitmask", "i64x2.load32x2_s", "i64x2.load32x2_u", "i64x2.neg",
    "i64x2.splat", "i8x16.abs", "i8x16.all_true", "i8x16.any_true", "i8x16.bitmask", "i8x16.neg",
    "i8x16.splat", "v128.load", "v128.load16_splat", "v128.load16x4_s", "v128.load16x4_u",
    "v128.load32_splat", "v128.load32_zero", "v128.load32x2_s", "v128.load32x2_u",
    "v128.load64_splat", "v128.load64_zero", "v128.load8_splat", "v128.load8x8_s", "v128.load8x8_u",
    "v128.store", "v16x8.load_splat", "v32x4.load_splat", "v64x2.load_splat", "v8x16.load_splat",
};

// `op_simd_lane_memarg`: vector lane loads and stores. (8 words)
inline constexpr std::string_view OP_SIMD_LANE_MEMARG[] = {
    "v128.load16_lane", "v128.load32_lane", "v128.load64_lane", "v128.load8_lane",
    "v128.store16_lane", "v128.store32_lane", "v128.store64_lane", "v128.store8_lane",
};

// Every list whose words are instructions (the structured control keywords
// left out).
inline const std::span<const std::string_view> INSTRUCTION_LISTS[] = {
    OWN_SHAPE_MNEMONICS, CONST_MNEMONICS, OP_NULLARY, OP_INDEX, OP_INDEX_OPT,
    OP_INDEX_OPT_OFFSET_OPT_ALIGN_OPT, OP_SIMD_OFFSET_OPT_ALIGN_OPT, OP_SIMD_LANE_MEMARG};

}  // namespace quarnel::lexical_mnemonics
