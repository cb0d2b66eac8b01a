#pragma once

// The word being completed: where it lies on the cursor's line, and so what
// the line holds before it. Each kind of word is a run of its own
// characters around the cursor (byte columns): an instruction name with its
// dots, the name typed after a "$" (plain, or quoted and not yet closed), a
// number with a partly typed type suffix. The words are ASCII; a multi-byte
// character ends every run.

#include <cstddef>
#include <optional>
#include <string_view>

namespace quarnel {

// Byte columns of a word: from `start` to `end`, the cursor between them
// (inside a word, `end` lies past the cursor).
struct WordSpan {
  std::size_t start = 0;
  std::size_t end = 0;
};

// "A".."Z", "a".."z", "0".."9" and "_": the characters of a keyword or of
// one piece of a dotted instruction name.
bool is_name_char(char c);

// A name character or ".": an instruction name as a whole ("i32.add").
bool is_instruction_char(char c);

// The run of `member` characters around `column` (at most the line's
// length): from where the run that ends at the cursor starts to where the
// run that starts there ends.
WordSpan word_around(std::string_view line, std::size_t column, bool (*member)(char));

// A "$" word: the "$" that starts it and the name typed after it.
struct DollarWord {
  std::size_t dollar = 0;
  WordSpan name;
};

// The "$" word at the cursor: the first "$" of the run of identifier
// characters before the cursor, its name running on over identifier
// characters past the cursor; or a quoted name not closed before the cursor
// ("$\"a b"), its name running on to its closing quote. None when the cursor
// is in neither.
std::optional<DollarWord> dollar_word(std::string_view line, std::size_t column);

// A number directly followed by a type suffix typed in full or in part
// ("42i32", "1_000.5f", "7i6").
struct TypedNumber {
  WordSpan word;
  std::string_view number;  // digits, "_" and "." with at least one digit
  std::string_view suffix;  // "i32", "i64", "f32", "f64", or the start of one
};

// The number before the cursor. A suffix typed in full may follow any text
// ("x7i64" holds "7i64"); one typed in part only a number that starts a
// token, so that a name such as "$v1f" is no number.
std::optional<TypedNumber> typed_number(std::string_view line, std::size_t column);

}  // namespace quarnel
