#pragma once

// Whether a text's parentheses balance, kept at checkpoints so that the
// answer for an edited text reads only the tokens around the edit.
//
// The field recovery starts from this test (a text whose parentheses
// balance is analysed as it stands), and it reads every token of the text.
// The index remembers, every few kilobytes, where a token starts, how many
// parentheses are open there, how low the count falls before the next
// checkpoint and how far ahead the scanner read. After an edit the tokens are
// read again from the last checkpoint that nothing before it read the edited
// bytes for, until they start again where the old text's did (at a
// checkpoint after the edit); from there on the text is the old one and so
// are its tokens, moved.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "utils/text_edit.h"

namespace quarnel {

struct ParenthesesCheckpoint {
  std::size_t offset = 0;  // where a token scan of the text starts a token
  std::int64_t depth = 0;  // parentheses open at `offset`
  // The lowest count after any token from `offset` to the next checkpoint
  // (or the end), and one past the furthest byte those tokens read
  // (NOT_FOUND: up to the text's end).
  std::int64_t lowest = 0;
  std::size_t reach = 0;
};

struct ParenthesesIndex {
  std::vector<ParenthesesCheckpoint> checkpoints;  // the first at offset 0
  std::int64_t final_depth = 0;
};

// The index of a text, from a scan of all its tokens.
ParenthesesIndex index_parentheses(std::string_view text);

// The index of `text`, which differs from the text `previous` indexes as
// `difference` says (text_difference of the two).
ParenthesesIndex follow_parentheses(const ParenthesesIndex& previous, std::string_view text,
                                    const TextDifference& difference);

// Whether every ")" closes a "(" and every "(" is closed.
bool parentheses_balance(const ParenthesesIndex& index);

}  // namespace quarnel
