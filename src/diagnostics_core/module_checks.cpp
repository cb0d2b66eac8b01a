/*
 * Provides the shared machinery of the module checks. ModuleBodyChecks is called by the tree walk
 * on each node and keeps one record list per body check. Helpers read an instruction's words past
 * comments, build findings, and resolve indices written as a "$" name or a bounded decimal number.
 */
#include "diagnostics_core/module_checks.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "diagnostics_core/module_checks_steps.h"
#include "parser/literals.h"
#include "utils/node.h"
#include "utils/text.h"

namespace quarnel {

ModuleBodyChecks::ModuleBodyChecks(std::string_view text, const SymbolTable& table, const IndexSet& declared,
                                   std::uint64_t bound, std::vector<TSNode> functions)
    : text(text),
      table(table),
      declared(declared),
      bound(bound),
      function_checks(INDIRECT | (table.memories.empty() ? MEMORY : 0)),
      functions(std::move(functions)) {}

bool ModuleBodyChecks::visit(TSNode node, std::string_view kind, unsigned& checks) {
  // Each enabled check that returns true at this node stays set in checks for what lies below. A
  // check that returns false is cleared.
  unsigned below = 0;
  if ((checks & REF_FUNCS) && ref_func_at(node, kind, text, table, declared, refs)) below |= REF_FUNCS;
  if ((checks & TYPE_USES) && type_use_at(node, kind, text, bound, type_uses)) below |= TYPE_USES;
  if ((checks & BLOCK_TYPES) && block_type_use_at(node, kind, text, table, blocks)) below |= BLOCK_TYPES;
  if ((checks & MEMORY) && memory_instruction_at(node, kind, text, memory)) below |= MEMORY;
  if ((checks & INDIRECT) && indirect_call_at(node, kind, text, table, indirect)) below |= INDIRECT;
  // Functions are matched in order. next_function advances only on a match, so the walk must meet
  // them in the order of the functions list.
  if (next_function < functions.size() && ts_node_eq(node, functions[next_function])) {
    below |= function_checks;
    ++next_function;
  }
  checks = below;
  return below != 0;
}

std::vector<DiagnosticRecord>& ModuleBodyChecks::list(BodyList which) {
  switch (which) {
    case BodyList::REF_FUNCS:
      return refs;
    case BodyList::TYPE_USES:
      return type_uses;
    case BodyList::BLOCK_TYPES:
      return blocks;
    case BodyList::MEMORY:
      return memory;
    case BodyList::INDIRECT:
      break;
  }
  // INDIRECT breaks out of the switch and reaches this return, as does any value outside the
  // enumeration.
  return indirect;
}

std::string_view node_first_word(TSNode node, std::string_view text) { return first_word(node_text(node, text)); }

std::string_view node_second_word(TSNode node, std::string_view text) {
  std::string_view all = node_text(node, text);
  // The words are read from a copy of the text with its comments and
  // annotations blanked out, and answered from the text itself.
  std::string blanked(all);
  const std::uint32_t base = ts_node_start_byte(node);
  for_each_descendant(node, [&](TSNode current) {
    // An extra node is blanked whole and not descended into.
    if (!ts_node_is_extra(current)) return true;
    const std::uint32_t start = ts_node_start_byte(current) - base;
    // Offsets are relative to the node's first byte, and the end is clamped to the copy's length.
    const std::uint32_t end = std::min<std::uint32_t>(ts_node_end_byte(current) - base, blanked.size());
    for (std::uint32_t i = start; i < end; ++i) blanked[i] = ' ';
    return false;
  });
  std::string_view view = blanked;
  std::string_view first = first_word(view);
  std::string_view rest = view.substr(static_cast<std::size_t>(first.data() - view.data()) + first.size());
  std::string_view second = first_word(rest);
  // Blanking keeps every length, so the second word's offset in the copy matches the original
  // text. For example, "i32.load (;x;) offset=4" with the comment as an extra node gives
  // "offset=4".
  return all.substr(static_cast<std::size_t>(second.data() - view.data()), second.size());
}

DiagnosticRecord module_finding(std::string message, Range range, std::optional<std::string_view> code) {
  DiagnosticRecord record;
  record.message = std::move(message);
  record.range = range;
  // Severity is not assigned here, so the record keeps its default.
  record.code = code;
  return record;
}

namespace {

template <typename Entry>
std::optional<std::uint64_t> index_of(const Entry* entry) {
  if (!entry) return std::nullopt;
  return entry->index;
}

std::optional<std::uint64_t> read_index_text(std::string_view t, const SymbolTable& table, std::uint64_t count,
                                             NameLookup lookup) {
  // A "$" name is resolved by lookup alone, with no check against count.
  if (!t.empty() && t.front() == '$') return lookup(table, t);
  std::optional<std::uint64_t> number = parse_decimal_u64(t);
  // Numbers must be below count: with count 3, "2" gives 2 and "3" gives none.
  if (number && *number < count) return number;
  return std::nullopt;
}

}  // namespace

std::optional<std::uint64_t> function_index(const SymbolTable& table, std::string_view name) {
  return index_of(function_by_name(table, name));
}
std::optional<std::uint64_t> global_index(const SymbolTable& table, std::string_view name) {
  return index_of(global_by_name(table, name));
}
std::optional<std::uint64_t> table_index(const SymbolTable& table, std::string_view name) {
  return index_of(table_by_name(table, name));
}
std::optional<std::uint64_t> memory_index(const SymbolTable& table, std::string_view name) {
  return index_of(memory_by_name(table, name));
}
std::optional<std::uint64_t> type_index(const SymbolTable& table, std::string_view name) {
  return index_of(type_by_name(table, name));
}

std::optional<std::uint64_t> read_index_node(TSNode node, std::string_view text, const SymbolTable& table,
                                             std::uint64_t count, NameLookup lookup) {
  std::string_view own = trim(node_text(node, text));
  if (auto index = read_index_text(own, table, count, lookup)) return index;
  // A "$" name or decimal number that did not resolve is final. Children are searched only when
  // the node's own text is neither.
  if (!own.empty() && own.front() == '$') return std::nullopt;
  if (parse_decimal_u64(own)) return std::nullopt;
  std::optional<std::uint64_t> found;
  for_each_child(node, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (kind == "identifier" || kind == "nat")
      found = read_index_text(trim(node_text(child, text)), table, count, lookup);
    return !found;
  });
  return found;
}

std::optional<TSNode> first_index_child(TSNode node) {
  std::optional<TSNode> found;
  for_each_child(node, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    // The first child of either kind is returned, or none.
    if (kind == "index" || kind == "identifier") found = child;
    return !found;
  });
  return found;
}

}  // namespace quarnel
