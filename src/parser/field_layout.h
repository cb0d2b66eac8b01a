#pragma once

// Where the modules and module fields of a text begin and end, read from its
// tokens alone (parser/recovery_tokens.h), without a parser: the one place
// that says what a field is and where its text lies.
//
// In a text whose parentheses balance, every form at module level is a field
// and ends at its own ")". Otherwise a field may stay open where the next one
// begins, and the layout tells where it ends all the same:
// - before the next "(module" (modules do not nest), before a field keyword
//   that cannot stand inside the form open there ("(func" inside "(mut"),
//   and before a line that starts a field at the open field's indentation or
//   less, unless the field's parentheses close further down;
// - at the text's end;
// and for such an unclosed field, where its forms end: a line that starts
// at the indentation of a form opened on a line above ends that form (and
// what is open inside it) after the last token before that line, as an
// editor that pairs parentheses would have closed it, but for a line at the
// field's own column that starts no field: that is its body written flush
// with it, and ends no form; a ")" that starts a line at a smaller
// indentation ends the forms indented deeper. What stays
// open is closed at the field's end. Indentation is counted in columns as
// editors show them by default: a tab moves to the next multiple of 8.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quarnel {

struct ByteSpan {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  friend bool operator==(const ByteSpan&, const ByteSpan&) = default;
};

// An opening parenthesis and the end of the keyword after it (the byte after
// the "(" when no keyword follows).
struct OpenForm {
  std::uint32_t start = 0;
  std::uint32_t keyword_end = 0;
  friend bool operator==(const OpenForm&, const OpenForm&) = default;
};

// Where forms of an unclosed field end: after the token that ends at `at`,
// in the blanks before `limit`, where the next token (or the text's end)
// lies. `forms` are outermost first.
struct ClosePoint {
  std::uint32_t at = 0;
  std::uint32_t limit = 0;
  std::vector<OpenForm> forms;
  friend bool operator==(const ClosePoint&, const ClosePoint&) = default;
};

struct LayoutField {
  std::uint32_t start = 0;        // its "("
  std::uint32_t keyword_end = 0;  // the end of the keyword after it
  // Past its ")", or, when it is never closed, past the last token it holds.
  std::uint32_t end = 0;
  // Where what follows begins: the next field, a "(module", the text's end
  // (its end when it is closed and nothing stray follows).
  std::uint32_t limit = 0;
  // Where an unclosed field's forms end, in text order; empty for a field
  // closed as it stands.
  std::vector<ClosePoint> closes;
  // The outermost form inside the field still open where it ends by a plain
  // count of the parentheses (the field itself when none is).
  OpenForm outermost_open;

  bool unclosed() const { return !closes.empty(); }
};

struct LayoutModule {
  std::uint32_t start = 0;        // "(" of "(module", or the first field's "(" for fields at the top
  std::uint32_t keyword_end = 0;  // the end of "module"
  std::uint32_t end = 0;          // past its ")", or past its last token when it is not closed
  bool wrapped = true;            // a "(module ...)" form, not fields at the top
  bool open_at_end = false;       // still open at the text's end
  // Whether its ")" is in the text: a module open at the text's end is left
  // for the parser to close (it reads a ")" missing there as one); one that
  // another "(module" ends has its ")" at the last of its close points, or at
  // `close` when its last field is closed.
  bool closed = true;
  std::optional<ClosePoint> close;
  std::vector<LayoutField> fields;
};

struct FieldLayout {
  std::vector<LayoutModule> modules;
  // ")" that close nothing or close a module before its last field, and
  // tokens that stand outside every field, in text order.
  std::vector<ByteSpan> strays;
  // Nesting deeper than the layout follows: nothing else is set.
  bool too_deep = false;
};

// The layout of `text`; `balanced` tells whether its parentheses balance
// (parentheses_balance), in which case every field ends at its own ")".
FieldLayout read_field_layout(std::string_view text, bool balanced);

// Whether a keyword starts a module field ("func", "type", ...).
bool is_field_keyword(std::string_view keyword);

// The keyword after the "(" at `open` (comments may stand between them);
// empty when none follows. `end`, when given, receives where it ends (just
// after the "(" when none follows).
std::string_view keyword_after(std::string_view text, std::size_t open, std::size_t* end = nullptr);

// The field of the layout that holds `offset` (from its "(" to its limit),
// if any.
const LayoutField* field_at(const FieldLayout& layout, std::uint32_t offset);

}  // namespace quarnel
