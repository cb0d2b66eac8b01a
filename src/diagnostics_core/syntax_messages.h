#pragma once

// The words of a syntax error: what is wrong where the text tells it, and
// otherwise the text itself, quoted.

#include <string>
#include <string_view>

namespace quarnel {

// Quotes are cut after this many bytes (at a character's start) and "..."
// put after them.
inline constexpr std::size_t MAX_QUOTE = 100;

// The first line of `words` (without its line end), cut to MAX_QUOTE bytes.
std::string quoted_line(std::string_view words);

// The message of a syntax error over `words` (the text it covers, from its
// first byte; `in_code` when they stand where instructions do):
// - "unknown instruction '{}'" for a word in place of an instruction that no
//   instruction or keyword is;
// - "expected a {} name or index" for an instruction whose function, local,
//   global, label, type, field, tag, data or element segment is missing or
//   no name or index (`call )`, `local.get $`);
// - "expected a number" for a constant without its number;
// - "expected a value type" for a word in place of a type in a parameter,
//   result, local, field or "mut" group;
// - otherwise "Syntax error near: " and the quoted first line of the words,
//   trimmed when `trim_quote` holds.
// A long error is told by its first 256 tokens. `line_before`, the text of
// its line before it (line_before()), tells what the form open there takes.
std::string syntax_error_message(std::string_view words, bool in_code, bool trim_quote,
                                 std::string_view line_before = {});

// The text of the line of `offset` before it, at most MAX_QUOTE bytes.
std::string_view line_before(std::string_view text, std::size_t offset);

// Whether a field of this keyword holds instructions: a function's body, a
// global's value, a table's elements, a segment's offset and elements.
bool holds_instructions(std::string_view field_keyword);

}  // namespace quarnel
