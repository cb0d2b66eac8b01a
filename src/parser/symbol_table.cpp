/*
 * Builds and queries one module's symbol table. Each push_ function appends an entry to its
 * namespace's list and, when the entry has a name, binds that name to the entry's list position,
 * so a repeated name ends up pointing at the later entry. Name lookups normalise the query with
 * identifier_key and then index back into the list. Pushing a function also advances the
 * implicit-signature index, which numbers the function types that no type definition supplies
 * after the defined types; the queries rebuild a private copy when that index lags the lists. The
 * rest finds functions by line or byte offset, finds labels, variables and struct fields by name,
 * and renders a function's signature text.
 */
#include "parser/symbol_table.h"

#include "parser/literals.h"

namespace quarnel {

SymbolTable new_symbol_table() { return SymbolTable{}; }

void insert_name(NameMap& map, std::string name, std::uint64_t position) {
  // insert_or_assign rebinds a repeated name to the newest position. NameMap's own() first
  // detaches storage that other table copies share, so those copies keep their bindings.
  map.insert_or_assign(std::move(name), position);
}

namespace {

template <typename Entry>
void push_named(std::vector<Entry>& list, NameMap& names, Entry entry) {
  // The position is the list size before the push, which is the index the entry is about to take:
  // for example, the third entry gets 2. Lookups normalise only the query, never the stored name,
  // so names must arrive already in identifier_key form.
  if (entry.name) insert_name(names, *entry.name, list.size());
  list.push_back(std::move(entry));
}

template <typename Entry>
const Entry* find_named(const std::vector<Entry>& list, const NameMap& names, std::string_view name) {
  std::string storage;
  // identifier_key may write the key into storage and return a view of it, so storage must stay
  // alive until the find is done.
  auto it = names.find(identifier_key(name, storage));
  // A mapped position that falls past the list yields null instead of an out-of-range element.
  if (it == names.end() || it->second >= list.size()) return nullptr;
  return &list[it->second];
}

// Brings the implicit signatures up to date with the table's lists: anew
// when type definitions were added since, else by the functions added since.
void index_signatures(const SymbolTable& t, ImplicitSignatures& s) {
  // Implicit indices start at types.size(), so any change in the type count shifts all of them;
  // the whole index is then rebuilt from the definitions.
  if (s.types_indexed != t.types.size()) {
    s = ImplicitSignatures{};
    for (const TypeEntry& type : t.types)
      if (const auto* func = type.composite.as_func())
        s.first_type_index.try_emplace(FuncSignature{func->params, func->results}, type.index);
    s.types_indexed = t.types.size();
  }
  // functions_indexed persists between calls, so only the functions pushed since the last call are
  // processed.
  for (; s.functions_indexed < t.functions.size(); ++s.functions_indexed) {
    const FunctionEntry& function = t.functions[s.functions_indexed];
    auto add = [&](FuncSignature signature) {
      // A new signature gets the index types.size() + list.size(): with 3 types and 1 implicit
      // signature already listed, it gets 4. A signature that is already known, whether defined or
      // implicit, adds nothing.
      if (s.first_type_index.try_emplace(signature, t.types.size() + s.list.size()).second)
        s.list.push_back(std::move(signature));
    };
    // A function with a type use names its type, so its own signature is not implicit; its body's
    // inline type uses are still added.
    if (!function.has_type_use) add(FuncSignature{param_types(function), function.results});
    for (const FuncSignature& signature : function.inline_types) add(signature);
  }
}

// The table's own index when it is current (as it is once the passes have
// run), else one built into `scratch`.
const ImplicitSignatures& current_signatures(const SymbolTable& t, ImplicitSignatures& scratch) {
  const ImplicitSignatures& own = t.implicit_signatures;
  // The own index is current only when both counts match the lists.
  if (own.types_indexed == t.types.size() && own.functions_indexed == t.functions.size()) return own;
  // Starting from a copy of the own index means only the unindexed functions are processed, unless
  // the type count changed and forces a rebuild.
  scratch = own;
  index_signatures(t, scratch);
  return scratch;
}

}  // namespace

void push_function(SymbolTable& t, FunctionEntry e) {
  push_named(t.functions, t.function_names, std::move(e));
  // Only function pushes update the index. push_type leaves it stale, and the next function push
  // or query rebuilds it because types_indexed no longer matches.
  index_signatures(t, t.implicit_signatures);
}
void push_global(SymbolTable& t, GlobalEntry e) { push_named(t.globals, t.global_names, std::move(e)); }
void push_table(SymbolTable& t, TableEntry e) { push_named(t.tables, t.table_names, std::move(e)); }
void push_memory(SymbolTable& t, MemoryEntry e) { push_named(t.memories, t.memory_names, std::move(e)); }
void push_type(SymbolTable& t, TypeEntry e) { push_named(t.types, t.type_names, std::move(e)); }
void push_tag(SymbolTable& t, TagEntry e) { push_named(t.tags, t.tag_names, std::move(e)); }
void push_data(SymbolTable& t, DataEntry e) { push_named(t.data, t.data_names, std::move(e)); }
void push_elem(SymbolTable& t, ElemEntry e) { push_named(t.elems, t.elem_names, std::move(e)); }

const FunctionEntry* function_by_name(const SymbolTable& t, std::string_view name) {
  return find_named(t.functions, t.function_names, name);
}
const GlobalEntry* global_by_name(const SymbolTable& t, std::string_view name) {
  return find_named(t.globals, t.global_names, name);
}
const TableEntry* table_by_name(const SymbolTable& t, std::string_view name) {
  return find_named(t.tables, t.table_names, name);
}
const MemoryEntry* memory_by_name(const SymbolTable& t, std::string_view name) {
  return find_named(t.memories, t.memory_names, name);
}
const TypeEntry* type_by_name(const SymbolTable& t, std::string_view name) {
  return find_named(t.types, t.type_names, name);
}
const TagEntry* tag_by_name(const SymbolTable& t, std::string_view name) {
  return find_named(t.tags, t.tag_names, name);
}
const DataEntry* data_by_name(const SymbolTable& t, std::string_view name) {
  return find_named(t.data, t.data_names, name);
}
const ElemEntry* elem_by_name(const SymbolTable& t, std::string_view name) {
  return find_named(t.elems, t.elem_names, name);
}

std::vector<ValType> param_types(const FunctionEntry& function) {
  std::vector<ValType> types;
  types.reserve(function.params.size());
  for (const Variable& param : function.params) types.push_back(param.value_type);
  return types;
}

std::optional<FuncSignature> implicit_signature(const SymbolTable& t, std::uint64_t n) {
  ImplicitSignatures scratch;
  const ImplicitSignatures& s = current_signatures(t, scratch);
  // n must lie in [types, types + implicit count): with 3 types and 2 implicit signatures, n = 3
  // or 4 succeeds, while 2 and 5 give nullopt. The first test also keeps the subtraction from
  // wrapping.
  if (n < t.types.size() || n - t.types.size() >= s.list.size()) return std::nullopt;
  return s.list[n - t.types.size()];
}

std::size_t implicit_signature_count(const SymbolTable& t) {
  ImplicitSignatures scratch;
  // When the own index is stale, each call rebuilds a throwaway copy.
  return current_signatures(t, scratch).list.size();
}

const TypeEntry* type_by_name_or_index(const SymbolTable& t, std::string_view text) {
  // A name takes precedence, so text that is both a bound name and a number resolves by name.
  if (const TypeEntry* named = type_by_name(t, text)) return named;
  auto position = parse_decimal_u64(text);
  if (!position || *position >= t.types.size()) return nullptr;
  return &t.types[*position];
}

const FunctionEntry* function_at_line(const SymbolTable& t, std::uint32_t line) {
  if (t.functions.empty()) return nullptr;
  std::size_t base = 0;
  std::size_t size = t.functions.size();
  while (size > 1) {
    std::size_t half = size / 2;
    if (line >= t.functions[base + half].start_line) base += half;
    size -= half;
  }
  const FunctionEntry& candidate = t.functions[base];
  // The candidate must also end at or after the line. A line before the first function leaves base
  // 0 and fails here.
  if (candidate.start_line <= line && line <= candidate.end_line) return &candidate;
  return nullptr;
}

const FunctionEntry* function_at_offset(const SymbolTable& t, std::uint32_t line, std::uint64_t offset) {
  const FunctionEntry* found = function_at_line(t, line);
  auto holds = [&](const FunctionEntry& f) { return f.start_byte <= offset && offset < f.end_byte; };
  // The line-based match is kept when there is none or when its byte span holds the offset.
  if (!found || holds(*found)) return found;
  // Otherwise a linear scan looks for another function on the same line whose span [start_byte,
  // end_byte) holds the offset, as when two functions share a line.
  for (const FunctionEntry& f : t.functions)
    if (f.start_line <= line && line <= f.end_line && holds(f)) return &f;
  return found;
}

const BlockLabel* label_by_name(std::string_view name, const std::vector<BlockLabel>& labels) {
  std::string storage;
  // Only the query is normalised; label names are compared as stored, and the first match in list
  // order wins.
  name = identifier_key(name, storage);
  for (const BlockLabel& label : labels)
    if (label.name == name) return &label;
  return nullptr;
}

std::optional<Range> label_name_range(std::string_view name, const std::vector<BlockLabel>& labels) {
  const BlockLabel* label = label_by_name(name, labels);
  if (!label) return std::nullopt;
  return label->name_range;
}

const Variable* variable_by_name(std::string_view name, const std::vector<Variable>& variables) {
  std::string storage;
  name = identifier_key(name, storage);
  for (const Variable& variable : variables)
    if (variable.name && *variable.name == name) return &variable;
  return nullptr;
}

std::optional<std::size_t> field_by_name(const CompositeType::Struct& structure, std::string_view name) {
  // Two separate buffers are needed because the query key and each field's key are alive at the
  // same time.
  std::string storage, field_storage;
  name = identifier_key(name, storage);
  for (std::size_t i = 0; i < structure.fields.size(); ++i)
    if (const auto& field = structure.fields[i].name; field && identifier_key(*field, field_storage) == name) return i;
  return std::nullopt;
}

std::optional<Range> variable_name_range(std::string_view name, const FunctionEntry& function) {
  // Parameters are searched first, so a parameter hides a local of the same name.
  const Variable* variable = variable_by_name(name, function.params);
  if (!variable) variable = variable_by_name(name, function.locals);
  if (!variable) return std::nullopt;
  return variable->name_range;
}

std::optional<std::string_view> optional_str(const std::optional<std::string>& name) {
  if (!name) return std::nullopt;
  return std::string_view(*name);
}

std::string function_signature_text(const FunctionEntry& function) {
  std::vector<TextSpan> param_spans;
  return function_signature_text(function, param_spans);
}

std::string function_signature_text(const FunctionEntry& function, std::vector<TextSpan>& param_spans,
                                    const ValTypeWriter& write_type) {
  // For "(func $f (param $a i32)", the param span begins after the space at 9 and ends after ")"
  // at 23, giving [9, 23).
  std::string text = "(func";
  auto append_word = [&](std::string_view word) {
    text.push_back(' ');
    text.append(word);
  };
  if (function.name) append_word(*function.name);
  for (const Variable& param : function.params) {
    text.push_back(' ');
    const std::size_t begin = text.size();
    text.append("(param");
    if (param.name) append_word(*param.name);
    append_word(write_type(param.value_type));
    text.push_back(')');
    param_spans.push_back(TextSpan{begin, text.size()});
  }
  // All results share one "(result ...)" group, and the group is omitted when there are none.
  if (!function.results.empty()) {
    text.append(" (result");
    for (ValType result : function.results) append_word(write_type(result));
    text.push_back(')');
  }
  text.push_back(')');
  return text;
}

}  // namespace quarnel
