/*
 * Feeds symbol-table entries into a Fingerprint field by field, so that a change to any fact
 * written changes the sequence the fingerprint reads. Each add_entry writes a fixed sequence for
 * its entry kind. Lists are prefixed by their length and optional values by a presence flag, so a
 * value moving between neighbouring fields still changes the sequence. The three table-level
 * functions fingerprint the type space at different depths: names and recursion groups only, every
 * definition, or only the definitions that the words of a unit's text can refer to.
 */
#include "parser/symbol_fingerprint.h"

#include <algorithm>
#include <string>

#include "parser/literals.h"
#include "parser/recovery_tokens.h"

namespace quarnel {

namespace {

// The presence flag keeps an absent value apart from a present 0.
void add_optional(Fingerprint& f, const std::optional<std::uint64_t>& value) {
  f.add(value.has_value());
  if (value) f.add(*value);
}

// The length comes first, so the lists [a, b] then [] feed a different sequence than [a] then [b].
void add_types(Fingerprint& f, const std::vector<ValType>& types) {
  f.add(types.size());
  for (ValType type : types) add_value_type(f, type);
}

}  // namespace

void add_name(Fingerprint& f, const std::optional<std::string>& name) {
  f.add(name.has_value());
  if (name) f.add(*name);
}

void add_value_type(Fingerprint& f, ValType type) {
  // Kind sits in the low bits, nullable at bit 8 and the index from bit 9 up: kind 3, nullable,
  // index 5 gives 3 + 256 + 2560 = 2819. A type without an index adds nothing above bit 8.
  f.add(static_cast<std::uint64_t>(type.kind) | std::uint64_t{type.nullable} << 8 |
        (type.has_index() ? std::uint64_t{type.index} << 9 : 0));
}

// With with_index false, the entry's position is left out, so the same function at another index
// feeds the same sequence.
void add_entry(Fingerprint& f, const FunctionEntry& entry, bool with_index) {
  add_optional(f, entry.type_index);
  f.add(entry.params.size());
  // Only parameter types are fed; parameter names are not.
  for (const Variable& param : entry.params) add_value_type(f, param.value_type);
  add_types(f, entry.results);
  add_name(f, entry.name);
  if (with_index) f.add(entry.index);
  f.add(entry.has_type_use).add(entry.open_signature);
  f.add(entry.inline_types.size());
  for (const FuncSignature& signature : entry.inline_types) {
    add_types(f, signature.params);
    add_types(f, signature.results);
  }
}

void add_entry(Fingerprint& f, const GlobalEntry& entry) {
  add_name(f, entry.name);
  add_value_type(f, entry.value_type);
  f.add(entry.index).add(entry.is_mutable);
}

void add_entry(Fingerprint& f, const TableEntry& entry) {
  f.add(entry.min);
  add_optional(f, entry.max);
  add_name(f, entry.name);
  add_value_type(f, entry.element_type);
  f.add(entry.index).add(entry.table64);
}

void add_entry(Fingerprint& f, const MemoryEntry& entry) {
  f.add(entry.min);
  add_optional(f, entry.max);
  add_name(f, entry.name);
  f.add(entry.index).add(entry.memory64).add(entry.shared);
}

void add_entry(Fingerprint& f, const TypeEntry& entry) {
  add_name(f, entry.name);
  add_name(f, entry.parent);
  // The variant's alternative index goes first, so a function type with no params or results
  // differs from a struct with no fields.
  f.add(entry.composite.value.index());
  if (const CompositeType::Func* func = entry.composite.as_func()) {
    add_types(f, func->params);
    add_types(f, func->results);
  } else if (const CompositeType::Struct* structure = entry.composite.as_struct()) {
    f.add(structure->fields.size());
    for (const FieldType& field : structure->fields) {
      add_name(f, field.name);
      add_value_type(f, field.value_type);
      f.add(field.is_mutable);
    }
  } else if (const CompositeType::Array* array = entry.composite.as_array()) {
    add_value_type(f, array->element);
    f.add(array->is_mutable);
  }
  f.add(entry.index).add(entry.rec_group).add(entry.rec_group_size).add(entry.is_final).add(entry.open_definition);
}

void add_entry(Fingerprint& f, const TagEntry& entry) {
  add_types(f, entry.params);
  add_name(f, entry.name);
  f.add(entry.index);
}

void add_entry(Fingerprint& f, const DataEntry& entry) {
  f.add(entry.content);
  add_name(f, entry.name);
  f.add(entry.index).add(entry.length);
}

void add_entry(Fingerprint& f, const ElemEntry& entry) {
  f.add(entry.func_refs.size());
  for (const std::string& ref : entry.func_refs) f.add(ref);
  add_name(f, entry.name);
  add_value_type(f, entry.element_type);
  f.add(entry.index);
}

void add_other_entries(Fingerprint& f, const SymbolTable& table) {
  add_entries(f, table.tables);
  add_entries(f, table.memories);
  add_entries(f, table.types);
  add_entries(f, table.tags);
  add_entries(f, table.data);
  add_entries(f, table.elems);
}

// Only names and recursion groups are fed, in index order, so a change inside a definition leaves
// this value as it was.
std::uint64_t type_names_fingerprint(const SymbolTable& table) {
  Fingerprint f;
  f.add(table.types.size());
  for (const TypeEntry& type : table.types) {
    add_name(f, type.name);
    f.add(type.rec_group);
  }
  return f.value();
}

std::uint64_t types_fingerprint(const SymbolTable& table) {
  Fingerprint f;
  f.add(table.types.size());
  for (const TypeEntry& type : table.types) add_entry(f, type);
  return f.value();
}

std::uint64_t named_types_fingerprint(std::string_view unit_text, const SymbolTable& table) {
  std::vector<std::uint64_t> named;
  // for_each_token skips trivia, so a "$" or digit inside a comment or annotation adds nothing.
  for_each_token(unit_text, [&](const Token& token) {
    if (token.kind != TokenKind::Code) return;
    const std::string_view word = unit_text.substr(token.start, token.end - token.start);
    if (word.front() == '$') {
      const TypeEntry* type = type_by_name(table, word);
      // A name that matches no type still adds UINT64_MAX, so the value changes when a name starts
      // or stops resolving.
      named.push_back(type ? type->index : UINT64_MAX);
      return;
    }
    if (word.front() < '0' || word.front() > '9') return;
    // Both parsers are tried and every result is kept, with numbers at or past the type count
    // mapped to UINT64_MAX; with 4 types, a word read as 9 adds UINT64_MAX.
    for (std::optional<std::uint64_t> n : {parse_int_literal(word), parse_decimal_u64(word)})
      if (n) named.push_back(*n < table.types.size() ? *n : UINT64_MAX);
  });
  // Sorting and dropping duplicates makes the value independent of word order and repetition, and
  // folds every unresolved word into a single UINT64_MAX.
  std::sort(named.begin(), named.end());
  named.erase(std::unique(named.begin(), named.end()), named.end());
  Fingerprint f;
  f.add(named.size());
  for (std::uint64_t index : named) {
    f.add(index);
    // UINT64_MAX only records that some word named nothing; there is no entry to add for it.
    if (index < table.types.size()) add_entry(f, table.types[index]);
  }
  return f.value();
}

}  // namespace quarnel
