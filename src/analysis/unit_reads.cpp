#include "analysis/unit_reads.h"

#include <algorithm>

#include "diagnostics_core/subtype.h"
#include "parser/literals.h"
#include "parser/recovery_tokens.h"
#include "parser/symbol_fingerprint.h"
#include "utils/fingerprint.h"
#include "utils/instruction_catalogue.h"

namespace quarnel {

namespace {

template <typename T>
void sort_unique(std::vector<T>& list) {
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
}

template <typename Entry>
std::uint64_t position_of(const Entry* entry, const std::vector<Entry>& list) {
  return entry ? static_cast<std::uint64_t>(entry - list.data()) : UINT64_MAX;
}

bool one_of(std::string_view word, std::initializer_list<std::string_view> words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// `keyword` is the last word before the number in its parentheses that is
// not an index (the instruction's word; empty when there is none), and
// `position` how many indices ("$" words and numbers) stand between the two.
// An instruction's word tells it by the catalogue; of the other words, a
// lane shape, a memory's or a table's limits name nothing and a type's
// words a type; any other word may name anything.
std::uint8_t number_reads(std::string_view keyword, std::size_t position) {
  if (keyword.empty()) return NAMES_ANY;
  if (const InstructionFacts* facts = find_instruction(keyword))
    return position == 0 ? facts->reads_first : facts->reads_rest;
  if (one_of(keyword, {"i8x16", "i16x8", "i32x4", "i64x2", "f32x4", "f64x2", "memory", "table"})) return NAMES_NOTHING;
  if (one_of(keyword, {"type", "ref", "null", "sub", "final"})) return NAMES_TYPE;
  return NAMES_ANY;
}

void add_number(UnitWords& words, std::string_view word, std::uint8_t reads) {
  for (std::optional<std::uint64_t> n : {parse_int_literal(word), parse_decimal_u64(word)}) {
    if (!n) continue;
    if (reads & NAMES_FUNCTION) words.function_numbers.push_back(*n);
    if (reads & NAMES_GLOBAL) words.global_numbers.push_back(*n);
    if (reads & NAMES_TYPE) words.type_numbers.push_back(*n);
  }
}

// A fingerprint never taken for "not computed yet".
std::uint64_t computed(std::uint64_t value) { return value == 0 ? 1 : value; }

// Above this many definitions reached from one, a reach reads every type
// definition of the module.
constexpr std::size_t LARGEST_REACH = 64;

// What a type index reaches: the definitions met from it, each with its
// recursion group, its parent (and what its parent's word names) and the
// types its definition refers to; an index past the definitions as such.
std::uint64_t type_key(const SymbolTable& table, ReadsMemo& memo, std::uint64_t index) {
  const std::vector<TypeEntry>& types = table.types;
  if (index >= types.size()) return Fingerprint().add(index).add(0).value();
  if (memo.types.size() != types.size()) memo.types.assign(types.size(), 0);
  if (memo.types[index] != 0) return memo.types[index];
  if (memo.seen.size() != types.size()) memo.seen.assign(types.size(), 0);
  if (++memo.stamp == 0) {
    std::fill(memo.seen.begin(), memo.seen.end(), 0);
    memo.stamp = 1;
  }
  Fingerprint f;
  memo.queue.clear();
  auto reach = [&](std::uint64_t i) {
    f.add(i);
    if (i >= types.size()) {
      f.add(0);
      return;
    }
    f.add(1);
    if (memo.seen[i] == memo.stamp) return;
    memo.seen[i] = memo.stamp;
    memo.queue.push_back(i);
  };
  auto reach_value = [&](ValType type) {
    if (type.has_index()) reach(type.index);
  };
  reach(index);
  for (std::size_t next = 0; next < memo.queue.size(); ++next) {
    if (next == LARGEST_REACH) {
      if (memo.all_types == 0) memo.all_types = computed(types_fingerprint(table));
      return memo.types[index] = memo.all_types;
    }
    const TypeEntry& type = types[memo.queue[next]];
    add_entry(f, type);
    const std::uint64_t group = rec_group_start(type.index, types);
    f.add(group).add(type.rec_group_size);
    for (std::uint64_t member = group; member < group + type.rec_group_size && member < types.size(); ++member)
      reach(member);
    if (type.parent) {
      const TypeEntry* parent = type_by_name_or_index(table, *type.parent);
      reach(parent ? static_cast<std::uint64_t>(parent - types.data()) : UINT64_MAX);
    }
    if (const CompositeType::Func* func = type.composite.as_func()) {
      for (ValType t : func->params) reach_value(t);
      for (ValType t : func->results) reach_value(t);
    } else if (const CompositeType::Struct* structure = type.composite.as_struct()) {
      for (const FieldType& field : structure->fields) reach_value(field.value_type);
    } else if (const CompositeType::Array* array = type.composite.as_array()) {
      reach_value(array->element);
    }
  }
  return memo.types[index] = computed(f.value());
}

void add_reach(Fingerprint& f, const SymbolTable& table, ReadsMemo& memo, ValType type) {
  if (type.has_index()) f.add(type_key(table, memo, type.index));
}

// A function as a unit reads it: its entry (not its index), whether it is
// declared for ref.func, and what its types reach; or that there is none.
std::uint64_t function_key(const SymbolTable& table, const IndexSet& declared, ReadsMemo& memo,
                           std::uint64_t index) {
  if (index >= table.functions.size()) return 1;
  if (memo.functions.size() != table.functions.size()) memo.functions.assign(table.functions.size(), 0);
  if (memo.functions[index] != 0) return memo.functions[index];
  const FunctionEntry& function = table.functions[index];
  Fingerprint f;
  add_entry(f, function, false);
  f.add(declared.contains(index));
  if (function.type_index) f.add(type_key(table, memo, *function.type_index));
  for (const Variable& param : function.params) add_reach(f, table, memo, param.value_type);
  for (ValType type : function.results) add_reach(f, table, memo, type);
  return memo.functions[index] = computed(f.value());
}

// A global as a unit reads it, or that there is none.
std::uint64_t global_key(const SymbolTable& table, ReadsMemo& memo, std::uint64_t index) {
  if (index >= table.globals.size()) return 1;
  if (memo.globals.size() != table.globals.size()) memo.globals.assign(table.globals.size(), 0);
  if (memo.globals[index] != 0) return memo.globals[index];
  Fingerprint f;
  add_entry(f, table.globals[index]);
  add_reach(f, table, memo, table.globals[index].value_type);
  return memo.globals[index] = computed(f.value());
}

}  // namespace

UnitWords read_unit_words(TSNode unit, std::string_view document) {
  UnitWords words;
  const std::string_view text =
      document.substr(ts_node_start_byte(unit), ts_node_end_byte(unit) - ts_node_start_byte(unit));
  // One pass over its tokens, comments and annotations skipped: every "$"
  // word, and every number with what the word before it lets it name.
  std::string_view keyword;
  std::size_t position = 0;
  for_each_token(text, [&](const Token& token) {
    if (token.kind != TokenKind::Code) {
      keyword = {};
      position = 0;
      return;
    }
    const std::string_view word = text.substr(token.start, token.end - token.start);
    if (word.front() == '"') return;
    if (word.front() == '$') {
      words.names.push_back(normalize_identifier(word));
      ++position;
    } else if (word.front() >= '0' && word.front() <= '9') {
      add_number(words, word, number_reads(keyword, position));
      ++position;
    } else {
      keyword = word;
      position = 0;
    }
  });
  sort_unique(words.names);
  sort_unique(words.function_numbers);
  sort_unique(words.global_numbers);
  sort_unique(words.type_numbers);
  return words;
}

std::uint64_t shared_signature_key(const ModuleSignature& facts, const SymbolTable& table, ReadsMemo& memo) {
  // What the checks of other fields read of these entries: not a table's
  // or a memory's limits, a data segment's bytes or an element segment's
  // functions, which only the checks of the field that writes them read.
  Fingerprint f;
  f.add(table.tables.size());
  for (const TableEntry& t : table.tables) {
    add_name(f, t.name);
    add_value_type(f, t.element_type);
    add_reach(f, table, memo, t.element_type);
    f.add(t.index).add(t.table64);
  }
  f.add(table.memories.size());
  for (const MemoryEntry& memory : table.memories) {
    add_name(f, memory.name);
    f.add(memory.index).add(memory.memory64).add(memory.shared);
  }
  add_entries(f, table.tags);
  for (const TagEntry& tag : table.tags)
    for (ValType type : tag.params) add_reach(f, table, memo, type);
  f.add(table.data.size());
  for (const DataEntry& data : table.data) {
    add_name(f, data.name);
    f.add(data.index);
  }
  f.add(table.elems.size());
  for (const ElemEntry& elem : table.elems) {
    add_name(f, elem.name);
    add_value_type(f, elem.element_type);
    add_reach(f, table, memo, elem.element_type);
    f.add(elem.index);
  }
  f.add(facts.imported_globals).add(facts.atomics_note).add(facts.memory64_checks);
  return f.value();
}

std::uint64_t unit_reads_key(const UnitWords& words, const OwnEntries& own, const SymbolTable& table,
                             const IndexSet& declared, std::uint64_t type_bound, std::uint64_t shared,
                             ReadsMemo& memo) {
  Fingerprint f;
  f.add(shared);
  for (const std::string& name : words.names) {
    f.add(function_key(table, declared, memo, position_of(function_by_name(table, name), table.functions)));
    f.add(global_key(table, memo, position_of(global_by_name(table, name), table.globals)));
    const std::uint64_t type = position_of(type_by_name(table, name), table.types);
    f.add(type == UINT64_MAX ? 1 : type_key(table, memo, type));
  }
  for (std::uint64_t n : words.function_numbers) f.add(function_key(table, declared, memo, n));
  for (std::uint64_t n : words.global_numbers) f.add(global_key(table, memo, n));
  for (std::uint64_t n : words.type_numbers) {
    f.add(type_key(table, memo, n));
    // A number past the type definitions may be a type index that names an
    // implicit function type, or lies past them all.
    if (n < table.types.size()) continue;
    const std::optional<FuncSignature> implicit = implicit_signature(table, n);
    f.add(implicit.has_value()).add(n < type_bound).add(n == type_bound);
    if (!implicit) continue;
    f.add(implicit->params.size());
    for (ValType type : implicit->params) add_value_type(f, type);
    f.add(implicit->results.size());
    for (ValType type : implicit->results) add_value_type(f, type);
  }
  f.add(own.functions.size());
  for (const FunctionEntry& function : own.functions)
    f.add(function_key(table, declared, memo, function.index));
  f.add(own.globals.size());
  for (const GlobalEntry& global : own.globals) f.add(global_key(table, memo, global.index));
  f.add(own.types.size());
  for (const TypeEntry& type : own.types) f.add(type_key(table, memo, type.index));
  f.add(own.placed_globals.size());
  for (const GlobalEntry& global : own.placed_globals) f.add(global_key(table, memo, global.index));
  f.add(own.placed_tables.size());
  for (const TableEntry& t : own.placed_tables) add_entry(f, t);
  return f.value();
}

}  // namespace quarnel
