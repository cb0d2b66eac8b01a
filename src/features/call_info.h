#pragma once

// The call around the cursor, for signature help: the nearest enclosing call
// instruction in the syntax tree (a plain call under the cursor, or a folded
// call whose parentheses hold it), else the same read from the text of the
// cursor's line.

#include <tree_sitter/api.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quarnel {

// Which call instruction: "call" (also "return_call" when found in the
// tree), "call_ref" or "return_call_ref".
enum class CallKind : std::uint8_t {
  Call = 0,
  CallRef = 1,
  ReturnCallRef = 2,
};

struct CallInfo {
  // The callee as written: a "$" name or a decimal index (a function for
  // Call, a type for CallRef and ReturnCallRef).
  std::string callee;
  // The argument the cursor is in, counted from 0.
  std::uint32_t active_argument = 0;
  CallKind kind = CallKind::Call;

  friend bool operator==(const CallInfo&, const CallInfo&) = default;
};

// The call found by walking up from the deepest node at the cursor's byte
// offset: a plain call instruction (its further indices count as
// arguments), or a folded call whose parentheses hold the cursor (its
// argument expressions count); none when there is neither.
std::optional<CallInfo> call_info_from_tree(const TSTree* tree, std::string_view text, std::uint64_t cursor);

// The call found in the text of the cursor's line before the cursor: the
// innermost unclosed "(" that opens a call instruction and its callee, with
// the argument groups after the callee counted; else the call keyword before
// the innermost unclosed "(", with the "," after that parenthesis counted.
// The cursor is given by its line and byte column.
std::optional<CallInfo> call_info_from_line(std::string_view text, std::uint32_t line, std::uint32_t column);

// The text from its start up to the first "(" or white-space character, or
// all of it; none when that is empty.
std::optional<std::string_view> call_target_word(std::string_view text);

}  // namespace quarnel
