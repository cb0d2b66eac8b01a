#include "analysis/unit_reads.h"

#include <algorithm>

#include "parser/literals.h"
#include "parser/symbol_fingerprint.h"
#include "utils/fingerprint.h"
#include "utils/node.h"

namespace quarnel {

namespace {

bool ends_word(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '(' || c == ')' || c == '"' || c == ';' ||
         c == ',' || c == '\f' || c == '\v';
}

template <typename T>
void sort_unique(std::vector<T>& list) {
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
}

void add_function(Fingerprint& f, const SymbolTable& table, const IndexSet& declared, std::uint64_t index) {
  if (index >= table.functions.size()) {
    f.add(0);
    return;
  }
  f.add(1);
  add_entry(f, table.functions[index], false);
  f.add(declared.contains(index));
}

void add_global(Fingerprint& f, const SymbolTable& table, std::uint64_t index) {
  if (index >= table.globals.size()) {
    f.add(0);
    return;
  }
  f.add(1);
  add_entry(f, table.globals[index]);
}

template <typename Entry>
std::uint64_t position_of(const Entry* entry, const std::vector<Entry>& list) {
  return entry ? static_cast<std::uint64_t>(entry - list.data()) : UINT64_MAX;
}

}  // namespace

UnitWords read_unit_words(TSNode unit, std::string_view document) {
  UnitWords words;
  // The "$" words, from the text.
  const std::string_view text =
      document.substr(ts_node_start_byte(unit), ts_node_end_byte(unit) - ts_node_start_byte(unit));
  std::size_t i = 0;
  while (i < text.size()) {
    if (ends_word(text[i])) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '"') {
      // A quoted name: to its closing quote.
      i += 2;
      while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
      i = std::min(i + 1, text.size());
    } else {
      while (i < text.size() && !ends_word(text[i])) ++i;
    }
    const std::string_view word = text.substr(start, i - start);
    if (word.front() == '$') words.names.push_back(normalize_identifier(word));
  }
  // The numbers, from the tree: every "nat" but a constant's or a lane's
  // ("int"), which never names an index.
  TSTreeCursor cursor = ts_tree_cursor_new(unit);
  for (bool more = true; more;) {
    const TSNode node = ts_tree_cursor_current_node(&cursor);
    const std::string_view kind = node_kind(node);
    bool enter = kind != "int" && kind != "float";
    if (kind == "nat") {
      const std::string_view word = node_text(node, document);
      if (std::optional<std::uint64_t> n = parse_int_literal(word)) words.numbers.push_back(*n);
      if (std::optional<std::uint64_t> n = parse_decimal_u64(word)) words.numbers.push_back(*n);
      enter = false;
    }
    if (enter && ts_tree_cursor_goto_first_child(&cursor)) continue;
    while (!ts_tree_cursor_goto_next_sibling(&cursor)) {
      if (!ts_tree_cursor_goto_parent(&cursor)) {
        more = false;
        break;
      }
    }
  }
  ts_tree_cursor_delete(&cursor);
  sort_unique(words.names);
  sort_unique(words.numbers);
  return words;
}

std::uint64_t shared_signature_key(const ModuleSignature& facts, const SymbolTable& table) {
  Fingerprint f;
  add_other_entries(f, table);
  f.add(facts.imported_globals).add(facts.atomics_note).add(facts.memory64_checks);
  return f.value();
}

std::uint64_t unit_reads_key(const UnitWords& words, std::span<const FunctionEntry> own_functions,
                             std::span<const GlobalEntry> own_globals, const SymbolTable& table,
                             const IndexSet& declared, std::uint64_t type_bound, std::uint64_t shared) {
  Fingerprint f;
  f.add(shared);
  for (const std::string& name : words.names) {
    add_function(f, table, declared, position_of(function_by_name(table, name), table.functions));
    add_global(f, table, position_of(global_by_name(table, name), table.globals));
  }
  for (std::uint64_t n : words.numbers) {
    add_function(f, table, declared, n);
    add_global(f, table, n);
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
  f.add(own_functions.size());
  for (const FunctionEntry& function : own_functions) {
    add_entry(f, function, false);
    f.add(declared.contains(function.index));
  }
  f.add(own_globals.size());
  for (const GlobalEntry& global : own_globals) add_entry(f, global);
  return f.value();
}

}  // namespace quarnel
