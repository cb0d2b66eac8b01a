// The instruction mnemonics of the WebAssembly text format and the shape of
// the immediates that follow each of them; also the set of every keyword the
// text and script formats know, which tells "unknown operator" from
// "unexpected token".
#pragma once

#include <cstdint>
#include <string_view>

namespace quarnel::wast {

enum class Imm : std::uint8_t {
  None,
  // Structured control.
  Block,
  Loop,
  If,
  TryTable,
  Try,
  Else,
  End,
  Catch,
  CatchAll,
  Delegate,
  // One label; br_table's one or more labels; br_on_cast's label and two
  // reference types.
  Label,
  BrTable,
  BrOnCast,
  Func,
  Local,
  Global,
  Tag,
  // An optional table; table.copy's none or two; table.init's optional table
  // and element segment.
  TableOpt,
  TableCopy,
  TableInit,
  Elem,
  MemoryOpt,
  MemoryCopy,
  MemoryInit,
  Data,
  // Optional memory, "offset=" and "align="; the lane forms add a lane index.
  MemArg,
  MemArgLane,
  I32,
  I64,
  F32,
  F64,
  V128,
  Lane,
  Shuffle,
  Select,
  CallIndirect,
  HeapType,
  RefType,
  // A type; a type and a field; two types; a type and a count; a type and a
  // data or element segment.
  Type,
  TypeField,
  TypeType,
  TypeU32,
  TypeData,
  TypeElem,
};

// The immediates of an instruction mnemonic; false when it is not one.
bool find_instruction(std::string_view mnemonic, Imm& imm);

// Whether the text or script format knows the keyword (instructions, field
// and type keywords, script commands, "offset=N", "nan:0x1", ...).
bool is_known_keyword(std::string_view keyword);

}  // namespace quarnel::wast
