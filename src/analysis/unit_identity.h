#pragma once

// Which unit of the previous analysis a unit of the new text is: the same
// text, wherever it now stands. A unit that the change left alone is found
// by its place (the text before the change and after it is shared), without
// reading its text; a unit the change touched is read and looked up by its
// text among the previous units. A unit with a syntax error is never taken
// as another: the parser's recovery may read the same text in another way.

#include <tree_sitter/api.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "utils/text_edit.h"

namespace quarnel {

// A unit's text, as the memo knows it: where it stood, its length and a
// fingerprint of its bytes.
struct UnitText {
  std::uint64_t start = 0;
  TSPoint start_point{};
  std::uint64_t length = 0;
  std::uint64_t key = 0;
  bool error = false;
};

struct UnitIdentity {
  UnitText text;
  std::optional<std::size_t> previous;  // the previous unit of the same text
};

// The identities of `units` (of `text`) against the previous units (of the
// previous text), which differs from `text` as `change` says; without a
// change every unit is read.
std::vector<UnitIdentity> identify_units(std::span<const TSNode> units, std::string_view text,
                                         std::span<const UnitText> previous,
                                         const std::optional<TextDifference>& change);

}  // namespace quarnel
