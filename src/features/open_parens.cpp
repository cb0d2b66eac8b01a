#include "features/open_parens.h"

#include <algorithm>
#include <optional>

#include "parser/field_recovery.h"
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
std::size_t scan_start(std::string_view text, const TSTree* tree, std::size_t end, std::vector<EnclosingForm>& forms,
                       TSNode& field_node) {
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
  field_node = field;
  return ts_node_start_byte(field);
}

// Whether the tree reads the field's bytes before `stop` as they stand and
// finds no fault there: a field the recovery repaired is read as written up
// to its cut, any other as a whole when the parse found no fault in it.
bool tree_reads_field_before(TSNode field, std::size_t stop, const FieldRecovery* recovery) {
  const std::size_t start = ts_node_start_byte(field);
  if (recovery) {
    const std::vector<RepairedField>& fields = recovery->fields;
    auto repaired = std::partition_point(fields.begin(), fields.end(),
                                         [&](const RepairedField& f) { return f.end <= start; });
    const bool in_repaired = repaired != fields.end() && repaired->start < stop;
    // A patch there that is no repair of this field (a blanked stray).
    const std::vector<TextPatch>& patches = recovery->patches;
    for (auto patch = std::partition_point(patches.begin(), patches.end(),
                                           [&](const TextPatch& p) { return p.start + p.bytes.size() <= start; });
         patch != patches.end() && patch->start < stop; ++patch) {
      if (!in_repaired || patch->start < repaired->start || patch->start + patch->bytes.size() > repaired->end)
        return false;
    }
    if (in_repaired) return repaired->start == start && repaired->cut >= stop;
  }
  return !ts_node_has_error(field);
}

// The head of the group whose "(" is at `open`: its first token when that is
// a word, else empty.
std::string_view group_head(std::string_view scanned, std::size_t open) {
  Token token = next_token(scanned, open + 1);
  while (token.kind == TokenKind::Trivia) token = next_token(scanned, token.end);
  return token.kind == TokenKind::Code ? scanned.substr(token.start, token.end - token.start) : std::string_view();
}

// A node that is a form of its own: its first child is its "(".
bool is_group_node(TSNode node) {
  if (ts_node_child_count(node) == 0) return false;
  const TSNode first = ts_node_child(node, 0);
  return !ts_node_is_named(first) && ts_node_end_byte(first) == ts_node_start_byte(first) + 1 &&
         std::string_view(ts_node_type(first)) == "(";
}

// The groups of the field that hold `end` ("(" before it, ")" at or after
// it), outermost first, as the tree has them.
std::vector<TSNode> groups_holding(TSNode field, std::size_t end) {
  std::vector<TSNode> groups;
  TSTreeCursor cursor = ts_tree_cursor_new(field);
  for (bool at_node = true; at_node;) {
    const TSNode node = ts_tree_cursor_current_node(&cursor);
    if (ts_node_start_byte(node) >= end || ts_node_end_byte(node) <= end) break;
    if (is_group_node(node)) groups.push_back(node);
    at_node = ts_tree_cursor_goto_first_child_for_byte(&cursor, static_cast<std::uint32_t>(end)) >= 0;
  }
  ts_tree_cursor_delete(&cursor);
  return groups;
}

// What a group closed inside `parent` leaves to it.
void close_group(EnclosingForm& parent, std::string_view closed) {
  parent.last_group = closed;
  if (!is_header_group(closed)) parent.body = true;
  if (closed == "then") parent.then_closed = true;
}

// Reads the tokens of `scanned` from `start` into the open forms; a ")"
// that would close one of the first `seeded` forms is passed over (the text
// before the start is not read again). False when one was.
bool read_forms(std::string_view scanned, std::size_t start, std::vector<EnclosingForm>& forms, std::size_t seeded) {
  bool kept_open = false;
  for (Token token = next_token(scanned, start); token.kind != TokenKind::End; token = next_token(scanned, token.end)) {
    if (token.kind == TokenKind::Open) {
      forms.push_back(EnclosingForm{token.start, {}, {}, 0, {}, 0, {}, false, false});
    } else if (token.kind == TokenKind::Close) {
      if (forms.size() <= seeded) {
        kept_open = true;
        continue;
      }
      const std::string_view closed = forms.back().head;
      forms.pop_back();
      if (!forms.empty()) close_group(forms.back(), closed);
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
  return !kept_open;
}

// The forms open at `end` read from inside the field: from the body item
// (or the form inside it) that holds `end`, with the groups around it taken
// from the tree (their "(" and head only). None when the tree cannot place
// the start or the forms the answers read are not all read.
std::optional<std::vector<EnclosingForm>> forms_from_item(std::string_view scanned, TSNode field, std::size_t end,
                                                          const std::vector<EnclosingForm>& seeded,
                                                          const FieldRecovery* recovery) {
  if (ts_node_is_null(field)) return std::nullopt;
  const std::vector<TSNode> groups = groups_holding(field, end);
  // The form around the innermost, read too: the answers read both.
  if (groups.size() < 2) return std::nullopt;
  const std::size_t first_read = std::max<std::size_t>(1, groups.size() - 2);
  const std::size_t start = ts_node_start_byte(groups[first_read]);
  // The tree stands for the text before the start only where it read the
  // text's own bytes and found no fault.
  if (!tree_reads_field_before(field, start, recovery) || scanned[start] != '(') return std::nullopt;
  std::vector<EnclosingForm> forms = seeded;
  for (std::size_t i = 0; i < first_read; ++i) {
    const std::size_t open = ts_node_start_byte(groups[i]);
    const std::string_view head = group_head(scanned, open);
    forms.push_back(EnclosingForm{open, head, head, 0, {}, 0, {}, false, false});
  }
  const std::size_t kept = forms.size();
  if (!read_forms(scanned, start, forms, kept)) return std::nullopt;
  const bool around_read = forms.size() >= 2 && forms.back().head.empty();
  if (forms.size() < kept + 1 + (around_read ? 1 : 0)) return std::nullopt;
  return forms;
}

}  // namespace

bool is_immediate_word(std::string_view word) {
  if (word.empty()) return false;
  const char c = word.front();
  return c == '$' || c == '"' || c == '+' || c == '-' || (c >= '0' && c <= '9') ||
         word.find('=') != std::string_view::npos;
}

std::vector<EnclosingForm> enclosing_forms(std::string_view text, const TSTree* tree, std::size_t end,
                                           const FieldRecovery* recovery) {
  end = std::min(end, text.size());
  std::vector<EnclosingForm> forms;
  TSNode field = {};
  const std::size_t start = scan_start(text, tree, end, forms, field);
  const std::string_view scanned = text.substr(0, end);
  if (std::optional<std::vector<EnclosingForm>> from_item = forms_from_item(scanned, field, end, forms, recovery))
    return std::move(*from_item);
  read_forms(scanned, start, forms, forms.size());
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
