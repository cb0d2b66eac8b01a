/*
 * Maps WebAssembly text-format mnemonics to the shape of their immediates and answers whether a
 * word is any known keyword. GROUPS pairs each Imm shape with a space-separated list of mnemonics,
 * and OTHER_KEYWORDS lists words that are not instructions. On first use, table() builds one Table
 * that expands both lists, placeholders included, into an open-addressing hash set keyed by
 * hash_name. find_instruction accepts only slots marked as instructions. is_known_keyword accepts
 * any slot, any float keyword, and "offset=" or "align=" followed by a natural number.
 */
#include "wast/instruction_table.h"

#include <string>
#include <vector>

#include "wast/numbers.h"

namespace quarnel::wast {

namespace {

// One Imm shape shared by every mnemonic in names; the Table constructor expands names and files
// each result under imm.
struct Group {
  Imm imm;
  // Space-separated mnemonics; "{i}" expands to i32 and i64, "{f}" to f32
  // and f64, "{x}" to i8x16, i16x8 and i32x4.
  const char* names;
};

// Order matters only for duplicates: Table::insert keeps the first copy of a name it meets, so a
// mnemonic listed twice keeps the Imm of the earlier group. expand replaces only the first
// placeholder in a name.
constexpr Group GROUPS[] = {
    {Imm::None,
     "unreachable nop return drop throw_ref "
     "ref.is_null ref.as_non_null ref.eq ref.i31 i31.get_s i31.get_u array.len "
     "any.convert_extern extern.convert_any atomic.fence "
     "{i}.eqz {i}.eq {i}.ne {i}.lt_s {i}.lt_u {i}.gt_s {i}.gt_u {i}.le_s {i}.le_u {i}.ge_s {i}.ge_u "
     "{f}.eq {f}.ne {f}.lt {f}.gt {f}.le {f}.ge "
     "{i}.clz {i}.ctz {i}.popcnt {i}.add {i}.sub {i}.mul {i}.div_s {i}.div_u {i}.rem_s {i}.rem_u "
     "{i}.and {i}.or {i}.xor {i}.shl {i}.shr_s {i}.shr_u {i}.rotl {i}.rotr "
     "{f}.abs {f}.neg {f}.ceil {f}.floor {f}.trunc {f}.nearest {f}.sqrt {f}.add {f}.sub {f}.mul "
     "{f}.div {f}.min {f}.max {f}.copysign "
     "i32.wrap_i64 {i}.trunc_f32_s {i}.trunc_f32_u {i}.trunc_f64_s {i}.trunc_f64_u "
     "i64.extend_i32_s i64.extend_i32_u {f}.convert_i32_s {f}.convert_i32_u {f}.convert_i64_s "
     "{f}.convert_i64_u f32.demote_f64 f64.promote_f32 i32.reinterpret_f32 i64.reinterpret_f64 "
     "f32.reinterpret_i32 f64.reinterpret_i64 {i}.extend8_s {i}.extend16_s i64.extend32_s "
     "{i}.trunc_sat_f32_s {i}.trunc_sat_f32_u {i}.trunc_sat_f64_s {i}.trunc_sat_f64_u "
     "i64.add128 i64.sub128 i64.mul_wide_s i64.mul_wide_u "
     // Vector instructions without immediates.
     "i8x16.swizzle i8x16.splat i16x8.splat i32x4.splat i64x2.splat f32x4.splat f64x2.splat "
     "{x}.eq {x}.ne {x}.lt_s {x}.lt_u {x}.gt_s {x}.gt_u {x}.le_s {x}.le_u {x}.ge_s {x}.ge_u "
     "i64x2.eq i64x2.ne i64x2.lt_s i64x2.gt_s i64x2.le_s i64x2.ge_s "
     "f32x4.eq f32x4.ne f32x4.lt f32x4.gt f32x4.le f32x4.ge "
     "f64x2.eq f64x2.ne f64x2.lt f64x2.gt f64x2.le f64x2.ge "
     "v128.not v128.and v128.andnot v128.or v128.xor v128.bitselect v128.any_true "
     "i8x16.abs i8x16.neg i8x16.popcnt i8x16.all_true i8x16.bitmask i8x16.narrow_i16x8_s "
     "i8x16.narrow_i16x8_u i8x16.shl i8x16.shr_s i8x16.shr_u i8x16.add i8x16.add_sat_s "
     "i8x16.add_sat_u i8x16.sub i8x16.sub_sat_s i8x16.sub_sat_u i8x16.min_s i8x16.min_u "
     "i8x16.max_s i8x16.max_u i8x16.avgr_u "
     "i16x8.extadd_pairwise_i8x16_s i16x8.extadd_pairwise_i8x16_u i16x8.abs i16x8.neg "
     "i16x8.q15mulr_sat_s i16x8.all_true i16x8.bitmask i16x8.narrow_i32x4_s i16x8.narrow_i32x4_u "
     "i16x8.extend_low_i8x16_s i16x8.extend_high_i8x16_s i16x8.extend_low_i8x16_u "
     "i16x8.extend_high_i8x16_u i16x8.shl i16x8.shr_s i16x8.shr_u i16x8.add i16x8.add_sat_s "
     "i16x8.add_sat_u i16x8.sub i16x8.sub_sat_s i16x8.sub_sat_u i16x8.mul i16x8.min_s "
     "i16x8.min_u i16x8.max_s i16x8.max_u i16x8.avgr_u i16x8.extmul_low_i8x16_s "
     "i16x8.extmul_high_i8x16_s i16x8.extmul_low_i8x16_u i16x8.extmul_high_i8x16_u "
     "i32x4.extadd_pairwise_i16x8_s i32x4.extadd_pairwise_i16x8_u i32x4.abs i32x4.neg "
     "i32x4.all_true i32x4.bitmask i32x4.extend_low_i16x8_s i32x4.extend_high_i16x8_s "
     "i32x4.extend_low_i16x8_u i32x4.extend_high_i16x8_u i32x4.shl i32x4.shr_s i32x4.shr_u "
     "i32x4.add i32x4.sub i32x4.mul i32x4.min_s i32x4.min_u i32x4.max_s i32x4.max_u "
     "i32x4.dot_i16x8_s i32x4.extmul_low_i16x8_s i32x4.extmul_high_i16x8_s "
     "i32x4.extmul_low_i16x8_u i32x4.extmul_high_i16x8_u "
     "i64x2.abs i64x2.neg i64x2.all_true i64x2.bitmask i64x2.extend_low_i32x4_s "
     "i64x2.extend_high_i32x4_s i64x2.extend_low_i32x4_u i64x2.extend_high_i32x4_u i64x2.shl "
     "i64x2.shr_s i64x2.shr_u i64x2.add i64x2.sub i64x2.mul i64x2.extmul_low_i32x4_s "
     "i64x2.extmul_high_i32x4_s i64x2.extmul_low_i32x4_u i64x2.extmul_high_i32x4_u "
     "f32x4.ceil f32x4.floor f32x4.trunc f32x4.nearest f32x4.abs f32x4.neg f32x4.sqrt f32x4.add "
     "f32x4.sub f32x4.mul f32x4.div f32x4.min f32x4.max f32x4.pmin f32x4.pmax "
     "f64x2.ceil f64x2.floor f64x2.trunc f64x2.nearest f64x2.abs f64x2.neg f64x2.sqrt f64x2.add "
     "f64x2.sub f64x2.mul f64x2.div f64x2.min f64x2.max f64x2.pmin f64x2.pmax "
     "i32x4.trunc_sat_f32x4_s i32x4.trunc_sat_f32x4_u f32x4.convert_i32x4_s f32x4.convert_i32x4_u "
     "i32x4.trunc_sat_f64x2_s_zero i32x4.trunc_sat_f64x2_u_zero f64x2.convert_low_i32x4_s "
     "f64x2.convert_low_i32x4_u f32x4.demote_f64x2_zero f64x2.promote_low_f32x4 "
     "i8x16.relaxed_swizzle i32x4.relaxed_trunc_f32x4_s i32x4.relaxed_trunc_f32x4_u "
     "i32x4.relaxed_trunc_f64x2_s_zero i32x4.relaxed_trunc_f64x2_u_zero f32x4.relaxed_madd "
     "f32x4.relaxed_nmadd f64x2.relaxed_madd f64x2.relaxed_nmadd i8x16.relaxed_laneselect "
     "i16x8.relaxed_laneselect i32x4.relaxed_laneselect i64x2.relaxed_laneselect "
     "f32x4.relaxed_min f32x4.relaxed_max f64x2.relaxed_min f64x2.relaxed_max "
     "i16x8.relaxed_q15mulr_s i16x8.relaxed_dot_i8x16_i7x16_s i32x4.relaxed_dot_i8x16_i7x16_add_s"},
    {Imm::Block, "block"},
    {Imm::Loop, "loop"},
    {Imm::If, "if"},
    {Imm::TryTable, "try_table"},
    {Imm::Try, "try"},
    {Imm::Else, "else"},
    {Imm::End, "end"},
    {Imm::Catch, "catch"},
    {Imm::CatchAll, "catch_all"},
    {Imm::Delegate, "delegate"},
    {Imm::Label, "br br_if br_on_null br_on_non_null rethrow"},
    {Imm::BrTable, "br_table"},
    {Imm::BrOnCast, "br_on_cast br_on_cast_fail br_on_cast_desc_eq br_on_cast_desc_eq_fail"},
    {Imm::Func, "call return_call ref.func"},
    {Imm::Local, "local.get local.set local.tee"},
    {Imm::Global, "global.get global.set"},
    {Imm::Tag, "throw"},
    {Imm::TableOpt, "table.get table.set table.size table.grow table.fill"},
    {Imm::TableCopy, "table.copy"},
    {Imm::TableInit, "table.init"},
    {Imm::Elem, "elem.drop"},
    {Imm::MemoryOpt, "memory.size memory.grow memory.fill"},
    {Imm::MemoryCopy, "memory.copy"},
    {Imm::MemoryInit, "memory.init"},
    {Imm::Data, "data.drop"},
    {Imm::MemArg,
     "{i}.load {f}.load {i}.load8_s {i}.load8_u {i}.load16_s {i}.load16_u i64.load32_s "
     "i64.load32_u {i}.store {f}.store {i}.store8 {i}.store16 i64.store32 "
     "v128.load v128.store v128.load8x8_s v128.load8x8_u v128.load16x4_s v128.load16x4_u "
     "v128.load32x2_s v128.load32x2_u v128.load8_splat v128.load16_splat v128.load32_splat "
     "v128.load64_splat v128.load32_zero v128.load64_zero "
     "memory.atomic.notify memory.atomic.wait32 memory.atomic.wait64 "
     "{i}.atomic.load i32.atomic.load8_u i32.atomic.load16_u i64.atomic.load8_u "
     "i64.atomic.load16_u i64.atomic.load32_u {i}.atomic.store {i}.atomic.store8 "
     "{i}.atomic.store16 i64.atomic.store32 "
     "{i}.atomic.rmw.add {i}.atomic.rmw.sub {i}.atomic.rmw.and {i}.atomic.rmw.or "
     "{i}.atomic.rmw.xor {i}.atomic.rmw.xchg {i}.atomic.rmw.cmpxchg "
     "{i}.atomic.rmw8.add_u {i}.atomic.rmw8.sub_u {i}.atomic.rmw8.and_u {i}.atomic.rmw8.or_u "
     "{i}.atomic.rmw8.xor_u {i}.atomic.rmw8.xchg_u {i}.atomic.rmw8.cmpxchg_u "
     "{i}.atomic.rmw16.add_u {i}.atomic.rmw16.sub_u {i}.atomic.rmw16.and_u "
     "{i}.atomic.rmw16.or_u {i}.atomic.rmw16.xor_u {i}.atomic.rmw16.xchg_u "
     "{i}.atomic.rmw16.cmpxchg_u i64.atomic.rmw32.add_u i64.atomic.rmw32.sub_u "
     "i64.atomic.rmw32.and_u i64.atomic.rmw32.or_u i64.atomic.rmw32.xor_u "
     "i64.atomic.rmw32.xchg_u i64.atomic.rmw32.cmpxchg_u"},
    {Imm::MemArgLane,
     "v128.load8_lane v128.load16_lane v128.load32_lane v128.load64_lane v128.store8_lane "
     "v128.store16_lane v128.store32_lane v128.store64_lane"},
    {Imm::I32, "i32.const"},
    {Imm::I64, "i64.const"},
    {Imm::F32, "f32.const"},
    {Imm::F64, "f64.const"},
    {Imm::V128, "v128.const"},
    {Imm::Lane,
     "i8x16.extract_lane_s i8x16.extract_lane_u i8x16.replace_lane i16x8.extract_lane_s "
     "i16x8.extract_lane_u i16x8.replace_lane i32x4.extract_lane i32x4.replace_lane "
     "i64x2.extract_lane i64x2.replace_lane f32x4.extract_lane f32x4.replace_lane "
     "f64x2.extract_lane f64x2.replace_lane"},
    {Imm::Shuffle, "i8x16.shuffle"},
    {Imm::Select, "select"},
    {Imm::CallIndirect, "call_indirect return_call_indirect"},
    {Imm::HeapType, "ref.null"},
    {Imm::RefType, "ref.test ref.cast ref.cast_desc_eq"},
    {Imm::Type,
     "struct.new struct.new_default array.new array.new_default array.get array.get_s "
     "array.get_u array.set array.fill call_ref return_call_ref struct.new_desc "
     "struct.new_default_desc ref.get_desc"},
    {Imm::TypeField, "struct.get struct.get_s struct.get_u struct.set"},
    {Imm::TypeType, "array.copy"},
    {Imm::TypeU32, "array.new_fixed"},
    {Imm::TypeData, "array.new_data array.init_data"},
    {Imm::TypeElem, "array.new_elem array.init_elem"},
};

// Keywords of the text and script formats that are not instructions.
constexpr const char* OTHER_KEYWORDS =
    "module type rec sub final func struct array field mut param result local global table "
    "memory elem data import export start tag offset item declare then do catch_ref "
    "catch_all_ref shared i8 i16 i32 i64 f32 f64 v128 ref null exact descriptor describes "
    "pagesize extern any eq i31 none nofunc noextern exn noexn funcref externref anyref eqref "
    "i31ref structref arrayref nullref nullfuncref nullexternref exnref nullexnref i8x16 i16x8 "
    "i32x4 i64x2 f32x4 f64x2 binary quote definition instance register invoke get "
    "assert_return assert_trap assert_exhaustion assert_exception assert_malformed "
    "assert_invalid assert_unlinkable assert_malformed_custom assert_invalid_custom script "
    "input output either thread wait nan:canonical nan:arithmetic ref.extern ref.host "
    "ref.struct ref.array ref.any ref.exn";

// XORs each byte into the state and then multiplies, the FNV-1a scheme, with unsigned 64-bit
// wrap-around. Bytes pass through unsigned char so non-ASCII bytes mix in as 128..255 rather than
// as negative values. find and insert keep only the low bits through mask_, so the slot count must
// stay a power of two.
std::uint64_t hash_name(std::string_view s) {
  std::uint64_t h = 14695981039346656037ULL;
  for (char c : s) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ULL;
  }
  return h;
}

// Open-addressing table from mnemonic to immediates, built once.
class Table {
 public:
  // Both lists are expanded before sizing, so the slot count can be the smallest power of two of
  // at least twice the total number of names. For example, 600 names give 2048 slots and a mask of
  // 2047. The table is then at most half full, which the unbounded probe loops in find and insert
  // need in order to reach an empty slot.
  Table() {
    std::vector<std::pair<std::string, Imm>> entries;
    for (const Group& group : GROUPS) expand(group.names, group.imm, entries);
    std::vector<std::pair<std::string, Imm>> others;
    expand(OTHER_KEYWORDS, Imm::None, others);
    std::size_t size = 1;
    while (size < 2 * (entries.size() + others.size())) size <<= 1;
    slots_.resize(size);
    mask_ = size - 1;
    // Instructions go in before the other keywords, so a word found in both lists keeps its
    // instruction flag and Imm.
    for (auto& [name, imm] : entries) insert(std::move(name), imm, true);
    for (auto& [name, imm] : others) insert(std::move(name), imm, false);
  }

  // Linear probing from the hashed slot: an unused slot ends the search with nullptr, and an equal
  // name returns that slot. The cast gives both returns the same deduced type, a pointer to the
  // private Slot that callers hold only through auto.
  const auto* find(std::string_view name) const {
    for (std::size_t i = hash_name(name) & mask_;; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (!slot.used) return static_cast<const Slot*>(nullptr);
      if (slot.name == name) return &slot;
    }
  }

 private:
  // A slot is empty until used is set. instruction separates mnemonics, which carry an Imm, from
  // OTHER_KEYWORDS entries, which are stored with Imm::None.
  struct Slot {
    std::string name;
    Imm imm = Imm::None;
    bool instruction = false;
    bool used = false;
  };

  // Splits names at single spaces, skipping the empty pieces left by doubled or trailing spaces,
  // and appends each name with imm. If a name's first "{" starts "{i}", it yields i32 and i64
  // forms; "{f}" yields f32 and f64 forms; any other key yields the three vector forms. For
  // example, "{i}.atomic.rmw8.add_u" gives "i32.atomic.rmw8.add_u" and "i64.atomic.rmw8.add_u".
  static void expand(std::string_view names, Imm imm, std::vector<std::pair<std::string, Imm>>& out) {
    std::size_t pos = 0;
    while (pos < names.size()) {
      std::size_t end = names.find(' ', pos);
      if (end == std::string_view::npos) end = names.size();
      const std::string_view name = names.substr(pos, end - pos);
      pos = end + 1;
      if (name.empty()) continue;
      const std::size_t brace = name.find('{');
      if (brace == std::string_view::npos) {
        out.emplace_back(std::string(name), imm);
        continue;
      }
      // The key is always three characters from the brace on, so only keys shaped like "{x}" line
      // up, and rest starts just after the closing brace.
      const std::string_view key = name.substr(brace, 3);
      const std::string_view rest = name.substr(brace + 3);
      const char* const* prefixes;
      static const char* const INTS[] = {"i32", "i64", nullptr};
      static const char* const FLOATS[] = {"f32", "f64", nullptr};
      static const char* const VECS[] = {"i8x16", "i16x8", "i32x4", nullptr};
      // Each prefix list ends in nullptr, which stops the loop below.
      prefixes = key == "{i}" ? INTS : key == "{f}" ? FLOATS : VECS;
      for (const char* const* p = prefixes; *p; ++p) {
        out.emplace_back(std::string(name.substr(0, brace)) + *p + std::string(rest), imm);
      }
    }
  }

  // Probes the same sequence as find. A name already present is dropped, so the first insertion of
  // a duplicate decides its Imm and its instruction flag.
  void insert(std::string name, Imm imm, bool instruction) {
    for (std::size_t i = hash_name(name) & mask_;; i = (i + 1) & mask_) {
      Slot& slot = slots_[i];
      if (slot.used && slot.name == name) return;
      if (!slot.used) {
        slot = Slot{std::move(name), imm, instruction, true};
        return;
      }
    }
  }

  // Sized once by the constructor to a power of two; mask_ is that size minus one and turns a hash
  // into a slot index.
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
};

// Function-local static built on the first call; C++ guarantees this construction runs once even
// when threads race, and later calls reuse it.
const Table& table() {
  static const Table TABLE;
  return TABLE;
}

}  // namespace

// Words from OTHER_KEYWORDS are found in the table but rejected here: "module", for example, gives
// false and leaves imm untouched.
bool find_instruction(std::string_view mnemonic, Imm& imm) {
  const auto* slot = table().find(mnemonic);
  if (slot == nullptr || !slot->instruction) return false;
  imm = slot->imm;
  return true;
}

// Tries the table, then is_float_keyword, then the memory-argument forms. The first prefix that
// matches decides the result: the word is known only when the text after "=" classifies as
// NumberShape::Nat, and any other shape returns false without trying the other prefix.
bool is_known_keyword(std::string_view keyword) {
  if (table().find(keyword) != nullptr) return true;
  if (is_float_keyword(keyword)) return true;
  for (std::string_view prefix : {std::string_view("offset="), std::string_view("align=")}) {
    if (keyword.starts_with(prefix)) {
      return classify_number(keyword.substr(prefix.size())) == NumberShape::Nat;
    }
  }
  return false;
}

}  // namespace quarnel::wast
