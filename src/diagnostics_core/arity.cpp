#include "diagnostics_core/arity.h"

#include <algorithm>
#include <initializer_list>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace quarnel {

const InstructionArityTable INSTRUCTION_ARITY_TABLE{};

namespace {

constexpr std::size_t ARITY_ROW_COUNT = 304;

std::vector<ArityRow> build_rows() {
  std::vector<ArityRow> rows;
  rows.reserve(ARITY_ROW_COUNT);
  auto add = [&rows](InstrArity arity, std::initializer_list<std::string_view> names) {
    for (std::string_view name : names) rows.push_back({name, arity});
  };
  constexpr auto Fixed = OperandArity::Fixed;
  constexpr auto Variable = OperandArity::Variable;

  // One line per group of mnemonics sharing
  // {operands, immediates, min_immediates, max_immediates, results}.
  add({Fixed(0), "index", 1, 1, 1}, {"local.get", "global.get"});
  add({Fixed(1), "index", 1, 1, 0}, {"local.set", "global.set"});
  add({Fixed(1), "index", 1, 1, 1}, {"local.tee"});
  add({Variable(), "label index", 1, 1, 0}, {"br", "br_if", "br_on_non_null"});
  add({Variable(), "label index", 1, 1, 1}, {"br_on_null"});
  add({Variable(), "label indices", 1, UNBOUNDED_IMMEDIATES, 0}, {"br_table"});
  add({Variable(), "function index", 1, 1, 0}, {"call", "return_call"});
  add({Variable(), "type index", 1, 1, 0}, {"call_indirect", "return_call_indirect", "call_ref",
      "return_call_ref"});
  add({Variable(), "type index", 1, 1, 1}, {"struct.new"});
  add({Variable(), "type index and length", 2, 2, 1}, {"array.new_fixed"});
  add({Variable(), "tag index", 1, 1, 0}, {"throw"});
  add({Variable(), "", 0, 0, 0}, {"return"});
  add({Fixed(0), "", 0, 0, 0}, {"unreachable", "nop", "atomic.fence"});
  add({Fixed(0), "literal value", 1, 1, 1}, {"i32.const", "i64.const", "f32.const", "f64.const"});
  add({Fixed(1), "", 0, 0, 0}, {"drop", "throw_ref"});
  add({Fixed(3), "", 0, 0, 1}, {"select"});
  add({Fixed(2), "", 0, 0, 1}, {"i32.add", "i32.sub", "i32.mul", "i32.div_s", "i32.div_u",
      "i32.rem_s", "i32.rem_u", "i32.and", "i32.or", "i32.xor", "i32.shl", "i32.shr_s", "i32.shr_u",
      "i32.rotl", "i32.rotr", "i32.eq", "i32.ne", "i32.lt_s", "i32.lt_u", "i32.le_s", "i32.le_u",
      "i32.gt_s", "i32.gt_u", "i32.ge_s", "i32.ge_u", "i64.add", "i64.sub", "i64.mul", "i64.div_s",
      "i64.div_u", "i64.rem_s", "i64.rem_u", "i64.and", "i64.or", "i64.xor", "i64.shl", "i64.shr_s",
      "i64.shr_u", "i64.rotl", "i64.rotr", "i64.eq", "i64.ne", "i64.lt_s", "i64.lt_u", "i64.le_s",
      "i64.le_u", "i64.gt_s", "i64.gt_u", "i64.ge_s", "i64.ge_u", "f32.add", "f32.sub", "f32.mul",
      "f32.div", "f32.min", "f32.max", "f32.copysign", "f32.eq", "f32.ne", "f32.lt", "f32.le",
      "f32.gt", "f32.ge", "f64.add", "f64.sub", "f64.mul", "f64.div", "f64.min", "f64.max",
      "f64.copysign", "f64.eq", "f64.ne", "f64.lt", "f64.le", "f64.gt", "f64.ge", "ref.eq"});
  add({Fixed(1), "", 0, 0, 1}, {"i32.clz", "i32.ctz", "i32.popcnt", "i32.eqz", "i64.clz", "i64.ctz",
      "i64.popcnt", "i64.eqz", "f32.abs", "f32.neg", "f32.ceil", "f32.floor", "f32.trunc",
      "f32.nearest", "f32.sqrt", "f64.abs", "f64.neg", "f64.ceil", "f64.floor", "f64.trunc",
      "f64.nearest", "f64.sqrt", "i32.wrap_i64", "i64.extend_i32_s", "i64.extend_i32_u",
      "i32.trunc_f32_s", "i32.trunc_f32_u", "i32.trunc_f64_s", "i32.trunc_f64_u", "i64.trunc_f32_s",
      "i64.trunc_f32_u", "i64.trunc_f64_s", "i64.trunc_f64_u", "f32.convert_i32_s",
      "f32.convert_i32_u", "f32.convert_i64_s", "f32.convert_i64_u", "f32.demote_f64",
      "f64.convert_i32_s", "f64.convert_i32_u", "f64.convert_i64_s", "f64.convert_i64_u",
      "f64.promote_f32", "i32.reinterpret_f32", "i64.reinterpret_f64", "f32.reinterpret_i32",
      "f64.reinterpret_i64", "array.len", "ref.i31", "i31.get_s", "i31.get_u", "any.convert_extern",
      "extern.convert_any", "ref.is_null", "ref.as_non_null", "i32.trunc_sat_f32_s",
      "i32.trunc_sat_f32_u", "i32.trunc_sat_f64_s", "i32.trunc_sat_f64_u", "i64.trunc_sat_f32_s",
      "i64.trunc_sat_f32_u", "i64.trunc_sat_f64_s", "i64.trunc_sat_f64_u", "i32.extend8_s",
      "i32.extend16_s", "i64.extend8_s", "i64.extend16_s", "i64.extend32_s"});
  add({Fixed(0), "optional memory index", 0, 1, 1}, {"memory.size"});
  add({Fixed(1), "optional memory index", 0, 1, 1}, {"i32.load", "i64.load", "f32.load", "f64.load",
      "i32.load8_s", "i32.load8_u", "i32.load16_s", "i32.load16_u", "i64.load8_s", "i64.load8_u",
      "i64.load16_s", "i64.load16_u", "i64.load32_s", "i64.load32_u", "memory.grow",
      "i32.atomic.load", "i64.atomic.load", "i32.atomic.load8_u", "i32.atomic.load16_u",
      "i64.atomic.load8_u", "i64.atomic.load16_u", "i64.atomic.load32_u"});
  add({Fixed(2), "optional memory index", 0, 1, 0}, {"i32.store", "i64.store", "f32.store",
      "f64.store", "i32.store8", "i32.store16", "i64.store8", "i64.store16", "i64.store32",
      "i32.atomic.store", "i64.atomic.store", "i32.atomic.store8", "i32.atomic.store16",
      "i64.atomic.store8", "i64.atomic.store16", "i64.atomic.store32"});
  add({Fixed(2), "optional memory index", 0, 1, 1}, {"i32.atomic.rmw.add", "i32.atomic.rmw.sub",
      "i32.atomic.rmw.and", "i32.atomic.rmw.or", "i32.atomic.rmw.xor", "i32.atomic.rmw.xchg",
      "i32.atomic.rmw8.add_u", "i32.atomic.rmw8.sub_u", "i32.atomic.rmw8.and_u",
      "i32.atomic.rmw8.or_u", "i32.atomic.rmw8.xor_u", "i32.atomic.rmw8.xchg_u",
      "i32.atomic.rmw16.add_u", "i32.atomic.rmw16.sub_u", "i32.atomic.rmw16.and_u",
      "i32.atomic.rmw16.or_u", "i32.atomic.rmw16.xor_u", "i32.atomic.rmw16.xchg_u",
      "i64.atomic.rmw.add", "i64.atomic.rmw.sub", "i64.atomic.rmw.and", "i64.atomic.rmw.or",
      "i64.atomic.rmw.xor", "i64.atomic.rmw.xchg", "i64.atomic.rmw8.add_u", "i64.atomic.rmw8.sub_u",
      "i64.atomic.rmw8.and_u", "i64.atomic.rmw8.or_u", "i64.atomic.rmw8.xor_u",
      "i64.atomic.rmw8.xchg_u", "i64.atomic.rmw16.add_u", "i64.atomic.rmw16.sub_u",
      "i64.atomic.rmw16.and_u", "i64.atomic.rmw16.or_u", "i64.atomic.rmw16.xor_u",
      "i64.atomic.rmw16.xchg_u", "i64.atomic.rmw32.add_u", "i64.atomic.rmw32.sub_u",
      "i64.atomic.rmw32.and_u", "i64.atomic.rmw32.or_u", "i64.atomic.rmw32.xor_u",
      "i64.atomic.rmw32.xchg_u", "memory.atomic.notify"});
  add({Fixed(3), "optional memory index", 0, 1, 1}, {"i32.atomic.rmw.cmpxchg",
      "i64.atomic.rmw.cmpxchg", "i32.atomic.rmw8.cmpxchg_u", "i32.atomic.rmw16.cmpxchg_u",
      "i64.atomic.rmw8.cmpxchg_u", "i64.atomic.rmw16.cmpxchg_u", "i64.atomic.rmw32.cmpxchg_u",
      "memory.atomic.wait32", "memory.atomic.wait64"});
  add({Fixed(3), "optional memory index", 0, 1, 0}, {"memory.fill"});
  add({Fixed(3), "optional dest and src memory indices", 0, 2, 0}, {"memory.copy"});
  add({Fixed(3), "data index and optional memory index", 1, 2, 0}, {"memory.init"});
  add({Fixed(0), "data index", 1, 1, 0}, {"data.drop"});
  add({Fixed(0), "type index", 1, 1, 1}, {"struct.new_default"});
  add({Fixed(1), "type and field index", 2, 2, 1}, {"struct.get", "struct.get_s", "struct.get_u"});
  add({Fixed(2), "type and field index", 2, 2, 0}, {"struct.set"});
  add({Fixed(2), "type index", 1, 1, 1}, {"array.new", "array.get", "array.get_s", "array.get_u"});
  add({Fixed(1), "type index", 1, 1, 1}, {"array.new_default", "ref.test", "ref.cast",
      "ref.cast_null"});
  add({Fixed(2), "type and data index", 2, 2, 1}, {"array.new_data"});
  add({Fixed(2), "type and elem index", 2, 2, 1}, {"array.new_elem"});
  add({Fixed(3), "type index", 1, 1, 0}, {"array.set"});
  add({Fixed(4), "type index", 1, 1, 0}, {"array.fill"});
  add({Fixed(5), "dest and src type index", 2, 2, 0}, {"array.copy"});
  add({Fixed(4), "type and data index", 2, 2, 0}, {"array.init_data"});
  add({Fixed(4), "type and elem index", 2, 2, 0}, {"array.init_elem"});
  add({Fixed(1), "label, source and target type", 3, 3, 0}, {"br_on_cast", "br_on_cast_fail"});
  add({Fixed(0), "label index", 1, 1, 0}, {"rethrow"});
  add({Fixed(1), "table index", 1, 1, 1}, {"table.get"});
  add({Fixed(2), "table index", 1, 1, 0}, {"table.set"});
  add({Fixed(0), "table index", 1, 1, 1}, {"table.size"});
  add({Fixed(2), "table index", 1, 1, 1}, {"table.grow"});
  add({Fixed(3), "table index", 1, 1, 0}, {"table.fill"});
  add({Fixed(3), "dest and src table index", 2, 2, 0}, {"table.copy"});
  add({Fixed(3), "table and elem index", 2, 2, 0}, {"table.init"});
  add({Fixed(0), "elem index", 1, 1, 0}, {"elem.drop"});
  add({Fixed(0), "type", 1, 1, 1}, {"ref.null"});
  add({Fixed(0), "function index", 1, 1, 1}, {"ref.func"});
  add({Fixed(0), "externref index", 1, 1, 1}, {"ref.extern"});

  // string_view's operator< compares as unsigned bytes (char_traits<char>),
  // a prefix sorting before its extensions.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const ArityRow& a, const ArityRow& b) { return a.name < b.name; });
  return rows;
}

// Written once under ARITY_TABLE_ONCE, read-only afterwards.
std::once_flag ARITY_TABLE_ONCE;
std::vector<ArityRow>* ARITY_ROWS = nullptr;
// The rows by name (the first of equal names), for the many look-ups of the
// checks; written with ARITY_ROWS.
std::unordered_map<std::string_view, const InstrArity*>* ARITY_BY_NAME = nullptr;

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

bool equals_any(std::string_view text, std::initializer_list<std::string_view> words) {
  return std::find(words.begin(), words.end(), text) != words.end();
}

bool starts_with_any(std::string_view text, std::initializer_list<std::string_view> prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(),
                     [text](std::string_view p) { return text.starts_with(p); });
}

bool contains_any(std::string_view text, std::initializer_list<std::string_view> parts) {
  return std::any_of(parts.begin(), parts.end(),
                     [text](std::string_view p) { return contains(text, p); });
}

using SimdCounts = std::pair<std::size_t, std::size_t>;

std::optional<SimdCounts> v128_arity(std::string_view m) {
  if (m == "v128.const") return SimdCounts{0, 1};
  if (equals_any(m, {"v128.not", "v128.any_true"})) return SimdCounts{1, 1};
  if (equals_any(m, {"v128.and", "v128.or", "v128.xor", "v128.andnot"})) return SimdCounts{2, 1};
  if (m == "v128.bitselect") return SimdCounts{3, 1};
  if (m.starts_with("v128.load")) return contains(m, "_lane") ? SimdCounts{2, 1} : SimdCounts{1, 1};
  if (m.starts_with("v128.store")) return SimdCounts{2, 0};
  return std::nullopt;
}

SimdCounts lane_shape_arity(std::string_view m) {
  if (m.ends_with(".splat")) return {1, 1};
  if (contains(m, ".extract_lane")) return {1, 1};
  if (contains(m, ".replace_lane")) return {2, 1};
  if (m.ends_with(".all_true") || m.ends_with(".bitmask")) return {1, 1};
  if (contains(m, ".relaxed_")) {
    if (contains_any(m, {".relaxed_madd", ".relaxed_nmadd", ".relaxed_laneselect",
                         ".relaxed_dot_i8x16_i7x16_add"})) {
      return {3, 1};
    }
    if (contains(m, ".relaxed_trunc")) return {1, 1};
    return {2, 1};
  }
  // A lane-shape mnemonic always holds a ".", so this is the text after the last one.
  std::string_view op = m.substr(m.rfind('.') + 1);
  if (equals_any(op, {"neg", "abs", "popcnt", "sqrt", "ceil", "floor", "trunc", "nearest", "not",
                      "trunc_sat_f32x4_s", "trunc_sat_f32x4_u", "trunc_sat_f64x2_s_zero",
                      "trunc_sat_f64x2_u_zero"})) {
    return {1, 1};
  }
  if (starts_with_any(op, {"extend_low", "extend_high", "extadd_pairwise", "promote_low", "demote",
                           "convert"})) {
    return {1, 1};
  }
  // Binary arithmetic, comparisons, shifts, shuffle, swizzle, narrow, dot, extmul, q15mulr,
  // min and max -- and any operator no instruction bears.
  return {2, 1};
}

}  // namespace

std::span<const ArityRow> InstructionArityTable::rows() const {
  std::call_once(ARITY_TABLE_ONCE, [] {
    ARITY_ROWS = new std::vector<ArityRow>(build_rows());
    ARITY_BY_NAME = new std::unordered_map<std::string_view, const InstrArity*>();
    ARITY_BY_NAME->reserve(ARITY_ROWS->size());
    for (const ArityRow& row : *ARITY_ROWS) ARITY_BY_NAME->emplace(row.name, &row.arity);
  });
  return *ARITY_ROWS;
}

const InstrArity* lookup_instruction_arity(std::string_view mnemonic) {
  INSTRUCTION_ARITY_TABLE.rows();
  auto it = ARITY_BY_NAME->find(mnemonic);
  return it == ARITY_BY_NAME->end() ? nullptr : it->second;
}

std::optional<std::pair<std::size_t, std::size_t>> simd_arity(std::string_view mnemonic) {
  if (mnemonic.starts_with("v128.")) return v128_arity(mnemonic);
  if (!starts_with_any(mnemonic, {"i8x16.", "i16x8.", "i32x4.", "i64x2.", "f32x4.", "f64x2."})) {
    return std::nullopt;
  }
  return lane_shape_arity(mnemonic);
}

}  // namespace quarnel
