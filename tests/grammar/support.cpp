/*
 * Test helpers for the grammar: they print a parse tree as an S-expression through a tree cursor,
 * normalize S-expression spacing so hand-written and printed trees compare equal, list a tree's
 * leaf tokens with their source text, and read files whole.
 */
#include "grammar/support.h"

#include <fstream>
#include <sstream>
#include <stdexcept>


namespace quarnel::grammar_test {

namespace {

// Escapes only quote and backslash, so a"b becomes "a\"b".
void append_quoted(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
}

void print_node(std::string& out, TSTreeCursor* cursor, bool ranges) {
  TSNode node = ts_tree_cursor_current_node(cursor);
  // The field prefix comes from the cursor, not the node, which is why the walk uses a cursor.
  if (const char* field = ts_tree_cursor_current_field_name(cursor)) {
    out += field;
    out += ": ";
  }
  const char* kind = ts_node_type(node);
  bool named = ts_node_is_named(node);
  if (ts_node_is_missing(node)) {
    out += "(MISSING ";
    if (named) out += kind;
    else append_quoted(out, kind);
    out += ')';
  } else if (!named) {
    append_quoted(out, kind);
  } else {
    out += '(';
    out += kind;
    if (ranges) {
      out += " [" + std::to_string(ts_node_start_byte(node)) + "-" +
             std::to_string(ts_node_end_byte(node)) + "]";
    }
    // Named nodes recurse into all children, anonymous ones included; missing and anonymous nodes
    // print as leaves with any range after them.
    if (ts_tree_cursor_goto_first_child(cursor)) {
      do {
        out += ' ';
        print_node(out, cursor, ranges);
      } while (ts_tree_cursor_goto_next_sibling(cursor));
      // Returning to the parent restores the cursor so the caller's goto_next_sibling continues
      // from this node.
      ts_tree_cursor_goto_parent(cursor);
    }
    out += ')';
    return;
  }
  if (ranges) {
    out += " [" + std::to_string(ts_node_start_byte(node)) + "-" +
           std::to_string(ts_node_end_byte(node)) + "]";
  }
}

}  // namespace

std::string to_sexp(TSNode node, bool ranges) {
  std::string out;
  TSTreeCursor cursor = ts_tree_cursor_new(node);
  print_node(out, &cursor, ranges);
  ts_tree_cursor_delete(&cursor);
  return out;
}

// Collapses each white-space run outside quotes to one space, dropped at the start, after "(" and
// before ")". For example "( a\n  b )" becomes "(a b)".
std::string normalize_sexp(std::string_view text) {
  std::string out;
  bool in_quote = false;
  bool pending_space = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_quote) {
      out += c;
      // The escaped character is copied at once, so \" does not end the quote.
      if (c == '\\' && i + 1 < text.size()) out += text[++i];
      else if (c == '"') in_quote = false;
      continue;
    }
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
      pending_space = true;
      continue;
    }
    if (pending_space && !out.empty() && out.back() != '(' && c != ')') out += ' ';
    pending_space = false;
    out += c;
    if (c == '"') in_quote = true;
  }
  return out;
}

namespace {

// Leaves are nodes with no children; `text` must be the parsed text, as their byte offsets index
// into it.
void collect_leaves(TSNode node, std::string_view text, std::vector<Leaf>& out) {
  uint32_t count = ts_node_child_count(node);
  if (count == 0) {
    uint32_t start = ts_node_start_byte(node);
    uint32_t end = ts_node_end_byte(node);
    out.emplace_back(ts_node_type(node), std::string(text.substr(start, end - start)));
    return;
  }
  for (uint32_t i = 0; i < count; ++i) collect_leaves(ts_node_child(node, i), text, out);
}

}  // namespace

std::vector<Leaf> leaves(TSNode node, std::string_view text) {
  std::vector<Leaf> out;
  collect_leaves(node, text, out);
  return out;
}

bool has_error(TSNode node) { return ts_node_has_error(node); }

std::string testsuite_dir() { return QUARNEL_TESTSUITE_DIR; }

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

}  // namespace quarnel::grammar_test
