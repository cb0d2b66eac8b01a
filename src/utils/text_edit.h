#pragma once

// Incremental edits of a document text: an editor's ranged change spliced
// into the text, and the same change described for the syntax tree's
// incremental re-parse.

#include <string>
#include <string_view>

#include <tree_sitter/api.h>

#include "utils/position.h"

namespace quarnel {

// Replaces the bytes of `text` between the offsets of the range's start and
// end (characters in UTF-16 code units, resolved with position_to_offset, so
// positions past a line's end or past the last line are clamped) with
// `new_text`, and returns the edit that describes the change, computed on the
// text as it was before. Rows and columns are those of point_at_offset. A
// "\r" just before the change is part of the edit, since what follows it
// decides whether it ends its line.
//
// A range whose end lies before its start (by byte offset) is taken with its
// two ends exchanged: the bytes between them are replaced, and the edit
// describes exactly that, so the text and an edited tree never disagree.
TSInputEdit apply_range_change(std::string& text, const Range& range, std::string_view new_text);

}  // namespace quarnel
