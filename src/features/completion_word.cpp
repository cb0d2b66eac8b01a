/*
 * Finds the word being completed on one line from byte columns alone, without the syntax tree.
 * word_around grows a run of chosen characters both ways from the cursor. dollar_word and
 * typed_number look back over the text before the cursor for a "$" name or a number with a typed
 * suffix, then stretch the span forward over the rest of the word. Each public function first
 * clamps the column to the line's length.
 */
#include "features/completion_word.h"

#include <algorithm>
#include <array>

#include "wast/lexer.h"

namespace quarnel {

namespace {

constexpr std::array<std::string_view, 4> TYPE_SUFFIXES = {"i32", "i64", "f32", "f64"};

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

bool is_number_char(char c) { return is_ascii_digit(c) || c == '_' || c == '.'; }

// Requires a column no greater than the line's length; the public callers clamp before calling.
std::size_t run_start(std::string_view line, std::size_t column, bool (*member)(char)) {
  while (column > 0 && member(line[column - 1])) --column;
  return column;
}

std::size_t run_end(std::string_view line, std::size_t column, bool (*member)(char)) {
  while (column < line.size() && member(line[column])) ++column;
  return column;
}

// Where a string still open at the end of `prefix` starts, or none; a line
// comment ends the search (what follows ";;" is no code).
std::optional<std::size_t> open_string(std::string_view prefix) {
  // Scans from the line start, so a quote inside a closed string or after a backslash never opens
  // one: in "a\"b the escaped quote is skipped, and the string opened at column 0 stays open.
  std::optional<std::size_t> open;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const char c = prefix[i];
    if (open) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        open.reset();
      }
    } else if (c == '"') {
      open = i;
    } else if (c == ';' && i + 1 < prefix.size() && prefix[i + 1] == ';') {
      return std::nullopt;
    }
  }
  return open;
}

// The end of the string whose text runs on at `column`: past its closing
// quote, or the line's end.
std::size_t string_end(std::string_view line, std::size_t column) {
  // A backslash skips the next byte, so an escaped quote does not end the name.
  for (std::size_t i = column; i < line.size(); ++i) {
    if (line[i] == '\\') {
      ++i;
    } else if (line[i] == '"') {
      return i + 1;
    }
  }
  return line.size();
}

}  // namespace

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_ascii_digit(c) || c == '_';
}

bool is_instruction_char(char c) { return is_name_char(c) || c == '.'; }

WordSpan word_around(std::string_view line, std::size_t column, bool (*member)(char)) {
  column = std::min(column, line.size());
  return {run_start(line, column, member), run_end(line, column, member)};
}

std::optional<DollarWord> dollar_word(std::string_view line, std::size_t column) {
  column = std::min(column, line.size());
  const std::string_view prefix = line.substr(0, column);
  // A quoted name wins. Its span starts at the opening quote itself, so the replaced name keeps
  // its quotes; a quote not directly after "$" is an ordinary string.
  if (std::optional<std::size_t> quote = open_string(prefix); quote && *quote > 0 && prefix[*quote - 1] == '$') {
    return DollarWord{*quote - 1, {*quote, string_end(line, column)}};
  }
  // Otherwise the first "$" in the identifier run before the cursor starts the word; with none,
  // there is no "$" word.
  const std::size_t start = run_start(line, column, wast::is_id_char);
  const std::size_t dollar = prefix.find('$', start);
  if (dollar == std::string_view::npos) return std::nullopt;
  return DollarWord{dollar, {dollar + 1, run_end(line, column, wast::is_id_char)}};
}

std::optional<TypedNumber> typed_number(std::string_view line, std::size_t column) {
  column = std::min(column, line.size());
  const std::string_view prefix = line.substr(0, column);
  // Longest suffix first, so "1i32" reads as a full "i32"; the size check leaves at least one byte
  // for the number.
  for (std::size_t length = 3; length >= 1; --length) {
    if (prefix.size() <= length) continue;
    const std::string_view suffix = prefix.substr(prefix.size() - length);
    if (std::none_of(TYPE_SUFFIXES.begin(), TYPE_SUFFIXES.end(),
                     [&](std::string_view type) { return type.starts_with(suffix); })) {
      continue;
    }
    const std::size_t end = prefix.size() - length;
    const std::size_t start = run_start(prefix, end, is_number_char);
    const std::string_view number = prefix.substr(start, end - start);
    // The longest suffix that fits decides: with no digit before it there is no number, and
    // shorter suffixes are not tried.
    if (std::none_of(number.begin(), number.end(), is_ascii_digit)) return std::nullopt;
    // In "$v1f" the "f" fits f32 and "1" is a number, but the "v" before it makes the text a name.
    if (length < 3 && start > 0 && wast::is_id_char(prefix[start - 1])) return std::nullopt;
    // The word runs from the number on past the cursor over instruction characters, so with the
    // cursor after "42i" in "42i32" all of "42i32" is replaced.
    return TypedNumber{{start, run_end(line, column, is_instruction_char)}, number, suffix};
  }
  return std::nullopt;
}

}  // namespace quarnel
