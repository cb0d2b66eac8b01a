/*
 * Builds the arity table from the catalogue entries whose counts come from a Row, once, on first
 * use. It also answers count lookups by mnemonic. lookup_instruction_arity maps a catalogue
 * entry's id to its row's position through by_id. word_counts and simd_arity give the catalogue's
 * counts for listed words. For SIMD words the catalogue does not list, they give counts inferred
 * from the mnemonic's shape by v128_arity and lane_shape_arity.
 */
#include "diagnostics_core/arity.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "utils/instruction_catalogue.h"

namespace quarnel {

// Holds no data; its rows() reads the table built by arity_rows.
const InstructionArityTable INSTRUCTION_ARITY_TABLE{};

namespace {

// The catalogue's rows of the arity table, in its order (by name), and the
// counts of each, made once on first use and only read afterwards.
struct ArityRows {
  std::vector<ArityRow> rows;
  std::vector<std::uint32_t> by_id;  // the place in `rows` of each InstructionId's; unused for the others
};

const ArityRows& arity_rows() {
  // A function-local static is initialised once, and the language makes that initialisation
  // thread-safe, so later reads need no lock.
  static const ArityRows made = [] {
    ArityRows out;
    const std::span<const InstructionFacts> catalogue = instruction_catalogue();
    // Sized to the whole catalogue so any id indexes it; entries of non-Row instructions stay 0
    // and are never read, since lookups check the source first.
    out.by_id.resize(catalogue.size());
    for (const InstructionFacts& facts : catalogue) {
      const InstructionCounts& c = facts.counts;
      if (c.source != CountSource::Row) continue;
      // A variable count becomes Variable with count 0, and the catalogue's UNBOUNDED maximum
      // becomes UNBOUNDED_IMMEDIATES.
      InstrArity arity{c.variable ? OperandArity::Variable() : OperandArity::Fixed(c.operands), c.immediates,
                       c.min_immediates, c.max_immediates == UNBOUNDED ? UNBOUNDED_IMMEDIATES : c.max_immediates,
                       c.results};
      // The position is taken before push_back, so it is the new row's index; the first Row entry
      // gets 0, the next 1.
      out.by_id[instruction_id(facts)] = static_cast<std::uint32_t>(out.rows.size());
      out.rows.push_back({facts.mnemonic, arity});
    }
    return out;
  }();
  return made;
}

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

// For example, "v128.load8_lane" holds "_lane" and takes an address and a vector (2, 1); a plain
// "v128.load" takes 1; every "v128.store…" gives (2, 0).
std::optional<SimdCounts> v128_arity(std::string_view m) {
  if (m == "v128.const") return SimdCounts{0, 1};
  if (equals_any(m, {"v128.not", "v128.any_true"})) return SimdCounts{1, 1};
  if (equals_any(m, {"v128.and", "v128.or", "v128.xor", "v128.andnot"})) return SimdCounts{2, 1};
  if (m == "v128.bitselect") return SimdCounts{3, 1};
  if (m.starts_with("v128.load")) return contains(m, "_lane") ? SimdCounts{2, 1} : SimdCounts{1, 1};
  if (m.starts_with("v128.store")) return SimdCounts{2, 0};
  return std::nullopt;
}

// ".relaxed_trunc" must be tested before the fall-through, since its text after the last "."
// ("relaxed_trunc_f32x4_s") matches none of the unary words below and would yield {2, 1}.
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

std::span<const ArityRow> InstructionArityTable::rows() const { return arity_rows().rows; }

// nullptr for an unlisted mnemonic and for one whose counts come from another source, such as SIMD
// or none.
const InstrArity* lookup_instruction_arity(std::string_view mnemonic) {
  const InstructionFacts* facts = find_instruction(mnemonic);
  if (!facts || facts->counts.source != CountSource::Row) return nullptr;
  const ArityRows& rows = arity_rows();
  return &rows.rows[rows.by_id[instruction_id(*facts)]].arity;
}

std::optional<InstructionCounts> word_counts(std::string_view word) {
  if (const InstructionFacts* facts = find_instruction(word)) {
    // A listed word without counts stays none here and is never read by the SIMD shape rules.
    if (facts->counts.source == CountSource::None) return std::nullopt;
    return facts->counts;
  }
  const auto simd = simd_arity(word);
  if (!simd) return std::nullopt;
  // SIMD counts fill only operands and results; they are never variable and carry no immediate
  // description or bounds.
  return InstructionCounts{CountSource::Simd, static_cast<std::uint8_t>(simd->first), false,
                           static_cast<std::uint8_t>(simd->second), {}, 0, 0};
}

std::optional<std::pair<std::size_t, std::size_t>> simd_arity(std::string_view mnemonic) {
  if (const InstructionFacts* facts = find_instruction(mnemonic)) {
    // A listed word whose counts are not Simd gives none even when it starts with "v128.", because
    // the shape rules apply only to unlisted words.
    if (facts->counts.source != CountSource::Simd) return std::nullopt;
    return std::pair<std::size_t, std::size_t>{facts->counts.operands, facts->counts.results};
  }
  // A word that is no instruction (one being typed): the counts its shape implies.
  if (mnemonic.starts_with("v128.")) return v128_arity(mnemonic);
  // An unlisted lane-shape word such as "i8x16.foo" reaches lane_shape_arity and gets its default
  // {2, 1}.
  if (!starts_with_any(mnemonic, {"i8x16.", "i16x8.", "i32x4.", "i64x2.", "f32x4.", "f64x2."})) {
    return std::nullopt;
  }
  return lane_shape_arity(mnemonic);
}

}  // namespace quarnel
