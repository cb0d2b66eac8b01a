#pragma once

// Incremental edits of a document text: an editor's ranged change spliced
// into the text, and the same change described for the syntax tree's
// incremental re-parse.

#include <cstdint>
#include <string>
#include <string_view>

#include <tree_sitter/api.h>

#include "utils/position.h"

namespace quarnel {

// Replaces the bytes of `text` between the offsets `start` and `end` (each
// at most the text's length) with `new_text`, and returns the edit that
// describes the change, computed on the text as it was before. Rows and
// columns are those of point_at_offset. A "\r" just before the change is
// part of the edit, since what follows it decides whether it ends its line.
//
// An end before the start is taken with the two exchanged: the bytes between
// them are replaced, and the edit describes exactly that, so the text and an
// edited tree never disagree.
TSInputEdit apply_range_change(std::string& text, std::uint64_t start, std::uint64_t end, std::string_view new_text);

// The same with the text's line starts, which give the edit's points without
// reading the text and are brought up to date with it.
TSInputEdit apply_range_change(std::string& text, LineStarts& lines, std::uint64_t start, std::uint64_t end,
                               std::string_view new_text);

// Where two versions of a text differ, in bytes: they share the bytes before
// `start` and, after it, those from `old_end` of the first on and from
// `new_end` of the second on (the longest such prefix, then the longest such
// suffix).
struct TextDifference {
  std::size_t start = 0;
  std::size_t old_end = 0;
  std::size_t new_end = 0;
};
TextDifference text_difference(std::string_view before, std::string_view after);

// The difference an edit makes (the text before it against the text after).
inline TextDifference edit_difference(const TSInputEdit& edit) {
  return TextDifference{edit.start_byte, edit.old_end_byte, edit.new_end_byte};
}

// Where a text differs from its version two changes back, given where it
// differs from the one before (`then`) and where that differs from the
// first (`first`): the shared prefix and suffix of both, maybe longer than
// they need be, never shorter.
TextDifference follow_difference(const TextDifference& first, const TextDifference& then);

// Whether the point `a` comes before the point `b`.
inline bool point_before(TSPoint a, TSPoint b) { return a.row < b.row || (a.row == b.row && a.column < b.column); }

// Where an edit moves a position of the text before it that lies before the
// edit's start (kept) or at or after its old end (moved with the text that
// follows the edit).
TSPoint shift_point(TSPoint point, const TSInputEdit& edit);
void shift_range(Range& range, const TSInputEdit& edit);

}  // namespace quarnel
