#pragma once

// What may be typed where a word stands, read from the forms open before it
// (features/open_parens.h): right after "(" the keywords that open a group
// there, elsewhere the bare words of the place; value types where a type is
// written, the instructions where an instruction is.

#include <span>
#include <string_view>
#include <vector>

#include "features/open_parens.h"

namespace quarnel {

// The value types a place takes as bare words.
enum class TypeWords : std::uint8_t {
  None,
  Value,      // i32, i64, f32, f64, v128 and the reference type shorthands
  Storage,    // a field's or array's: the value types, i8 and i16
  Reference,  // a table's or segment's: the reference type shorthands
  Heap,       // after "ref" or "ref.null": func, extern, any, ...
};

struct WordChoices {
  // False where nothing is known of the place.
  bool known = false;
  // Keywords that may stand there, in the order offered.
  std::vector<std::string_view> keywords;
  TypeWords types = TypeWords::None;
  // The instructions may stand there.
  bool instructions = false;
};

// The choices for a word typed right after the "(" of the last open form
// (its head is empty), or, when that form has a head, for a bare word in it.
WordChoices word_choices(std::span<const EnclosingForm> forms);

// The words of each kind of value type, in the order offered.
std::span<const std::string_view> type_words(TypeWords types);

}  // namespace quarnel
