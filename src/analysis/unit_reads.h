#pragma once

// What the checks of one unit read of the module's signature, so that a
// change of the signature rechecks the units that read what changed and no
// others. Functions, globals and type definitions, the entries that edits
// add, remove and retype most, are read entry by entry: a unit reads the
// entries its words can name (every "$" word, and every number but a
// constant written in it, a superset of its references), its own entries,
// and the type definitions that those entries reach: the types their value
// types and type uses refer to, and from every type read its recursion
// group, its parent and the types its definition refers to. Everything else
// of the signature (tables, memories, tags, segments, the flags) is read
// whole, with the type definitions they reach. A number's instruction tells
// which spaces it may index: "local.get 0" names no function, global or
// type, "call 0" a function, and a number of no known instruction any of
// the three. A number at or past the number of type definitions that may
// name a type also reads the implicit function type it may name and where
// it stands against the bound of the type indices.

#include <tree_sitter/api.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics_core/module_signature.h"
#include "parser/symbol_table.h"

namespace quarnel {

// The words of a unit that may name an entry: every "$" word of its text,
// and every number of its tree but the constants, by what it may index.
struct UnitWords {
  std::vector<std::string> names;           // normalised "$" words, sorted, each once
  // Sorted, each once: the numbers that may name a function, a global, a
  // type definition.
  std::vector<std::uint64_t> function_numbers;
  std::vector<std::uint64_t> global_numbers;
  std::vector<std::uint64_t> type_numbers;
  friend bool operator==(const UnitWords&, const UnitWords&) = default;
};
UnitWords read_unit_words(TSNode unit, std::string_view text);

// What the keys of one table's units share, each computed once: the
// fingerprint of each function and global as a unit reads it (with the
// type definitions it reaches) and of what each type definition reaches.
struct ReadsMemo {
  std::vector<std::uint64_t> functions;  // 0 while not computed
  std::vector<std::uint64_t> globals;
  std::vector<std::uint64_t> types;
  std::uint64_t all_types = 0;
  // Scratch of one reach: the definitions met, marked by a stamp.
  std::vector<std::uint32_t> seen;
  std::uint32_t stamp = 0;
  std::vector<std::uint64_t> queue;
};

// A fingerprint of the signature's facts that every unit reads whole.
std::uint64_t shared_signature_key(const ModuleSignature& facts, const SymbolTable& table, ReadsMemo& memo);

// A unit's own entries, and the globals and tables at the places its
// fields take when counted in the order of the text, which the checks of
// their initial values read (where an import follows, those are other
// entries than its own).
struct OwnEntries {
  std::span<const FunctionEntry> functions;
  std::span<const GlobalEntry> globals;
  std::span<const TypeEntry> types;
  std::span<const GlobalEntry> placed_globals;
  std::span<const TableEntry> placed_tables;
};

// A fingerprint of what a unit with these words and own entries reads of
// the signature: the shared facts (`shared`), the functions, globals and
// type definitions its words name (or that none is named so) and whether
// those functions are declared for ref.func, its own entries, the type
// definitions all of these reach, and for a number past the type
// definitions the implicit type it may name.
std::uint64_t unit_reads_key(const UnitWords& words, const OwnEntries& own, const SymbolTable& table,
                             const IndexSet& declared, std::uint64_t type_bound, std::uint64_t shared,
                             ReadsMemo& memo);

}  // namespace quarnel
