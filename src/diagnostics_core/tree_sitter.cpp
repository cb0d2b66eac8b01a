#include "diagnostics_core/tree_sitter.h"

#include <algorithm>
#include <span>

#include "diagnostics_core/syntax_messages.h"
#include "utils/node.h"
#include "utils/position.h"
#include "utils/text.h"

namespace quarnel {

namespace {

// Whether a node stands where instructions do: inside a field that holds
// them (a function's body, a global's or a segment's expressions).
bool in_code(std::span<const TSNode> ancestors) {
  constexpr std::string_view FIELD = "module_field_";
  return std::any_of(ancestors.begin(), ancestors.end(), [&](TSNode ancestor) {
    const std::string_view kind = node_kind(ancestor);
    return kind.starts_with(FIELD) && holds_instructions(kind.substr(FIELD.size()));
  });
}

void report_near(TSNode node, std::span<const TSNode> ancestors, std::string_view text,
                 std::vector<DiagnosticRecord>& out) {
  std::string_view error_text = node_text(node, text);
  if (trim(error_text).empty()) {
    out.push_back(new_diagnostic("Syntax error: unexpected token", node_range(node)));
    return;
  }
  DiagnosticRecord record = new_diagnostic({}, node_range(node));
  record.message =
      syntax_error_message(error_text, in_code(ancestors), false, line_before(text, ts_node_start_byte(node)));
  out.push_back(std::move(record));
}

// `ancestors` are the node's, the root first.
void check_node(TSNode node, std::span<const TSNode> ancestors, std::string_view text,
                std::vector<DiagnosticRecord>& out) {
  if (node_kind(node) == "ERROR") report_near(node, ancestors, text, out);
  if (!ts_node_is_missing(node)) return;
  if (node_kind(node) == ")") {
    out.push_back(new_diagnostic("Missing )", node_range(node)));
    return;
  }
  // The smallest expression around it that the author wrote.
  for (std::size_t i = ancestors.size(); i-- > 0;) {
    if (node_text(ancestors[i], text).starts_with('(')) {
      report_near(ancestors[i], ancestors.first(i), text, out);
      return;
    }
  }
  report_near(node, ancestors, text, out);
}

}  // namespace

void collect_syntax_errors(TSNode node, std::string_view text, std::vector<DiagnosticRecord>& out,
                           const std::function<bool(TSNode, const TSNode*)>& skip) {
  if (ts_node_is_null(node)) return;
  // Pre-order walk with one cursor: no recursion, whatever the nesting depth.
  ScopedCursor cursor(node);
  TSTreeCursor* c = cursor.get();
  std::vector<TSNode> ancestors;  // of the current node, the root first
  while (true) {
    TSNode current = ts_tree_cursor_current_node(c);
    if (ts_node_is_missing(current) || node_kind(current) == "ERROR") {
      const TSNode* parent = ancestors.empty() ? nullptr : &ancestors.back();
      if (!(skip && skip(current, parent))) check_node(current, ancestors, text, out);
    }
    // Subtrees without errors hold neither "ERROR" nor missing nodes.
    if (ts_node_has_error(current) && ts_tree_cursor_goto_first_child(c)) {
      ancestors.push_back(current);
      continue;
    }
    while (!ts_tree_cursor_goto_next_sibling(c)) {
      if (!ts_tree_cursor_goto_parent(c)) return;
      ancestors.pop_back();
    }
  }
}

std::vector<DiagnosticRecord> compute_syntax_diagnostics(const TSTree* tree, std::string_view text) {
  std::vector<DiagnosticRecord> records;
  if (tree) collect_syntax_errors(ts_tree_root_node(tree), text, records);
  return records;
}

}  // namespace quarnel
