#include "diagnostics_core/tree_sitter.h"

#include <span>

#include "utils/node.h"
#include "utils/position.h"
#include "utils/text.h"

namespace quarnel {

namespace {

void report_near(TSNode node, std::string_view text, std::vector<DiagnosticRecord>& out) {
  std::string_view error_text = node_text(node, text);
  if (trim(error_text).empty()) {
    out.push_back(new_diagnostic("Syntax error: unexpected token", node_range(node)));
    return;
  }
  std::string_view first_line = error_text.substr(0, line_break_from(error_text, 0));
  if (first_line.ends_with('\r')) first_line.remove_suffix(1);  // of "\r\n"
  DiagnosticRecord record = new_diagnostic({}, node_range(node));
  record.message = "Syntax error near: ";
  record.message += first_line;
  out.push_back(std::move(record));
}

// `ancestors` are the node's, the root first.
void check_node(TSNode node, std::span<const TSNode> ancestors, std::string_view text,
                std::vector<DiagnosticRecord>& out) {
  if (node_kind(node) == "ERROR") report_near(node, text, out);
  if (!ts_node_is_missing(node)) return;
  if (node_kind(node) == ")") {
    out.push_back(new_diagnostic("Missing )", node_range(node)));
    return;
  }
  // The smallest expression around it that the author wrote.
  for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
    if (node_text(*it, text).starts_with('(')) {
      report_near(*it, text, out);
      return;
    }
  }
  report_near(node, text, out);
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
