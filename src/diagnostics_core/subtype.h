#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "diagnostics_core/diagnostic.h"
#include "parser/symbol_table.h"
#include "parser/value_type.h"

namespace quarnel {

// The subtype relation between value types of one module, and the checks of
// the type definitions that declare a parent type.

// Every type definition with a parent checked against it: the parent exists,
// is not final, has the same kind, and the definition's signature, fields or
// element match it. Reads only the table.
void check_subtypes(const SymbolTable& table, std::vector<DiagnosticRecord>& out);
// The same for one type definition, `table` holding its parent.
void check_subtype(const TypeEntry& type, const SymbolTable& table, std::vector<DiagnosticRecord>& out);

// "func", "struct" or "array".
std::string_view composite_kind_name(const CompositeType& composite);

// sub <: sup under the module's type definitions: numbers and vectors
// match themselves alone; a reference type matches when its heap type lies
// under the other's in their hierarchy (any, func, extern or exn, with
// their bottoms none, nofunc, noextern and noexn below every type of the
// hierarchy; a defined type under its declared supertypes, its kind and the
// abstract types above that) and it holds null only where the other does.
// Unknown on either side holds, and so does a defined type the table does
// not hold.
bool is_subtype(ValType sub, ValType sup, const SymbolTable& table);
// The relation of the heap types alone, nullability aside.
bool is_heap_subtype(ValType sub, ValType sup, const SymbolTable& table);
// Each a subtype of the other: the same type, or equivalent defined types.
bool types_match_both_ways(ValType a, ValType b, const SymbolTable& table);

// The top of a reference type's hierarchy (Anyref, Funcref, Externref or
// Exnref); none for other types and for a defined type the table does not
// hold.
std::optional<ValType::Kind> heap_top(ValType type, const SymbolTable& table);
// The bottom of the hierarchy of `top`: Nullref, NullFuncref, NullExternref
// or NullExnref.
ValType::Kind heap_bottom(ValType::Kind top);

// The type at `index` is `target`, equivalent to it, or reaches it through
// its declared parents (at most 64 steps).
bool type_index_subtype(std::uint64_t index, std::uint64_t target, const SymbolTable& table);

// Equivalence of two type definitions together with their recursion groups.
bool types_equivalent(std::uint64_t a, std::uint64_t b, const SymbolTable& table);

// The first index of the recursion group that holds `index`; `index` itself
// when it is out of range.
std::uint64_t rec_group_start(std::uint64_t index, const std::vector<TypeEntry>& types);

}  // namespace quarnel
