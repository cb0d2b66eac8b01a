/*
 * Checks the immediates of struct, array and call_ref instructions against the module's type
 * table. check_struct_field reads the mnemonic and collects up to two "index" immediates through
 * index_reference. It then sends call_ref and return_call_ref, the array family (through
 * check_array_instruction) and the struct family to their own checks. Each check resolves a type
 * with type_by_name_or_index and reports through report, which gives the record the whole
 * instruction's range. A reference that resolves to no type produces nothing here.
 */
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
  // Takes the first identifier or nat child. The callback returns false once one is found, which
  // ends the loop; without one, the whole index node's text is used.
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

namespace {

bool is_packed(ValType type) { return type.kind == ValType::I8 || type.kind == ValType::I16; }

// The type an index reference names, as a message shows it: the name as
// written, else the type's index.
std::string shown_type(std::string_view reference, const TypeEntry& type) {
  // A "$" name is shown as written; any other reference, such as "3", shows the resolved entry's
  // index instead.
  return reference.starts_with('$') ? std::string(reference) : std::to_string(type.index);
}

// How many of an array instruction's immediates name array types.
std::size_t array_type_immediates(std::string_view mnemonic) {
  // array.copy names a destination and a source type, so it counts two. array.len has no type
  // immediate, and every other "array." mnemonic, such as array.get_s or array.new, names one.
  if (mnemonic == "array.copy") return 2;
  if (mnemonic == "array.len" || !mnemonic.starts_with("array.")) return 0;
  return 1;
}

void check_array_instruction(TSNode instr_plain, std::string_view mnemonic, const std::vector<std::string_view>& refs,
                             const SymbolTable& table, std::vector<DiagnosticRecord>& out) {
  const std::size_t count = array_type_immediates(mnemonic);
  // Stops at the references present, so an instruction missing an immediate checks only those it
  // has.
  for (std::size_t k = 0; k < count && k < refs.size(); ++k) {
    const TypeEntry* type = type_by_name_or_index(table, refs[k]);
    if (!type) continue;
    const CompositeType::Array* array = type->composite.as_array();
    // A non-array type ends the whole check, so for array.copy a bad first type leaves the second
    // unchecked.
    if (!array) {
      report(out, instr_plain, fmt::format("{} used on non-array type {}", mnemonic, shown_type(refs[k], *type)));
      return;
    }
    // Example: array.get_s on an array of i32 reports, and so does array.get on an array of i8;
    // array.get_u on an array of i16 passes.
    const bool signed_or_unsigned = mnemonic == "array.get_s" || mnemonic == "array.get_u";
    if (signed_or_unsigned && !is_packed(array->element)) {
      report(out, instr_plain,
             fmt::format("{} requires a packed storage type (i8 or i16), but the element has type {}", mnemonic,
                         val_type_text(array->element, table)));
    } else if (mnemonic == "array.get" && is_packed(array->element)) {
      report(out, instr_plain,
             fmt::format("array.get cannot read a packed element ({}): use array.get_s or array.get_u",
                         val_type_text(array->element, table)));
    }
  }
}

}  // namespace

void check_struct_field(TSNode instr_plain, std::string_view text, const SymbolTable& table,
                        std::vector<DiagnosticRecord>& out) {
  std::string_view mnemonic = first_word(node_text(instr_plain, text));
  const bool reads_field = mnemonic == "struct.get" || mnemonic == "struct.get_s" || mnemonic == "struct.get_u" ||
                           mnemonic == "struct.set";
  const bool allocates = mnemonic == "struct.new" || mnemonic == "struct.new_default";
  const bool calls = mnemonic == "call_ref" || mnemonic == "return_call_ref";
  // Any mnemonic outside these families returns before a child is read.
  if (!reads_field && !allocates && !calls && array_type_immediates(mnemonic) == 0) return;
  std::vector<std::string_view> references;
  for_each_child(instr_plain, [&](TSNode child) {
    if (node_kind(child) == "index") references.push_back(index_reference(child, text));
    // Collection stops after two references, the most any family checked here reads.
    return references.size() < 2;
  });
  if (calls) {
    const TypeEntry* type = references.empty() ? nullptr : type_by_name_or_index(table, references[0]);
    if (type && !type->composite.as_func())
      report(out, instr_plain,
             fmt::format("{} used on non-function type {}", mnemonic, shown_type(references[0], *type)));
    return;
  }
  if (!reads_field && !allocates) {
    check_array_instruction(instr_plain, mnemonic, references, table, out);
    return;
  }
  // Field accesses need a type and a field, allocations only a type; with fewer references nothing
  // is reported.
  if (references.size() < (allocates ? 1u : 2u)) return;
  std::string_view type_reference = references[0];

  const TypeEntry* type = type_by_name_or_index(table, type_reference);
  if (!type) return;
  const CompositeType::Struct* shape = type->composite.as_struct();
  if (!shape) {
    // The field accesses share one name in this message, while the allocations show their own
    // mnemonic.
    report(out, instr_plain,
           fmt::format("{} used on non-struct type {}", allocates ? mnemonic : std::string_view("struct.get/set"),
                       shown_type(type_reference, *type)));
    return;
  }
  if (allocates) return;
  std::string_view field_reference = references[1];

  std::optional<std::size_t> field;
  // A "$" field is looked up by name. Any other text must parse as a decimal, and text that does
  // not parse is left without a finding.
  if (field_reference.starts_with('$')) {
    field = field_by_name(*shape, field_reference);
    if (!field) {
      report(out, instr_plain, fmt::format("unknown field {}", field_reference));
      return;
    }
  } else {
    std::optional<std::uint64_t> position = parse_decimal_u64(field_reference);
    if (!position) return;
    // Field positions count from zero: with three fields, position 3 reports "unknown field 3".
    if (*position >= shape->fields.size()) {
      report(out, instr_plain, fmt::format("unknown field {}", *position));
      return;
    }
    field = static_cast<std::size_t>(*position);
  }

  const FieldType& declared = shape->fields[*field];
  // The signed and unsigned gets need an i8 or i16 field and the plain get an unpacked one.
  // struct.set passes either check and is tested only for mutability below, independently of
  // these.
  if ((mnemonic == "struct.get_s" || mnemonic == "struct.get_u") && !is_packed(declared.value_type)) {
    report(out, instr_plain,
           fmt::format("{} requires a packed storage type (i8 or i16), but field {} has type {}", mnemonic, *field,
                       val_type_text(declared.value_type, table)));
  } else if (mnemonic == "struct.get" && is_packed(declared.value_type)) {
    report(out, instr_plain,
           fmt::format("struct.get cannot read a packed field: field {} has type {}, use struct.get_s or struct.get_u",
                       *field, val_type_text(declared.value_type, table)));
  }
  if (mnemonic == "struct.set" && !declared.is_mutable) report(out, instr_plain, "immutable field");
}

}  // namespace quarnel
