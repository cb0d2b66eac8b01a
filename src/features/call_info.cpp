#include "features/call_info.h"

#include <algorithm>
#include <vector>

#include "features/open_parens.h"
#include "utils/node.h"
#include "utils/position.h"
#include "utils/text.h"
#include "utils/utf8.h"
#include "utils/word.h"

namespace quarnel {
namespace {

// The call instruction a mnemonic names, if any.
std::optional<CallKind> call_kind_of(std::string_view mnemonic) {
  if (mnemonic == "call" || mnemonic == "return_call") return CallKind::Call;
  if (mnemonic == "call_ref") return CallKind::CallRef;
  if (mnemonic == "return_call_ref") return CallKind::ReturnCallRef;
  return std::nullopt;
}

bool is_index_kind(std::string_view kind) { return kind == "index" || kind == "identifier"; }

// The callee of a call node, the first index among its children (or inside
// a type use met before any), with the number of further indices.
struct Callee {
  std::string_view text;
  std::uint32_t extra = 0;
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

// A plain instruction that is a call with a callee; its further indices
// count as the arguments before the cursor.
std::optional<CallInfo> plain_call(TSNode instruction, std::string_view text) {
  if (ts_node_child_count(instruction) == 0) return std::nullopt;
  std::optional<CallKind> kind = call_kind_of(node_text(ts_node_child(instruction, 0), text));
  if (!kind) return std::nullopt;
  std::optional<Callee> callee = callee_of_node(instruction, text);
  if (!callee) return std::nullopt;
  return CallInfo{std::string(callee->text), callee->extra, *kind};
}

// A folded expression "(call ... args)" whose parentheses hold the cursor:
// its operator is a call and the argument is the number of argument
// expressions that end before the cursor, not touching it.
std::optional<CallInfo> folded_call(TSNode expression, std::string_view text, std::uint64_t cursor) {
  std::optional<TSNode> folded = find_child_by_kind(expression, "expr1");
  if (folded) folded = find_child_by_kind(*folded, "expr1_plain");
  if (!folded || ts_node_child_count(*folded) == 0) return std::nullopt;
  TSNode instruction = ts_node_child(*folded, 0);
  if (node_kind(instruction) != "instr_plain") return std::nullopt;
  std::optional<CallInfo> call = plain_call(instruction, text);
  if (!call) return std::nullopt;
  call->active_argument = 0;
  for_each_child(*folded, [&](TSNode argument) {
    if (node_kind(argument) == "expr" && ts_node_end_byte(argument) < cursor) ++call->active_argument;
  });
  return call;
}

// The text without the white space it starts with.
std::string_view without_leading_space(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    DecodedChar c = decode_utf8_at(text, start);
    if (!is_unicode_whitespace(c.code_point)) break;
    start += c.length;
  }
  return text.substr(start);
}

// The call instruction that a "(" opens, read from the text after it up to
// the cursor: its mnemonic, the callee word and the argument groups after
// that. The cursor is in the last group opened when that group is still open
// or its ")" ends the text, else in the next one. Only a call reads past its
// callee, so that trying every open "(" of a line stays linear.
std::optional<CallInfo> folded_call_in_text(std::string_view after_paren) {
  const std::string_view rest = without_leading_space(after_paren);
  for (std::string_view mnemonic : {"call", "return_call", "call_ref", "return_call_ref"}) {
    if (!rest.starts_with(mnemonic)) continue;
    const std::string_view operand = without_leading_space(rest.substr(mnemonic.size()));
    if (operand.size() + mnemonic.size() == rest.size()) continue;  // the word goes on: "call_indirect"
    std::optional<std::string_view> callee = call_target_word(operand);
    if (!callee) return std::nullopt;
    // Untrimmed: a blank after the last group moves the cursor past it.
    const std::string_view arguments = operand.substr(callee->size());
    std::uint32_t opened = 0;
    std::size_t depth = 0;
    for (char c : arguments) {
      if (c == '(') {
        if (depth++ == 0) ++opened;
      } else if (c == ')' && depth > 0) {
        --depth;
      }
    }
    const bool in_last = opened > 0 && (depth > 0 || arguments.ends_with(')'));
    return CallInfo{std::string(*callee), in_last ? opened - 1 : opened, *call_kind_of(mnemonic)};
  }
  return std::nullopt;
}

// The part of `text` after `pos + length`, without white space around it.
std::string_view rest_after(std::string_view text, std::size_t pos, std::size_t length) {
  return trim(text.substr(pos + length));
}

// The call keyword before a "(" that opens an argument list written with
// commas ("call $f (a, b"): the last "return_call_ref ", "call_ref " or
// "call " before it that is followed by a callee word.
std::optional<CallInfo> call_before_paren(std::string_view before, std::string_view arguments) {
  const auto commas = static_cast<std::uint32_t>(std::count(arguments.begin(), arguments.end(), ','));
  struct TypedCall {
    std::string_view keyword;
    CallKind kind;
  };
  for (TypedCall typed : {TypedCall{"return_call_ref ", CallKind::ReturnCallRef},
                          TypedCall{"call_ref ", CallKind::CallRef}}) {
    std::size_t pos = before.rfind(typed.keyword);
    if (pos == std::string_view::npos) continue;
    if (std::optional<std::string_view> callee = call_target_word(rest_after(before, pos, typed.keyword.size()))) {
      return CallInfo{std::string(*callee), commas, typed.kind};
    }
  }
  constexpr std::string_view CALL = "call ";
  std::size_t pos = before.rfind(CALL);
  if (pos == std::string_view::npos) return std::nullopt;
  // "return_call" and every other "…_call" are not plain calls here.
  if (before.substr(0, pos).ends_with('_')) return std::nullopt;
  std::optional<std::string_view> callee = call_target_word(rest_after(before, pos, CALL.size()));
  if (!callee) return std::nullopt;
  return CallInfo{std::string(*callee), commas, CallKind::Call};
}

}  // namespace

std::optional<CallInfo> call_info_from_tree(const TSTree* tree, std::string_view text, std::uint64_t cursor) {
  std::optional<TSNode> start = node_at_offset(tree, cursor);
  if (!start) return std::nullopt;
  // The node, then its ancestors from the nearest up; one descent from the
  // root finds them all, where asking each node for its parent would search
  // from the root again every time.
  std::vector<TSNode> path = node_ancestors(ts_tree_root_node(tree), *start);
  path.push_back(*start);
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    TSNode node = *it;
    std::string_view kind = node_kind(node);
    std::optional<CallInfo> call;
    if (kind == "instr_plain") {
      call = plain_call(node, text);
    } else if (kind == "expr" && ts_node_start_byte(node) < cursor && cursor < ts_node_end_byte(node)) {
      // Strictly inside: after the "(", up to just before the ")".
      call = folded_call(node, text, cursor);
    }
    if (call) return call;
  }
  return std::nullopt;
}

std::optional<CallInfo> call_info_from_line(std::string_view text, std::uint32_t line, std::uint32_t column) {
  std::optional<std::string_view> line_text = text_line(text, line);
  if (!line_text) return std::nullopt;
  const std::string_view prefix = line_text->substr(0, column);

  const std::vector<std::size_t> open = unclosed_parens(prefix);
  if (open.empty()) return std::nullopt;
  // The innermost folded call whose parentheses are still open.
  for (auto it = open.rbegin(); it != open.rend(); ++it) {
    if (std::optional<CallInfo> call = folded_call_in_text(prefix.substr(*it + 1))) return call;
  }
  // Blanks at the start of the text before the parenthesis change neither
  // where the keywords are found relative to each other nor what precedes them.
  return call_before_paren(trim(prefix.substr(0, open.back())), prefix.substr(open.back() + 1));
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
