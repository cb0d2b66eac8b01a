#pragma once

// The symbol table of a module put together unit by unit. A unit is a child
// of the node that holds the module's fields (a "module" node, or the root
// of a text whose fields stand at the top): a "module_field", a comment, a
// parenthesis. What one unit declares is read from the unit alone, with the
// module's type definitions for the types it names, and kept relative to
// the unit's start (utils/origin.h), so that the reading holds wherever the
// unit moves. build_symbol_table reads every unit; a change re-reads the
// units whose text it changed and takes the others' earlier readings, in
// the same order, into the same passes: both give the same table.

#include <tree_sitter/api.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "parser/symbol_table.h"

namespace quarnel {

// The entries one unit declares, as the collection passes read them:
// positions relative to the unit's start, each entry's index counted from
// the first of its namespace that the unit declares (a type's group from
// the unit's first group). An entry imported inline, or by an import
// field, is the import pass's.
struct UnitSymbols {
  std::vector<TypeEntry> types;
  std::vector<FunctionEntry> imported_functions, functions;
  std::vector<GlobalEntry> imported_globals, globals;
  std::vector<TableEntry> imported_tables, tables;
  std::vector<MemoryEntry> imported_memories, memories;
  std::vector<TagEntry> imported_tags, tags;
  std::vector<DataEntry> data;
  std::vector<ElemEntry> elems;
  // What the reading read of the rest of the module: its type definitions
  // the type names (type_names_fingerprint), its other entries the types
  // (types_fingerprint), of which only those its words may name
  // (named_types_fingerprint). The reading holds while they stay the same.
  std::uint64_t type_names_read = 0;
  std::uint64_t types_read = 0;
  std::uint64_t named_types_read = 0;
  // A function type use past the type definitions reads the implicit types
  // of the functions before it: such a unit is read again each time.
  bool reads_implicit_types = false;
  // The doc comment of a function is not the unit's (the comments above it
  // are units of their own): it is found as the table is put together.
};

// The table of the module whose units are `units` (the children of the
// node that holds its fields, in order), read as the collection passes read
// it. known[i], when set, is an earlier reading of a unit whose text is
// units[i]'s; it is taken where it still holds. On return known[i] is the
// reading of units[i] (null for a unit that declares nothing).
SymbolTable assemble_symbol_table(std::span<const TSNode> units, std::string_view text,
                                  std::vector<std::shared_ptr<const UnitSymbols>>& known);

// The table `previous` followed through a change of one unit whose
// earlier reading `before` holds one defined function and nothing else,
// the rest of the text the same: the function read again from `unit`
// (which must still define exactly it, with the same name and signature,
// and no type use past the type definitions) and every position at or
// after `moved`'s old end moved as `moved` says (the start of the unit
// after it, before and now); `old_start` is where the unit started. On
// success `reading` is the unit's new reading; none when the change does
// not allow it.
std::optional<SymbolTable> follow_function_unit(const SymbolTable& previous, TSNode unit, std::string_view text,
                                                const UnitSymbols& before, std::uint64_t old_start,
                                                const TSInputEdit& moved, std::shared_ptr<const UnitSymbols>& reading);

// `previous` with every position at or after `moved`'s old end moved as
// `moved` says: the table of a text changed only between its units.
SymbolTable moved_symbol_table(const SymbolTable& previous, const TSInputEdit& moved);

// The children of a "module" node, or of the root, in order.
std::vector<TSNode> module_units(TSNode container);

}  // namespace quarnel
