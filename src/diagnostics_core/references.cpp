/*
 * Checks references written in tree-sitter nodes against a SymbolTable and appends an "Undefined
 * ..." or "unknown ..." finding for each that does not resolve. Every public check ends in
 * check_reference, which walks below a node on its own stack, looks up "$" names by kind and
 * bounds decimal numbers under an "index" node by the entry count of that space. Locals and labels
 * resolve in the caller's function, or else in the function found at the node's position. The
 * positional helpers choose the index space of each index child from its order.
 */
#include "diagnostics_core/references.h"

#include <algorithm>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "parser/literals.h"
#include "utils/node.h"

namespace quarnel {

namespace {

using K = IndexKind;

// Both templates are filled through fmt::runtime with one argument for their "{}".
struct Messages {
  const char* undefined;  // with the normalised "$" name
  const char* unknown;    // with the number; null when numbers are not checked
};

// Kinds answered with no messages are never checked; labels, block contexts and types check names
// only, since their number template is null.
std::optional<Messages> messages_of(IndexKind kind) {
  switch (kind) {
    case K::Function:
      return Messages{"Undefined function '{}'", "unknown function {}"};
    case K::Global:
      return Messages{"Undefined global '{}'", "unknown global {}"};
    case K::Local:
      return Messages{"Undefined local or parameter '{}'", "unknown local {}"};
    case K::Label:
    case K::BlockContext:
      return Messages{"Undefined label '{}'", nullptr};
    case K::Table:
      return Messages{"Undefined table '{}'", "unknown table {}"};
    case K::Memory:
      return Messages{"Undefined memory '{}'", "unknown memory {}"};
    case K::Type:
      return Messages{"Undefined type '{}'", nullptr};
    case K::Tag:
      return Messages{"Undefined tag '{}'", "unknown tag {}"};
    case K::Data:
      return Messages{"Undefined data segment '{}'", "unknown data segment {}"};
    case K::Elem:
      return Messages{"Undefined elem segment '{}'", "unknown elem segment {}"};
    case K::DefinitionContext:
    case K::None:
      return std::nullopt;
  }
  // Reached only for a value outside the listed enumerators, which is then not checked.
  return std::nullopt;
}

// Matches the label as given or with its first character dropped, so a label stored without its
// "$" still matches; substr(1) throws std::out_of_range on an empty name.
bool has_label(const FunctionEntry& function, std::string_view name) {
  std::string_view bare = name.substr(1);
  return std::any_of(function.labels.begin(), function.labels.end(),
                     [&](const BlockLabel& label) { return label.name == name || label.name == bare; });
}

// Where a reference stands: its function, when the caller knows it, else
// its line and byte offset, which pick the enclosing function for locals
// and labels.
struct Place {
  // Zero-based row of the node's start, as tree-sitter counts rows.
  std::uint32_t line;
  std::uint64_t offset;
  // Null when the caller does not know the function.
  const FunctionEntry* function;
};

Place place_of(TSNode node, const FunctionEntry* function) {
  return {ts_node_start_point(node).row, ts_node_start_byte(node), function};
}

// The caller's function wins; otherwise the lookup goes by row and byte offset.
const FunctionEntry* function_at(const SymbolTable& table, Place at) {
  return at.function ? at.function : function_at_offset(table, at.line, at.offset);
}

// Locals search params, then locals; when no enclosing function is found, locals and labels count
// as undefined and are reported.
bool name_defined(const SymbolTable& table, IndexKind kind, std::string_view name, Place at) {
  switch (kind) {
    case K::Function:
      return function_by_name(table, name) != nullptr;
    case K::Global:
      return global_by_name(table, name) != nullptr;
    case K::Local: {
      const FunctionEntry* function = function_at(table, at);
      return function &&
             (variable_by_name(name, function->params) || variable_by_name(name, function->locals));
    }
    case K::Label:
    case K::BlockContext: {
      const FunctionEntry* function = function_at(table, at);
      return function && has_label(*function, name);
    }
    case K::Table:
      return table_by_name(table, name) != nullptr;
    case K::Memory:
      return memory_by_name(table, name) != nullptr;
    case K::Type:
      return type_by_name(table, name) != nullptr;
    case K::Tag:
      return tag_by_name(table, name) != nullptr;
    case K::Data:
      return data_by_name(table, name) != nullptr;
    case K::Elem:
      return elem_by_name(table, name) != nullptr;
    case K::DefinitionContext:
    case K::None:
      return true;
  }
  return true;
}

// The number of entries an index of the kind must stay below; none when
// numbers are not checked there.
std::optional<std::uint64_t> index_count(const SymbolTable& table, IndexKind kind, Place at) {
  switch (kind) {
    case K::Function:
      return table.functions.size();
    case K::Global:
      return table.globals.size();
    case K::Local: {
      const FunctionEntry* function = function_at(table, at);
      // Without an enclosing function local numbers are left unbounded.
      if (!function) return std::nullopt;
      // Locals are numbered after params: 2 params and 1 local give 3, so index 3 is reported and
      // 0 to 2 pass.
      return function->params.size() + function->locals.size();
    }
    case K::Table:
      return table.tables.size();
    case K::Memory:
      return table.memories.size();
    case K::Tag:
      return table.tags.size();
    case K::Data:
      return table.data.size();
    case K::Elem:
      return table.elems.size();
    // Labels, block contexts and types land here, so their numbers are not bounded.
    default:
      return std::nullopt;
  }
}

// Every field other than message and range keeps its default.
void report(std::vector<DiagnosticRecord>& out, TSNode node, std::string message) {
  DiagnosticRecord record;
  record.message = std::move(message);
  record.range = node_range(node);
  out.push_back(std::move(record));
}

void check_identifier(TSNode node, std::string_view text, const SymbolTable& table, IndexKind kind,
                      const Messages& messages, std::vector<DiagnosticRecord>& out, const FunctionEntry* function) {
  std::string_view written = node_text(node, text);
  // Only text written with a leading "$" is a name to look up.
  if (!written.starts_with('$')) return;
  // The normalised form is both looked up and shown in the message.
  std::string name = normalize_identifier(written);
  if (!name_defined(table, kind, name, place_of(node, function)))
    report(out, node, fmt::format(fmt::runtime(messages.undefined), name));
}

void check_number(TSNode node, std::string_view text, const SymbolTable& table, IndexKind kind,
                  const Messages& messages, std::vector<DiagnosticRecord>& out, const FunctionEntry* function) {
  if (!messages.unknown) return;
  // Text that parse_decimal_u64 does not read as a number gives no finding.
  std::optional<std::uint64_t> number = parse_decimal_u64(node_text(node, text));
  if (!number) return;
  std::optional<std::uint64_t> count = index_count(table, kind, place_of(node, function));
  // Example: with 3 functions, "call 3" reports "unknown function 3", while 2 passes.
  if (count && *number >= *count) report(out, node, fmt::format(fmt::runtime(messages.unknown), *number));
}

bool is_index_container(std::string_view kind) { return kind == "instr_plain" || kind.starts_with("op_"); }

// Calls f on every index child of the node, in order, including those inside
// its "instr_plain" and "op_" children.
template <typename F>
void for_each_positional_index(TSNode node, F&& f) {
  // Explicit stack, since containers nest as deep as the document does. Only "index" and container
  // children are kept; every other child and everything below it is skipped.
  std::vector<TSNode> pending;
  auto push_children = [&](TSNode parent) {
    std::size_t first = pending.size();
    for_each_child(parent, [&](TSNode child) {
      std::string_view kind = node_kind(child);
      if (kind == "index" || is_index_container(kind)) pending.push_back(child);
    });
    // Reversing the newly pushed children puts the first on top, so they are popped in document
    // order.
    std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(first), pending.end());
  };
  push_children(node);
  while (!pending.empty()) {
    TSNode current = pending.back();
    pending.pop_back();
    if (node_kind(current) == "index")
      f(current);
    else
      push_children(current);
  }
}

}  // namespace

// Depth-first over an explicit stack in document order. Identifier and nat nodes are checked and
// not descended into; any other node except "expr" has its children pushed.
void check_reference(TSNode node, std::string_view text, const SymbolTable& table, IndexKind kind,
                     std::vector<DiagnosticRecord>& out, const FunctionEntry* function) {
  std::optional<Messages> messages = messages_of(kind);
  if (!messages || ts_node_is_null(node)) return;
  struct Pending {
    TSNode node;
    std::optional<TSNode> parent;  // unknown for the node the check starts at
  };
  std::vector<Pending> pending{{node, std::nullopt}};
  while (!pending.empty()) {
    Pending current = pending.back();
    pending.pop_back();
    std::string_view current_kind = node_kind(current.node);
    if (current_kind == "identifier") {
      check_identifier(current.node, text, table, kind, *messages, out, function);
    } else if (current_kind == "nat") {
      // Children carry the parent they were reached from, so ts_node_parent is asked only for a
      // nat that the check starts at.
      TSNode parent = current.parent ? *current.parent : ts_node_parent(current.node);
      // A nat outside an "index" node is not a reference and is skipped.
      if (!ts_node_is_null(parent) && node_kind(parent) == "index")
        check_number(current.node, text, table, kind, *messages, out, function);
    } else if (current_kind != "expr") {
      std::size_t first = pending.size();
      for_each_child(current.node, [&](TSNode child) { pending.push_back({child, current.node}); });
      // Same reversal as in for_each_positional_index, so the first child is checked first.
      std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(first), pending.end());
    }
  }
}

void check_first_index(TSNode node, std::string_view text, const SymbolTable& table, IndexKind kind,
                       std::vector<DiagnosticRecord>& out, const FunctionEntry* function) {
  if (std::optional<TSNode> index = find_child_by_kind(node, "index"))
    check_reference(*index, text, table, kind, out, function);
}

void check_struct_access_indices(TSNode node, std::string_view text, const SymbolTable& table, IndexKind kind,
                                 std::vector<DiagnosticRecord>& out, const FunctionEntry* function) {
  // The first index child, or the first of an "instr_plain" child met before
  // any index, found one level at a time.
  std::optional<TSNode> current = node;
  // Each level scans its children until the first "index" (checked, and the search ends) or the
  // first "instr_plain" (searched next). When a level has neither, next stays empty and the loop
  // stops.
  while (current) {
    std::optional<TSNode> next;
    for_each_child(*current, [&](TSNode child) {
      std::string_view child_kind = node_kind(child);
      if (child_kind == "index") {
        check_reference(child, text, table, kind, out, function);
        // Returning false ends the child scan, so only this first index is checked.
        return false;
      }
      if (child_kind == "instr_plain") {
        next = child;
        return false;
      }
      return true;
    });
    current = next;
  }
}

void check_positional_indices(TSNode node, std::string_view text, const SymbolTable& table, IndexKind first_kind,
                              IndexKind rest_kind, std::uint64_t& position, std::vector<DiagnosticRecord>& out,
                              const FunctionEntry* function) {
  for_each_positional_index(node, [&](TSNode index) {
    // `position` persists across calls, so only the first index met over the whole count gets
    // first_kind.
    check_reference(index, text, table, position == 0 ? first_kind : rest_kind, out, function);
    ++position;
  });
}

void check_indices_by_position(TSNode node, std::string_view text, const SymbolTable& table, IndexKind first_kind,
                               IndexKind rest_kind, std::vector<DiagnosticRecord>& out,
                               const FunctionEntry* function) {
  // Starts counting at zero, so the first index found takes first_kind.
  std::uint64_t position = 0;
  check_positional_indices(node, text, table, first_kind, rest_kind, position, out, function);
}

std::uint64_t count_index_children(TSNode node) {
  std::uint64_t count = 0;
  // Uses the same traversal as the positional checks, so the count matches what they would visit.
  for_each_positional_index(node, [&](TSNode) { ++count; });
  return count;
}

void check_init_indices(TSNode node, std::string_view text, const SymbolTable& table, std::uint64_t index_count,
                        IndexKind container_kind, IndexKind segment_kind, std::vector<DiagnosticRecord>& out,
                        const FunctionEntry* function) {
  // "table.init $e" (count 1) checks $e as a segment; "table.init $t $e" (count 2) checks $t as a
  // table and $e as a segment. A count of 0 takes the second branch, which finds nothing to check.
  if (index_count == 1)
    check_indices_by_position(node, text, table, segment_kind, segment_kind, out, function);
  else
    check_indices_by_position(node, text, table, container_kind, segment_kind, out, function);
}

}  // namespace quarnel
