/*
 * Writes type definitions and value types back as text. written_type_definition wraps
 * written_composite, which writes a struct, an array or a function type. Fields and array elements
 * pass through storage_type to get "(mut ...)", and every value type passes through val_type_text.
 */
#include "features/written_types.h"

#include <fmt/format.h>

namespace quarnel {

namespace {

// " (param ...)" and " (result ...)" for the lists that are not empty.
std::string param_and_result_groups(std::span<const ValType> params, std::span<const ValType> results,
                                    const SymbolTable& table) {
  std::string out;
  // An empty list adds nothing, so a type with neither gives "(func)", never "(param)" or
  // "(result)" with nothing inside.
  if (!params.empty()) out += fmt::format(" (param {})", written_val_types(params, table));
  if (!results.empty()) out += fmt::format(" (result {})", written_val_types(results, table));
  return out;
}

std::string storage_type(ValType type, bool is_mutable, const SymbolTable& table) {
  const std::string written = val_type_text(type, table);
  return is_mutable ? fmt::format("(mut {})", written) : written;
}

}  // namespace

std::string written_val_types(std::span<const ValType> types, const SymbolTable& table) {
  std::string out;
  for (ValType type : types) {
    if (!out.empty()) out += ' ';
    out += val_type_text(type, table);
  }
  return out;
}

std::string written_field(const FieldType& field, const SymbolTable& table) {
  // A named field puts its name and a blank before its storage type.
  return fmt::format("(field {}{})", field.name ? *field.name + " " : std::string(),
                     storage_type(field.value_type, field.is_mutable, table));
}

std::string written_func_type(std::span<const ValType> params, std::span<const ValType> results,
                              const SymbolTable& table) {
  return fmt::format("(func{})", param_and_result_groups(params, results, table));
}

std::string written_composite(const TypeEntry& type, const SymbolTable& table) {
  if (const auto* s = type.composite.as_struct()) {
    std::string out = "(struct";
    for (const FieldType& field : s->fields) out += ' ' + written_field(field, table);
    return out + ')';
  }
  if (const auto* a = type.composite.as_array()) {
    return fmt::format("(array {})", storage_type(a->element, a->is_mutable, table));
  }
  // Any composite that is neither a struct nor an array is taken as a function type.
  const auto& f = *type.composite.as_func();
  return written_func_type(f.params, f.results, table);
}

std::string written_type_definition(std::string_view word, const TypeEntry& type, const SymbolTable& table) {
  std::string composite = written_composite(type, table);
  // A final type without a parent is written bare. Any other type gets "(sub ...)", so a final
  // type with a parent gives "(sub final $base (struct))".
  if (type.parent || !type.is_final) {
    composite = fmt::format("(sub {}{}{})", type.is_final ? "final " : "", type.parent ? *type.parent + " " : "",
                            composite);
  }
  return fmt::format("(type {} {})", word, composite);
}

}  // namespace quarnel
