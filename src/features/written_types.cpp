#include "features/written_types.h"

#include <fmt/format.h>

namespace quarnel {

namespace {

// The type a reference names: its "$" name, else its index.
std::string type_reference(std::uint32_t index, const SymbolTable& table) {
  if (index < table.types.size() && table.types[index].name) return *table.types[index].name;
  return fmt::format("{}", index);
}

// The non-null form of a nullable reference type, which a function type's
// results are read as when they were written non-null.
ValType non_null(ValType type) {
  switch (type.kind) {
    case ValType::RefNull: return ValType::ref(type.index);
    case ValType::Funcref: return ValType::NonNullFuncref;
    case ValType::Externref: return ValType::NonNullExternref;
    case ValType::Anyref: return ValType::NonNullAnyref;
    case ValType::Eqref: return ValType::NonNullEqref;
    case ValType::Structref: return ValType::NonNullStructref;
    case ValType::Arrayref: return ValType::NonNullArrayref;
    case ValType::I31ref: return ValType::NonNullI31ref;
    default: return type;
  }
}

// " (param ...)" and " (result ...)" for the lists that are not empty.
std::string param_and_result_groups(std::span<const ValType> params, std::span<const ValType> results,
                                    const SymbolTable& table) {
  std::string out;
  if (!params.empty()) out += fmt::format(" (param {})", written_val_types(params, table));
  if (!results.empty()) out += fmt::format(" (result {})", written_val_types(results, table));
  return out;
}

std::string storage_type(ValType type, bool is_mutable, const SymbolTable& table) {
  const std::string written = written_val_type(type, table);
  return is_mutable ? fmt::format("(mut {})", written) : written;
}

}  // namespace

std::string written_val_type(ValType type, const SymbolTable& table) {
  if (type.kind == ValType::Ref) return fmt::format("(ref {})", type_reference(type.index, table));
  if (type.kind == ValType::RefNull) return fmt::format("(ref null {})", type_reference(type.index, table));
  return val_type_to_string(type);
}

std::string written_val_types(std::span<const ValType> types, const SymbolTable& table) {
  std::string out;
  for (ValType type : types) {
    if (!out.empty()) out += ' ';
    out += written_val_type(type, table);
  }
  return out;
}

std::string written_field(const FieldType& field, const SymbolTable& table) {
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
  const auto& f = *type.composite.as_func();
  std::vector<ValType> results = f.results;
  for (std::size_t i = 0; i < results.size() && i < type.non_null_results.size(); ++i)
    if (type.non_null_results[i]) results[i] = non_null(results[i]);
  return written_func_type(f.params, results, table);
}

std::string written_type_definition(std::string_view word, const TypeEntry& type, const SymbolTable& table) {
  std::string composite = written_composite(type, table);
  if (type.parent || !type.is_final) {
    composite = fmt::format("(sub {}{}{})", type.is_final ? "final " : "", type.parent ? *type.parent + " " : "",
                            composite);
  }
  return fmt::format("(type {} {})", word, composite);
}

}  // namespace quarnel
