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

// A WebAssembly value type. `index` is meaningful for Ref and RefNull only
// (the referenced type's index) and is 0 for every other variant.
struct ValType {
  enum Kind : std::uint8_t {
    I32,
    I64,
    F32,
    F64,
    V128,
    I8,
    I16,
    Funcref,
    Externref,
    Structref,  // also the placeholder of a not yet resolved "$name" reference
    Arrayref,
    I31ref,
    Anyref,
    Eqref,
    Nullref,
    NullFuncref,
    NullExternref,
    NonNullFuncref,
    NonNullExternref,
    NonNullAnyref,
    NonNullEqref,
    NonNullStructref,
    NonNullArrayref,
    NonNullI31ref,
    Ref,
    RefNull,
    Unknown,  // a type that could not be read; matches every type in the type checker
  };

  Kind kind = Unknown;
  std::uint32_t index = 0;

  constexpr ValType() = default;
  constexpr ValType(Kind k) : kind(k) {}  // NOLINT: a variant is a value type
  static constexpr ValType ref(std::uint32_t type_index) { return ValType(Ref, type_index); }
  static constexpr ValType ref_null(std::uint32_t type_index) { return ValType(RefNull, type_index); }

  constexpr bool has_index() const { return kind == Ref || kind == RefNull; }

  friend constexpr bool operator==(ValType a, ValType b) {
    return a.kind == b.kind && (!a.has_index() || a.index == b.index);
  }

 private:
  constexpr ValType(Kind k, std::uint32_t i) : kind(k), index(i) {}
};

// Text form: "i32", "(ref func)", "(ref 3)", "(ref null 3)", "unknown".
std::string val_type_to_string(ValType type);

// Debug form: the variant's name, with the index for Ref and RefNull
// ("Ref(3)", "RefNull(0)").
std::string val_type_debug(ValType type);

// The type of one of the seventeen value-type keywords ("i32" .. "nullexternref"),
// compared exactly; none for any other text.
std::optional<ValType> parse_value_type(std::string_view text);

// Readers of value-type and reference-type nodes. Without a table a reference
// to a named type reads as the Structref placeholder; the resolve_* variants
// replace it by Ref or RefNull where the name is in the table.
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
