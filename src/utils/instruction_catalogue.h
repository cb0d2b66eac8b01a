#pragma once

// What the analysis knows of each instruction mnemonic, in one table: how
// many operands it pops, values it pushes and immediates it takes, the index
// space its indices name and what a number after it may name, its operand
// and result types where the mnemonic alone decides them, its natural
// alignment and highest lane, whether it may stand in a constant
// expression, and the signature that hover shows. The checks, the reads of
// a unit's words, the index classification and hover all read it; an
// instruction is found once by its mnemonic and then named by its place in
// the table (InstructionId).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "utils/index_kind.h"

namespace quarnel {

// The instructions that the checks treat apart from the others of their
// kind; every other one is Plain (its types follow from its row).
enum class Opcode : std::uint8_t {
  Plain,
  Unreachable,
  Return,
  Select,
  Br,
  BrIf,
  BrTable,
  BrOnNull,
  BrOnNonNull,
  BrOnCast,
  BrOnCastFail,
  Call,
  ReturnCall,
  CallRef,
  ReturnCallRef,
  CallIndirect,
  ReturnCallIndirect,
  LocalGet,
  LocalSet,
  LocalTee,
  GlobalGet,
  GlobalSet,
  Load,       // a load of memory, atomic or not (its result type: the row's)
  Store,      // a store to memory, atomic or not
  LaneLoad,   // v128.loadN_lane and v128.storeN_lane
  MemorySize,
  MemoryGrow,
  MemoryCopy,
  MemoryFill,
  MemoryInit,
  AtomicWait32,
  AtomicWait64,
  AtomicNotify,
  AtomicRmw,
  AtomicCmpxchg,
  TableGet,
  TableSet,
  TableSize,
  TableGrow,
  TableFill,
  TableCopy,
  TableInit,
  RefNull,
  RefFunc,
  RefIsNull,
  RefAsNonNull,
  RefTest,
  RefCast,
  RefCastNull,
  AnyConvertExtern,
  ExternConvertAny,
  StructNew,
  StructNewDefault,
  StructGet,  // struct.get, struct.get_s, struct.get_u
  StructSet,
  ArrayNew,
  ArrayNewDefault,
  ArrayNewFixed,
  ArrayNewData,
  ArrayNewElem,
  ArrayGet,  // array.get, array.get_s, array.get_u
  ArraySet,
  ArrayLen,
  ArrayFill,
  ArrayCopy,
  ArrayInitData,
  ArrayInitElem,
  Throw,
  ThrowRef,
  Rethrow,
};

// Where the operand, result and immediate counts come from: a row of the
// instruction arity table (numeric, memory, reference, table, GC, control
// that is not structured, exceptions, atomics), the SIMD rules (read off
// the mnemonic), or nowhere.
enum class CountSource : std::uint8_t { None, Row, Simd };

// The immediate count no instruction reaches: stands for "no upper bound".
inline constexpr std::uint8_t UNBOUNDED = 0xFF;

// The value types of the operand and result lists that follow from the
// mnemonic, one letter each: i i32, I i64, f f32, F f64, v v128, ? any
// value, e eqref, 3 i31ref, x externref, a anyref, n exnref, r arrayref,
// u funcref, N a non-null i31 reference. A list the instruction's
// immediates or the module decide is "*"; an operand list the checks do not
// know (they take the count of Unknown values) is "-".
struct InstructionTypes {
  std::string_view operands;
  std::string_view results;
};

// What a number after the instruction's word may name, by its place among
// the instruction's indices: bits of NAMES_FUNCTION, NAMES_GLOBAL and
// NAMES_TYPE.
inline constexpr std::uint8_t NAMES_NOTHING = 0, NAMES_FUNCTION = 1, NAMES_GLOBAL = 2, NAMES_TYPE = 4, NAMES_ANY = 7;

enum InstructionFlag : std::uint16_t {
  ENDS_REACHABILITY = 1 << 0,   // the rest of its frame is unreachable
  STACK_POLYMORPHIC = 1 << 1,   // what the folded operand counts take as making the stack polymorphic
  CONSTANT = 1 << 2,            // may stand in a constant expression
  USES_MEMORY = 1 << 3,         // needs a memory to be valid
  LOAD_OR_STORE = 1 << 4,       // reads or writes memory at an address operand
  ATOMIC = 1 << 5,              // an atomic access (needs a shared memory)
};

inline constexpr std::uint8_t NO_LANE = 0xFF;

// Where an instruction's operand, result and immediate counts come from,
// and what they are.
struct InstructionCounts {
  CountSource source = CountSource::None;
  std::uint8_t operands = 0;  // the operands it pops, when not variable
  bool variable = false;      // the operands depend on what it names (a function, a type, a label, a length)
  std::uint8_t results = 0;   // the values it pushes
  // A row's immediates: what they are, and how many may be written.
  std::string_view immediates;
  std::uint8_t min_immediates = 0;
  std::uint8_t max_immediates = 0;  // UNBOUNDED: no upper bound
};

struct InstructionFacts {
  std::string_view mnemonic;
  Opcode opcode = Opcode::Plain;
  InstructionCounts counts;
  // The index space of its indices; None when the instruction decides none.
  IndexKind index_kind = IndexKind::None;
  std::uint8_t reads_first = NAMES_ANY;  // what its first index may name
  std::uint8_t reads_rest = NAMES_ANY;   // what its later ones may
  InstructionTypes types;
  std::uint8_t alignment = 0;       // natural alignment in bytes; 0 for none
  std::uint8_t max_lane = NO_LANE;  // the highest lane index it takes
  std::uint16_t flags = 0;
  // The signature hover shows (the text after "Signature: "); empty when it
  // shows none.
  std::string_view signature;

  bool has(InstructionFlag flag) const { return (flags & flag) != 0; }
};

using InstructionId = std::uint16_t;

// Every instruction of the table, sorted by mnemonic (byte order).
std::span<const InstructionFacts> instruction_catalogue();

// The row of a mnemonic, byte for byte; a relaxed SIMD mnemonic the table
// does not list ("i32x4.relaxed_" and a name) gets the row its name
// implies. None for any other word.
const InstructionFacts* find_instruction(std::string_view mnemonic);

// The place of a row in the table, and back; the rows of the relaxed SIMD
// mnemonics it does not list follow its own, up to instruction_count().
InstructionId instruction_id(const InstructionFacts& facts);
const InstructionFacts& instruction_at(InstructionId id);
std::size_t instruction_count();

}  // namespace quarnel
