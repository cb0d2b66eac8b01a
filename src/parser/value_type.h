#pragma once

#include <tree_sitter/api.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace quarnel {

struct SymbolTable;

// A WebAssembly value type. A reference type is its heap type (the kind:
// an abstract heap type, or Ref for a defined type, the type definition at
// `index`) and whether null is one of its values (`nullable`). A kind alone
// is the type its keyword names: "funcref" is a nullable Funcref, "(ref
// func)" a non-null one. `nullable` is false and `index` 0 where they mean
// nothing.
struct ValType {
  enum Kind : std::uint8_t {
    I32,
    I64,
    F32,
    F64,
    V128,
    I8,
    I16,
    // Reference types by heap type: the tops and the types between them.
    Funcref,
    Externref,
    Structref,
    Arrayref,
    I31ref,
    Anyref,
    Eqref,
    Exnref,
    // The bottoms of the four hierarchies: none, nofunc, noextern, noexn.
    Nullref,
    NullFuncref,
    NullExternref,
    NullExnref,
    Ref,      // a defined type: the type definition at `index`
    Unknown,  // a type that could not be read; matches every type in the type checker
  };

  Kind kind = Unknown;
  bool nullable = false;
  std::uint32_t index = 0;

  constexpr ValType() = default;
  constexpr ValType(Kind k) : kind(k), nullable(k >= Funcref && k < Ref) {}  // NOLINT: a keyword's type
  static constexpr ValType ref(std::uint32_t type_index) { return ValType(Ref, false, type_index); }
  static constexpr ValType ref_null(std::uint32_t type_index) { return ValType(Ref, true, type_index); }
  // A reference type of an abstract heap type (`kind` from Funcref to NullExnref).
  static constexpr ValType abstract(Kind k, bool nullable) { return ValType(k, nullable, 0); }

  constexpr bool is_reference() const { return kind >= Funcref && kind <= Ref; }
  constexpr bool has_index() const { return kind == Ref; }
  // The same reference type with or without null; other types unchanged.
  constexpr ValType with_nullable(bool n) const { return is_reference() ? ValType(kind, n, index) : *this; }

  friend constexpr bool operator==(ValType a, ValType b) {
    return a.kind == b.kind && a.nullable == b.nullable && (!a.has_index() || a.index == b.index);
  }

 private:
  constexpr ValType(Kind k, bool n, std::uint32_t i) : kind(k), nullable(n), index(i) {}
};

// The index a reference to a type name holds while the name is not resolved.
inline constexpr std::uint32_t UNRESOLVED_TYPE_INDEX = UINT32_MAX;
constexpr bool is_unresolved(ValType type) { return type.kind == ValType::Ref && type.index == UNRESOLVED_TYPE_INDEX; }

// Text form: "i32", "funcref", "(ref func)", "(ref none)", "(ref 3)",
// "(ref null 3)", "unknown".
std::string val_type_to_string(ValType type);

// The text form with a defined type shown by its name where it has one:
// "(ref $s)", "(ref null $s)"; by its index otherwise.
std::string val_type_text(ValType type, const SymbolTable& table);

// Debug form: the variant's name ("I32", "Funcref"); a non-null abstract
// reference is "NonNull" and the name, a defined one "Ref(3)" or "RefNull(3)".
std::string val_type_debug(ValType type);

// The type of a value-type keyword ("i32" .. "nullexnref", the
// abbreviations of the nullable references), compared exactly; none for any
// other text.
std::optional<ValType> parse_value_type(std::string_view text);

// The abstract heap type a heap-type keyword names ("func", "none", ...);
// none for any other text.
std::optional<ValType::Kind> heap_type_kind(std::string_view keyword);

// Readers of value-type and reference-type nodes. Without a table a reference
// to a named type reads as a placeholder (Ref with UNRESOLVED_TYPE_INDEX,
// its nullability kept); the resolve_* variants replace it by the named
// type where the name is in the table, and by Unknown where it is not.
ValType value_type_from_node(TSNode node, std::string_view text);
ValType ref_type_from_node(TSNode node, std::string_view text);
ValType resolve_value_type(TSNode node, std::string_view text, const SymbolTable& table);
ValType resolve_table_ref_type(TSNode node, std::string_view text, const SymbolTable& table);
std::optional<ValType> resolve_named_ref_type(TSNode node, std::string_view text, const SymbolTable& table);
ValType resolve_ref_type(TSNode node, std::string_view text, const SymbolTable& table);

// True when the node holds a "(ref ...)" form without "null".
bool is_non_nullable_ref(TSNode node, std::string_view text);
bool ref_type_is_non_nullable(TSNode node, std::string_view text);

bool val_types_eq(const std::vector<ValType>& a, const std::vector<ValType>& b);

// A function signature usable as a hash-map key.
struct FuncSignature {
  std::vector<ValType> params;
  std::vector<ValType> results;

  friend bool operator==(const FuncSignature& a, const FuncSignature& b) {
    return val_types_eq(a.params, b.params) && val_types_eq(a.results, b.results);
  }
};

bool func_signature_eq(const FuncSignature& a, const FuncSignature& b);
std::size_t hash_func_signature(const FuncSignature& signature);

}  // namespace quarnel

template <>
struct std::hash<quarnel::FuncSignature> {
  std::size_t operator()(const quarnel::FuncSignature& s) const { return quarnel::hash_func_signature(s); }
};

// "{}" of a quarnel::ValType formats its text form.
template <>
struct fmt::formatter<quarnel::ValType> : fmt::formatter<std::string_view> {
  template <typename FormatContext>
  auto format(quarnel::ValType type, FormatContext& ctx) const {
    return fmt::formatter<std::string_view>::format(quarnel::val_type_to_string(type), ctx);
  }
};
