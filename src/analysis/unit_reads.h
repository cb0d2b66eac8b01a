#pragma once

// What the checks of one unit read of the module's signature, so that a
// change of the signature rechecks the units that read what changed and no
// others. Functions and globals, the entries that edits add, remove and
// retype most, are read entry by entry: a unit reads the entries its words
// can name (every "$" word and every number but a constant written in it,
// a superset of its references); everything else of the signature (types, tables,
// memories, tags, segments, the flags) is read whole. A number at or past
// the number of type definitions also reads the implicit function type it
// may name and where it stands against the bound of the type indices.

#include <tree_sitter/api.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics_core/module_signature.h"
#include "parser/symbol_table.h"

namespace quarnel {

// The words of a unit that may name a function or a global: every "$"
// word of its text, and every number of its tree but the constants.
struct UnitWords {
  std::vector<std::string> names;      // normalised "$" words, sorted, each once
  std::vector<std::uint64_t> numbers;  // sorted, each once
};
UnitWords read_unit_words(TSNode unit, std::string_view text);

// A fingerprint of the signature's facts that every unit reads whole.
std::uint64_t shared_signature_key(const ModuleSignature& facts, const SymbolTable& table);

// A fingerprint of what a unit with these words and own entries reads of
// the signature: the shared facts (`shared`), the functions and globals its
// words name (or that none is named so) and whether those functions are
// declared for ref.func, its own functions and globals, and for a number
// past the type definitions the implicit type it may name.
std::uint64_t unit_reads_key(const UnitWords& words, std::span<const FunctionEntry> own_functions,
                             std::span<const GlobalEntry> own_globals, const SymbolTable& table,
                             const IndexSet& declared, std::uint64_t type_bound, std::uint64_t shared);

}  // namespace quarnel
