#pragma once

// The signature of a module: everything the checks of one unit may read
// about the rest of the module, and nothing else. A unit is a child of the
// node that holds the module's fields (parser/unit_symbols.h). The signature
// holds every entry's name, index and type (a function's parameter and
// result types, a global's type, a table's limits, the type definitions,
// ...), the functions declared for ref.func, the bound of the type indices
// and a few flags of the memories; never a position, a function's body
// facts (its locals and labels), the names of its parameters or its doc
// comment. The checks of a unit read their own unit and the signature
// (diagnostics_core/unit_checks.h); the module-wide checks read only the
// units' declarations, which are part of the signature.

#include <tree_sitter/api.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics_core/diagnostic.h"
#include "diagnostics_core/module_checks.h"
#include "parser/symbol_table.h"

namespace quarnel {

// The index spaces of a module, in the order of the table's lists.
enum class Space : std::uint8_t { Functions, Globals, Tables, Memories, Types, Tags, Data, Elems };
inline constexpr std::size_t SPACE_COUNT = 8;

// What a unit declares, read from its text alone; positions relative to the
// unit's start (utils/origin.h).
struct UnitDeclarations {
  // Its entries in each space: imported ones (by an import field or inline)
  // and defined ones, as the symbol table numbers them.
  std::array<std::uint32_t, SPACE_COUNT> imported{};
  std::array<std::uint32_t, SPACE_COUNT> defined{};
  // What the checks count by position: globals as a field adds them to the
  // index space, globals it imports, tables as the initial values count
  // them, type definitions.
  std::uint32_t globals = 0;
  std::uint32_t imported_globals = 0;
  std::uint32_t tables = 0;
  std::uint32_t types = 0;
  // The "$" identifiers of its definitions, in the order the duplicate
  // check meets them.
  struct Identifier {
    std::string_view space;  // "func", "global", ...
    std::string written;
    std::string key;  // normalised
    Range range;
    friend bool operator==(const Identifier&, const Identifier&) = default;
  };
  std::vector<Identifier> identifiers;
  // Its export names and the export they are written in.
  struct Export {
    std::string name;
    Range range;
    friend bool operator==(const Export&, const Export&) = default;
  };
  std::vector<Export> exports;
  // Each field, for the order of imports and definitions.
  enum class Order : std::uint8_t { Other, Import, Definition, ImportedDefinition };
  struct Field {
    Order order = Order::Other;
    bool start = false;
    Range range;
    friend bool operator==(const Field&, const Field&) = default;
  };
  std::vector<Field> fields;
  // The function references it declares outside function bodies, as
  // written (a "$" name or a number), and whether it exports its function
  // inline (declared by its place, not its name).
  std::vector<std::string> declared_functions;
  bool exports_function = false;
  friend bool operator==(const UnitDeclarations&, const UnitDeclarations&) = default;
};

UnitDeclarations read_unit_declarations(TSNode unit, std::string_view text);

// How many children of an import field's description are of `desc_kind`.
std::uint32_t imported_count(TSNode import_field, std::string_view desc_kind);

// Where a unit's entries stand in the table: the index of its first entry
// of each space, and how many it has.
struct UnitEntries {
  std::array<std::uint64_t, SPACE_COUNT> first{};
  std::array<std::uint32_t, SPACE_COUNT> count{};
};
std::vector<UnitEntries> unit_entries(std::span<const UnitDeclarations* const> units);

// The entries of a list from `first` on, `count` of them, as far as the
// list goes.
template <typename T>
std::span<const T> entries_from(const std::vector<T>& list, std::uint64_t first, std::uint64_t count) {
  if (count == 0 || first >= list.size()) return {};
  return std::span<const T>(list).subspan(first, std::min<std::uint64_t>(count, list.size() - first));
}

// A unit's entries of one space in the table's list of that space.
template <typename T>
std::span<const T> entries_of(const std::vector<T>& list, const UnitEntries& entries, Space space) {
  const std::size_t s = static_cast<std::size_t>(space);
  return entries_from(list, entries.first[s], entries.count[s]);
}

struct ModuleSignature {
  // The module's symbol table without positions and body facts
  // (signature_table).
  SymbolTable table;
  // The functions that segments, tables, globals and exports declare.
  IndexSet declared;
  // The number of type definitions plus the implicit function types.
  std::uint64_t type_bound = 0;
  // The globals that import fields and inline imports declare, which are
  // all a table's initial value may read.
  std::uint64_t imported_globals = 0;
  // The memories' flags that select the shared-memory note of atomic
  // instructions and the 64-bit memory checks.
  bool atomics_note = false;
  bool memory64_checks = false;
};

// A symbol table with every position and body fact of its entries left
// out: no ranges, lines or byte spans (a function's lines never hold any
// line), no locals, labels, parameter names or doc comments.
SymbolTable signature_table(const SymbolTable& table);

ModuleSignature make_signature(const SymbolTable& table, std::span<const UnitDeclarations* const> units,
                               std::span<const UnitEntries> entries);

// The same without its table (left empty), which signature_table(table)
// completes.
ModuleSignature signature_facts(const SymbolTable& table, std::span<const UnitDeclarations* const> units,
                                std::span<const UnitEntries> entries);

// A fingerprint of the signature `facts` makes with `table`: equal
// fingerprints, equal signatures.
std::uint64_t signature_key(const ModuleSignature& facts, const SymbolTable& table);

}  // namespace quarnel
