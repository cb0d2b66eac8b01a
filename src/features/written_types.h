#pragma once

// Types as the text writes them, for what the editor shows (hover,
// completion details): a reference to a defined type names it by its "$"
// name where it has one ("(ref $point)", "(ref null $point)"), by its index
// otherwise (one value type: `val_type_text`); a type definition is
// written out whole.

#include <span>
#include <string>
#include <string_view>

#include "parser/symbol_table.h"

namespace quarnel {

// Value types joined by single blanks.
std::string written_val_types(std::span<const ValType> types, const SymbolTable& table);

// A struct field: "(field $x (mut i32))", "(field i64)".
std::string written_field(const FieldType& field, const SymbolTable& table);

// The composite type of a definition: "(func (param i32) (result i32))",
// "(struct (field $x i32))", "(array (mut i8))".
std::string written_composite(const TypeEntry& type, const SymbolTable& table);

// A function type from its parameters and results: "(func (param i32 i32)
// (result i32))", "(func)".
std::string written_func_type(std::span<const ValType> params, std::span<const ValType> results,
                              const SymbolTable& table);

// A whole type definition named `word`: "(type $point (struct ...))", with
// "(sub ...)" around the composite type for an open type or one with a
// parent.
std::string written_type_definition(std::string_view word, const TypeEntry& type, const SymbolTable& table);

}  // namespace quarnel
