#pragma once

// Keeps the module fields after an unclosed one readable.
//
// A half-typed expression such as "(drop (call $" leaves parentheses open, and
// the parser then reads every later field as part of the broken one. The
// recovery finds, from the text alone, where such a field ends: at the next
// line that starts a module field ("(func", "(type", ...) at the broken
// field's indentation or less, unless the field's parentheses close further
// down. It then describes an analysis text, the document with a few bytes
// replaced, in which the broken field ends there: cut after its last
// complete expression (the cut bytes become blanks) and closed at the cut, or,
// when only the field itself is open, closed in the blanks before the next
// field. Stray ")" that close the module before its last field become blanks
// too.
//
// The analysis text has the document's length, keeps every line break, and
// replaces characters only by characters of the same UTF-16 width, so byte
// offsets, rows and columns of the tree parsed from it hold for the document
// itself. A text whose parentheses
// balance gets no recovery at all: it is analysed exactly as it stands.

#include <tree_sitter/api.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarnel {

// A replacement of document bytes by as many other bytes.
struct TextPatch {
  std::uint32_t start = 0;
  std::string bytes;  // takes the place of text[start, start + bytes.size())
};

// How much of an unclosed field the analysis text keeps: its complete
// expressions, only its keyword and name, or nothing.
enum class FieldCut : std::uint8_t { Expressions, Header, Whole };

// A module field whose parentheses are still open where the next field
// begins.
struct UnclosedField {
  std::uint32_t start = 0;       // the field's "("
  std::uint32_t next_field = 0;  // the "(" of the field or module that follows it
  // The innermost expression still open there: its "(" and the end of the
  // keyword after it (the "(" alone when no keyword follows).
  std::uint32_t open_start = 0;
  std::uint32_t open_end = 0;
  FieldCut cut = FieldCut::Expressions;
};

struct ByteSpan {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
};

struct FieldRecovery {
  std::vector<UnclosedField> unclosed;
  // Runs of ")" that close nothing, with only blanks between them.
  std::vector<ByteSpan> stray_closers;
  std::vector<TextPatch> patches;  // in text order, disjoint
};

// The recovery of a text: empty (no patches) when its parentheses balance or
// when no later field follows the unclosed ones. `cuts` gives, in text order,
// how far each unclosed field is cut at least (Expressions for the ones it
// leaves out); a cut that does not fit goes further.
FieldRecovery recover_fields(std::string_view text, std::span<const FieldCut> cuts = {});

// The text with the patches applied.
std::string apply_patches(std::string_view text, std::span<const TextPatch> patches);

// Follows an edit of the document, for the next parse (which tells the
// parser where the old patches were): patches after the edited bytes move
// with them, patch bytes that the edit replaced are dropped, and the
// unclosed fields and stray closers are forgotten.
void edit_field_recovery(FieldRecovery& recovery, const TSInputEdit& edit);

}  // namespace quarnel
