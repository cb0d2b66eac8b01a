#pragma once

// What other fields can read of a symbol-table entry, as a fingerprint: its
// name, its index and its type (a function's parameter and result types,
// a global's type and mutability, a table's limits and element type, ...),
// never where it is written, a function's body facts (locals, labels), the
// names of its parameters or its doc comment.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "parser/symbol_table.h"
#include "utils/fingerprint.h"

namespace quarnel {

void add_name(Fingerprint& f, const std::optional<std::string>& name);
void add_value_type(Fingerprint& f, ValType type);
void add_entry(Fingerprint& f, const FunctionEntry& entry, bool with_index = true);
void add_entry(Fingerprint& f, const GlobalEntry& entry);
void add_entry(Fingerprint& f, const TableEntry& entry);
void add_entry(Fingerprint& f, const MemoryEntry& entry);
void add_entry(Fingerprint& f, const TypeEntry& entry);
void add_entry(Fingerprint& f, const TagEntry& entry);
void add_entry(Fingerprint& f, const DataEntry& entry);
void add_entry(Fingerprint& f, const ElemEntry& entry);

// Every entry of a list, with their number.
template <typename Entry>
void add_entries(Fingerprint& f, const std::vector<Entry>& entries) {
  f.add(entries.size());
  for (const Entry& entry : entries) add_entry(f, entry);
}

// Every entry of a table's spaces but its functions and globals.
void add_other_entries(Fingerprint& f, const SymbolTable& table);

// The type names of a table in index order, with their number and groups:
// what resolving a "$" type name reads.
std::uint64_t type_names_fingerprint(const SymbolTable& table);
// Every type definition: what reading a type use or a reference type reads.
std::uint64_t types_fingerprint(const SymbolTable& table);
// The type definitions that the words of a unit's text may name, by "$"
// name or by number (or that none is named so): what reading the unit's
// type uses and reference types reads of the type definitions.
std::uint64_t named_types_fingerprint(std::string_view unit_text, const SymbolTable& table);

}  // namespace quarnel
