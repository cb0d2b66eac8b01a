#pragma once

// Parenthesis structure of a piece of text before the cursor, for the
// requests that read what the user is typing where the syntax tree may not
// hold it yet. Parentheses are ASCII, so byte walks never mistake part of a
// multi-byte character for one.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quarnel {

// The offsets of the "(" characters of the text that no later ")" closes,
// outermost first.
std::vector<std::size_t> unclosed_parens(std::string_view text);

// The text outside every parenthesised group, the parentheses left out with
// their groups; a group that no ")" closes runs to the end of the text, and
// a ")" that closes none is kept.
std::string outside_groups(std::string_view text);

}  // namespace quarnel
