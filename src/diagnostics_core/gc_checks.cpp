#include "diagnostics_core/gc_checks.h"

#include <cstdint>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "parser/literals.h"
#include "utils/node.h"
#include "utils/text.h"

namespace quarnel {

namespace {

// The reference an "index" node holds: its identifier or number, trimmed.
std::string_view index_reference(TSNode index, std::string_view text) {
  std::optional<TSNode> inner;
  for_each_child(index, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (kind == "identifier" || kind == "nat") inner = child;
    return !inner;
  });
  return trim(node_text(inner.value_or(index), text));
}

void report(std::vector<DiagnosticRecord>& out, TSNode node, std::string message) {
  DiagnosticRecord record;
  record.message = std::move(message);
  record.range = node_range(node);
  out.push_back(std::move(record));
}

}  // namespace

void check_struct_field(TSNode instr_plain, std::string_view text, const SymbolTable& table,
                        std::vector<DiagnosticRecord>& out) {
  std::string_view mnemonic = first_word(node_text(instr_plain, text));
  if (mnemonic != "struct.get" && mnemonic != "struct.get_s" && mnemonic != "struct.get_u" &&
      mnemonic != "struct.set")
    return;
  std::vector<std::string_view> references;
  for_each_child(instr_plain, [&](TSNode child) {
    if (node_kind(child) == "index") references.push_back(index_reference(child, text));
    return references.size() < 2;
  });
  if (references.size() < 2) return;
  std::string_view type_reference = references[0];
  std::string_view field_reference = references[1];

  const TypeEntry* type = type_by_name_or_index(table, type_reference);
  if (!type) return;
  const CompositeType::Struct* shape = type->composite.as_struct();
  if (!shape) {
    report(out, instr_plain,
           type_reference.starts_with('$')
               ? fmt::format("struct.get/set used on non-struct type {}", type_reference)
               : fmt::format("struct.get/set used on non-struct type {}", type->index));
    return;
  }

  std::optional<std::size_t> field;
  if (field_reference.starts_with('$')) {
    field = field_by_name(*shape, field_reference);
    if (!field) {
      report(out, instr_plain, fmt::format("unknown field {}", field_reference));
      return;
    }
  } else {
    std::optional<std::uint64_t> position = parse_decimal_u64(field_reference);
    if (!position) return;
    if (*position >= shape->fields.size()) {
      report(out, instr_plain, fmt::format("unknown field {}", *position));
      return;
    }
    field = static_cast<std::size_t>(*position);
  }

  const FieldType& declared = shape->fields[*field];
  if ((mnemonic == "struct.get_s" || mnemonic == "struct.get_u") && declared.value_type.kind != ValType::I8 &&
      declared.value_type.kind != ValType::I16) {
    report(out, instr_plain,
           fmt::format("{} requires a packed storage type (i8 or i16), but field {} has type {}", mnemonic, *field,
                       val_type_to_string(declared.value_type)));
  }
  if (mnemonic == "struct.set" && !declared.is_mutable) report(out, instr_plain, "immutable field");
}

}  // namespace quarnel
