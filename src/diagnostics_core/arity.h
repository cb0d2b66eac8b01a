// Operand, immediate and result counts of instruction mnemonics, as the
// instruction catalogue (utils/instruction_catalogue.h) gives them.
//
// INSTRUCTION_ARITY_TABLE is the catalogue's rows of the numeric, memory,
// bulk-memory, reference, table, GC, tail-call, exception and atomic
// instructions; it has no rows for structured control (block, loop, if,
// try_table, else, end) nor for SIMD. SIMD counts come from simd_arity.
// Callers ask the table first and simd_arity only when the table has no row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "utils/instruction_catalogue.h"

namespace quarnel {

enum class OperandArityKind : std::uint8_t {
  // Exactly `count` values.
  Fixed,
  // The count depends on what the instruction names (a function's or type's
  // parameters, a struct's fields, a tag, a label, a length immediate);
  // each user works it out itself.
  Variable,
};

// How many operand values an instruction pops. `count` is meaningful only
// for Fixed and is 0 for Variable.
struct OperandArity {
  OperandArityKind kind = OperandArityKind::Fixed;
  std::size_t count = 0;

  static constexpr OperandArity Fixed(std::size_t n) { return {OperandArityKind::Fixed, n}; }
  static constexpr OperandArity Variable() { return {OperandArityKind::Variable, 0}; }

  constexpr bool is_fixed() const { return kind == OperandArityKind::Fixed; }
  friend constexpr bool operator==(const OperandArity&, const OperandArity&) = default;
};

// The largest immediate count: stands for "no upper bound" (br_table).
inline constexpr std::size_t UNBOUNDED_IMMEDIATES = static_cast<std::size_t>(UINT64_MAX);

struct InstrArity {
  OperandArity operands;
  // Description of the immediates; empty when the instruction takes none.
  std::string_view immediates;
  std::size_t min_immediates = 0;
  std::size_t max_immediates = 0;
  // Values pushed (0 or 1).
  std::size_t results = 0;

  friend constexpr bool operator==(const InstrArity&, const InstrArity&) = default;
};

struct ArityRow {
  std::string_view name;
  InstrArity arity;
};

// The process-wide table: made from the catalogue, sorted by name (byte
// order), on first use, then only read, without a lock, for the life of the
// process.
struct InstructionArityTable {
  std::span<const ArityRow> rows() const;
};

extern const InstructionArityTable INSTRUCTION_ARITY_TABLE;

// The row whose name equals `mnemonic` byte for byte (no trimming, no case
// folding). The pointer stays valid for the life of the process.
const InstrArity* lookup_instruction_arity(std::string_view mnemonic);

// The counts of an instruction word: the catalogue's (none when it has
// none), and for a word it does not list, those SIMD's rules give.
std::optional<InstructionCounts> word_counts(std::string_view word);

// (operands, results) of a SIMD mnemonic ("v128." or one of the six lane
// shapes): the catalogue's, and for a word it does not list, what the word's
// shape implies; none when the rules do not know it.
std::optional<std::pair<std::size_t, std::size_t>> simd_arity(std::string_view mnemonic);

}  // namespace quarnel
