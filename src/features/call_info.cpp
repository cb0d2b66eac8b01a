#include "features/call_info.h"

#include <vector>

#include "utils/node.h"
#include "utils/position.h"
#include "utils/text.h"
#include "utils/utf8.h"
#include "utils/word.h"

namespace quarnel {
namespace {

// The call instruction a plain or folded instruction text holds, if any. A
// nested instruction counts, since the text of a node includes it.
std::optional<CallKind> call_kind_of(std::string_view instruction_text) {
  if (instruction_text.find("return_call_ref ") != std::string_view::npos) return CallKind::ReturnCallRef;
  if (instruction_text.find("call_ref ") != std::string_view::npos) return CallKind::CallRef;
  if (instruction_text.find("call ") != std::string_view::npos &&
      instruction_text.find("call_") == std::string_view::npos) {
    return CallKind::Call;
  }
  return std::nullopt;
}

bool is_index_kind(std::string_view kind) { return kind == "index" || kind == "identifier"; }

// The callee of a call node, the first index among its children (or inside
// a type use met before any), with the number of further indices.
struct Callee {
  std::string_view text;
  std::size_t extra = 0;
};

std::optional<Callee> callee_of_node(TSNode node, std::string_view text) {
  std::optional<Callee> callee;
  for_each_child(node, [&](TSNode child) {
    std::string_view child_kind = node_kind(child);
    if (is_index_kind(child_kind)) {
      if (callee) {
        ++callee->extra;
      } else {
        callee = Callee{node_text(child, text)};
      }
    } else if (child_kind == "type_use" && !callee) {
      for_each_child(child, [&](TSNode part) {
        if (!is_index_kind(node_kind(part))) return true;
        callee = Callee{node_text(part, text)};
        return false;
      });
    }
  });
  return callee;
}

// The part of `text` after `pos + length`, without white space around it.
std::string_view rest_after(std::string_view text, std::size_t pos, std::size_t length) {
  return trim(text.substr(pos + length));
}

}  // namespace

std::optional<CallInfo> call_info_from_tree(const TSTree* tree, std::string_view text, std::uint32_t line,
                                            std::uint32_t character) {
  std::optional<TSNode> start = node_at_position(tree, text, line, character);
  if (!start) return std::nullopt;
  // The node, then its ancestors from the nearest up; one descent from the
  // root finds them all, where asking each node for its parent would search
  // from the root again every time.
  std::vector<TSNode> path = node_ancestors(ts_tree_root_node(tree), *start);
  path.push_back(*start);
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    TSNode node = *it;
    std::string_view kind = node_kind(node);
    if (kind != "instr_plain" && kind != "expr1_plain") continue;
    // A node is taken when it is a call and has a callee. The callee is
    // looked for first: it needs only the direct children, while the call
    // test reads the whole text, which for an outer folded expression holds
    // everything nested in it.
    std::optional<Callee> callee = callee_of_node(node, text);
    if (!callee) continue;
    std::optional<CallKind> call_kind = call_kind_of(node_text(node, text));
    if (!call_kind) continue;
    return CallInfo{std::string(callee->text), std::string(callee->extra, ','), *call_kind};
  }
  return std::nullopt;
}

std::optional<CallInfo> call_info_from_line(std::string_view text, std::uint32_t line, std::uint32_t character) {
  std::optional<std::string_view> line_text = text_line(text, line);
  if (!line_text) return std::nullopt;
  const std::string_view prefix = line_text->substr(0, utf16_to_byte_offset(*line_text, character));

  // The innermost unclosed "(" before the cursor. Parentheses are ASCII, so
  // a byte walk never mistakes part of a multi-byte character for one.
  std::size_t depth = 0;
  std::size_t open = prefix.size();
  for (std::size_t i = prefix.size(); i-- > 0;) {
    if (prefix[i] == ')') {
      ++depth;
    } else if (prefix[i] == '(') {
      if (depth == 0) {
        open = i;
        break;
      }
      --depth;
    }
  }
  if (open == prefix.size()) return std::nullopt;

  // Blanks at the start of the text before the parenthesis change neither
  // where the keywords are found relative to each other nor what precedes them.
  const std::string_view before = trim(prefix.substr(0, open));
  const std::string arguments(prefix.substr(open + 1));

  struct TypedCall {
    std::string_view keyword;
    CallKind kind;
  };
  for (TypedCall typed : {TypedCall{"return_call_ref ", CallKind::ReturnCallRef},
                          TypedCall{"call_ref ", CallKind::CallRef}}) {
    std::size_t pos = before.rfind(typed.keyword);
    if (pos == std::string_view::npos) continue;
    if (std::optional<std::string_view> callee = call_target_word(rest_after(before, pos, typed.keyword.size()))) {
      return CallInfo{std::string(*callee), arguments, typed.kind};
    }
  }
  constexpr std::string_view CALL = "call ";
  std::size_t pos = before.rfind(CALL);
  if (pos == std::string_view::npos) return std::nullopt;
  // "return_call" and every other "…_call" are not plain calls here.
  if (before.substr(0, pos).ends_with('_')) return std::nullopt;
  std::optional<std::string_view> callee = call_target_word(rest_after(before, pos, CALL.size()));
  if (!callee) return std::nullopt;
  return CallInfo{std::string(*callee), arguments, CallKind::Call};
}

std::optional<std::string_view> call_target_word(std::string_view text) {
  std::size_t end = 0;
  while (end < text.size()) {
    DecodedChar c = decode_utf8_at(text, end);
    if (c.code_point == U'(' || is_unicode_whitespace(c.code_point)) break;
    end += c.length;
  }
  if (end == 0) return std::nullopt;
  return text.substr(0, end);
}

}  // namespace quarnel
