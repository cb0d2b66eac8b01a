#include "features/open_parens.h"

#include <algorithm>

#include "parser/recovery_tokens.h"
#include "utils/node.h"

namespace quarnel {

namespace {

// Groups that may stand before the instructions of a function or block.
bool is_header_group(std::string_view head) {
  return head == "param" || head == "result" || head == "local" || head == "type" || head == "import" ||
         head == "export" || head.starts_with("catch");
}

bool is_index_word(std::string_view word) {
  return word.front() == '$' || (word.front() >= '0' && word.front() <= '9');
}

// Where to start reading for the forms open at `end`: the start of the
// module field that holds or precedes it, with the module's form open there.
std::size_t scan_start(std::string_view text, const TSTree* tree, std::size_t end,
                       std::vector<EnclosingForm>& forms) {
  if (!tree) return 0;
  TSNode container = ts_tree_root_node(tree);
  // The module that holds `end` (an unclosed one runs on to the text's end).
  for_each_child(container, [&](TSNode child) {
    if (node_kind(child) != "module" || ts_node_start_byte(child) > end) return true;
    const std::uint32_t count = ts_node_child_count(child);
    const std::uint32_t child_end = ts_node_end_byte(child);
    const bool closed = count > 0 && !ts_node_is_missing(ts_node_child(child, count - 1)) && child_end > 0 &&
                        child_end <= text.size() && text[child_end - 1] == ')';
    if (closed && child_end <= end) return true;
    container = child;
    return false;
  });
  const bool in_module = node_kind(container) == "module";
  const std::size_t container_start = in_module ? ts_node_start_byte(container) : 0;
  // The child that holds `end`, else the last one before it that is a
  // field, a comment or an error node: each starts at the container's level
  // (its "(", keyword, name and ")" are no such child).
  TSNode field = ts_node_first_child_for_byte(container, static_cast<std::uint32_t>(end));
  if (ts_node_is_null(field)) {
    const std::uint32_t count = ts_node_child_count(container);
    if (count == 0) return container_start;
    field = ts_node_child(container, count - 1);
  }
  while (!ts_node_is_null(field) && (ts_node_start_byte(field) > end || !ts_node_is_named(field) ||
                                     node_kind(field) == "identifier" || ts_node_is_missing(field))) {
    field = ts_node_prev_sibling(field);
  }
  if (ts_node_is_null(field) || ts_node_start_byte(field) <= container_start) return container_start;
  if (in_module) forms.push_back(EnclosingForm{container_start, "module", "module", 0, {}, 0, {}, false, false});
  return ts_node_start_byte(field);
}

}  // namespace

bool is_immediate_word(std::string_view word) {
  if (word.empty()) return false;
  const char c = word.front();
  return c == '$' || c == '"' || c == '+' || c == '-' || (c >= '0' && c <= '9') ||
         word.find('=') != std::string_view::npos;
}

std::vector<EnclosingForm> enclosing_forms(std::string_view text, const TSTree* tree, std::size_t end) {
  end = std::min(end, text.size());
  std::vector<EnclosingForm> forms;
  const std::size_t start = scan_start(text, tree, end, forms);
  const std::size_t seeded = forms.size();
  const std::string_view scanned = text.substr(0, end);
  for (Token token = next_token(scanned, start); token.kind != TokenKind::End; token = next_token(scanned, token.end)) {
    if (token.kind == TokenKind::Open) {
      forms.push_back(EnclosingForm{token.start, {}, {}, 0, {}, 0, {}, false, false});
    } else if (token.kind == TokenKind::Close) {
      // A ")" that closes a form the read did not open leaves it open: the
      // text before the start is not read again.
      if (forms.size() <= seeded) continue;
      const std::string_view closed = forms.back().head;
      forms.pop_back();
      if (forms.empty()) continue;
      EnclosingForm& parent = forms.back();
      parent.last_group = closed;
      if (!is_header_group(closed)) parent.body = true;
      if (closed == "then") parent.then_closed = true;
    } else if (token.kind == TokenKind::Code && !forms.empty()) {
      EnclosingForm& form = forms.back();
      const std::string_view word = scanned.substr(token.start, token.end - token.start);
      if (form.head.empty() && form.words == 0 && form.last_group.empty()) {
        form.head = word;
        form.last_word = word;
        continue;
      }
      ++form.words;
      if (!is_immediate_word(word)) {
        form.last_word = word;
        form.indices = 0;
        form.body = true;
      } else if (is_index_word(word)) {
        if (form.indices++ == 0) form.first_index = word;
      }
    }
  }
  return forms;
}

std::vector<std::size_t> unclosed_parens(std::string_view text) {
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '(') {
      open.push_back(i);
    } else if (text[i] == ')' && !open.empty()) {
      open.pop_back();
    }
  }
  return open;
}

}  // namespace quarnel
