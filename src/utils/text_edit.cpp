/*
 * Replaces a byte range of a document's text and reports the change as the TSInputEdit a syntax
 * tree needs, keeping the line-start table in step. It also finds the changed span between two
 * texts, moves points and ranges past an edit, and merges two differences applied one after the
 * other into one.
 */
#include "utils/text_edit.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace quarnel {

namespace {

TSPoint tree_point(TextPoint point) { return TSPoint{point.line, point.column}; }

}  // namespace

TSInputEdit apply_range_change(std::string& text, std::uint64_t start, std::uint64_t end, std::string_view new_text) {
  LineStarts lines = build_line_starts(text);
  return apply_range_change(text, lines, start, end, new_text);
}

TSInputEdit apply_range_change(std::string& text, LineStarts& lines, std::uint64_t start, std::uint64_t end,
                               std::string_view new_text) {
  if (end < start) std::swap(start, end);
  // A "\r" just before the change may join a "\n" that the new text begins with, so the edit's
  // start moves back onto it. The tree then reads that line end again, although the "\r" byte
  // itself is not replaced.
  const std::uint64_t edit_start = start > 0 && text[start - 1] == '\r' ? start - 1 : start;

  TSInputEdit edit{};
  edit.start_byte = static_cast<std::uint32_t>(edit_start);
  edit.old_end_byte = static_cast<std::uint32_t>(end);
  // Only [start, end) is replaced, so the new end counts from `start`, not from the possibly
  // earlier edit start.
  edit.new_end_byte = static_cast<std::uint32_t>(start + new_text.size());
  // The start and old end points are read from the line table before the text changes; the new end
  // point is read after the table is updated.
  edit.start_point = tree_point(point_at_offset(lines, text.size(), edit_start));
  edit.old_end_point = tree_point(point_at_offset(lines, text.size(), end));

  text.replace(start, end - start, new_text);
  update_line_starts(lines, text, edit_start, end, edit.new_end_byte);
  edit.new_end_point = tree_point(point_at_offset(lines, text.size(), edit.new_end_byte));
  return edit;
}

TextDifference text_difference(std::string_view before, std::string_view after) {
  // Whole blocks first: the texts are mostly equal.
  constexpr std::size_t BLOCK = 4096;
  const std::size_t shorter = std::min(before.size(), after.size());
  std::size_t start = 0;
  while (start + BLOCK <= shorter && std::memcmp(before.data() + start, after.data() + start, BLOCK) == 0)
    start += BLOCK;
  while (start < shorter && before[start] == after[start]) ++start;
  // The common suffix may use only the bytes after the prefix. For "aa" and "aaa", start is 2 and
  // room is 0, which gives {2, 2, 3} instead of counting the same bytes twice.
  const std::size_t room = shorter - start;  // the suffix may not overlap the prefix
  std::size_t common_end = 0;
  while (common_end + BLOCK <= room && std::memcmp(before.data() + before.size() - common_end - BLOCK,
                                                   after.data() + after.size() - common_end - BLOCK, BLOCK) == 0)
    common_end += BLOCK;
  while (common_end < room && before[before.size() - 1 - common_end] == after[after.size() - 1 - common_end])
    ++common_end;
  // A "\r" just before the difference belongs to it: what follows it
  // decides whether it ends its line.
  if (start > 0 && before[start - 1] == '\r') --start;
  return TextDifference{start, before.size() - common_end, after.size() - common_end};
}

TSPoint shift_point(TSPoint point, const TSInputEdit& edit) {
  const TSPoint old_end = edit.old_end_point;
  // Points that point_before puts ahead of the old end stay put. Later points move by the row
  // change, and a point on the old end's row also moves in column. With old end (2,5) and new end
  // (3,1), the point (2,9) becomes (3,5) and the point (4,2) becomes (5,2).
  if (point_before(point, old_end)) return point;
  TSPoint moved{point.row - old_end.row + edit.new_end_point.row, point.column};
  if (point.row == old_end.row) moved.column = point.column - old_end.column + edit.new_end_point.column;
  return moved;
}

void shift_range(Range& range, const TSInputEdit& edit) {
  const TSPoint start = shift_point(TSPoint{range.start_line, range.start_character}, edit);
  const TSPoint end = shift_point(TSPoint{range.end_line, range.end_character}, edit);
  range = Range{start.row, start.column, end.row, end.column};
}

TextDifference follow_difference(const TextDifference& first, const TextDifference& then) {
  TextDifference both;
  both.start = std::min(first.start, then.start);
  // Example: first {10,12,15}, then {20,22,22}. Byte 22 of the middle text is byte 19 of the
  // original, so the result is {10,19,22}.
  if (then.old_end >= first.new_end) {
    // The second change ends in the text the first left as it was.
    both.old_end = first.old_end + (then.old_end - first.new_end);
    both.new_end = then.new_end;
  } else {
    both.old_end = first.old_end;
    both.new_end = then.new_end + (first.new_end - then.old_end);
  }
  return both;
}

}  // namespace quarnel
