#include "diagnostics_core/tree_sitter.h"

#include "utils/node.h"
#include "utils/position.h"
#include "utils/text.h"

namespace quarnel {

namespace {

void check_node(TSNode node, std::string_view text, std::vector<DiagnosticRecord>& out) {
  if (node_kind(node) == "ERROR") {
    std::string_view error_text = node_text(node, text);
    if (trim(error_text).empty()) {
      out.push_back(new_diagnostic("Syntax error: unexpected token", node_range(node)));
    } else {
      std::string_view first_line = error_text.substr(0, line_break_from(error_text, 0));
      if (first_line.ends_with('\r')) first_line.remove_suffix(1);  // of "\r\n"
      DiagnosticRecord record = new_diagnostic({}, node_range(node));
      record.message = "Syntax error near: ";
      record.message += first_line;
      out.push_back(std::move(record));
    }
  }
  if (ts_node_is_missing(node)) {
    DiagnosticRecord record = new_diagnostic({}, node_range(node));
    record.message = "Missing ";
    record.message += node_kind(node);
    out.push_back(std::move(record));
  }
}

}  // namespace

void collect_syntax_errors(TSNode node, std::string_view text, std::vector<DiagnosticRecord>& out) {
  if (ts_node_is_null(node)) return;
  // Pre-order walk with one cursor: no recursion, whatever the nesting depth.
  ScopedCursor cursor(node);
  TSTreeCursor* c = cursor.get();
  while (true) {
    TSNode current = ts_tree_cursor_current_node(c);
    check_node(current, text, out);
    // Subtrees without errors hold neither "ERROR" nor missing nodes.
    if (ts_node_has_error(current) && ts_tree_cursor_goto_first_child(c)) continue;
    while (!ts_tree_cursor_goto_next_sibling(c)) {
      if (!ts_tree_cursor_goto_parent(c)) return;
    }
  }
}

std::vector<DiagnosticRecord> compute_syntax_diagnostics(const TSTree* tree, std::string_view text) {
  std::vector<DiagnosticRecord> records;
  if (tree) collect_syntax_errors(ts_tree_root_node(tree), text, records);
  return records;
}

}  // namespace quarnel
