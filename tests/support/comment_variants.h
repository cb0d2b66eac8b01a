#pragma once

// A text with comments or annotations put between its tokens, and symbol
// tables compared without the positions that such extras move.

#include <array>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "parser/symbol_table.h"

namespace quarnel::test_support {

// A block comment, a line comment and an annotation: the three kinds of
// extra text that may stand between any two tokens.
inline constexpr std::array<std::string_view, 3> EXTRA_FORMS = {"(;c;)", ";; c", "(@c \"x\" (y $z) 1)"};

// The text with `extra` between every two of its tokens: at every run of
// blanks and, with `at_parentheses`, after every "(" that opens no comment
// or annotation and before every ")". A line comment is followed by a line
// end. Strings, comments and annotations of the text are kept whole.
std::string with_extras_between_tokens(std::string_view text, std::string_view extra, bool at_parentheses = true);

// The text without the blanks next to a parenthesis ("(func(param i32))"),
// a line end kept where one stood.
std::string without_blanks_at_parentheses(std::string_view text);

// A way of writing a text again, and the text so written.
struct TextVariant {
  std::string how;
  std::string text;
};

// The text with each kind of extra between every two tokens, with a block
// comment at its blanks only, and without blanks next to parentheses.
std::vector<TextVariant> spacing_variants(std::string_view text);

// The table with every position cleared (ranges, rows, byte offsets) and
// without doc comments, so that two texts that differ only in their
// comments, annotations and blanks give equal tables.
SymbolTable without_positions(SymbolTable table);

// A finding without its range.
struct FindingText {
  int severity = 1;
  std::string code;
  std::string message;
  friend bool operator==(const FindingText&, const FindingText&) = default;
  friend std::ostream& operator<<(std::ostream& os, const FindingText& f) {
    return os << f.severity << " " << f.code << " " << f.message;
  }
};

// What the analysis makes of a text, positions left out: whether it parses
// with a syntax error, the symbol tables of its modules and its semantic
// findings in order.
struct TextAnalysis {
  bool syntax_error = false;
  std::vector<SymbolTable> tables;
  std::vector<FindingText> findings;
};
TextAnalysis analyse_without_positions(const std::string& text);

}  // namespace quarnel::test_support
