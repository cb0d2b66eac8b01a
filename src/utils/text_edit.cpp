#include "utils/text_edit.h"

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
  const std::uint64_t edit_start = start > 0 && text[start - 1] == '\r' ? start - 1 : start;

  TSInputEdit edit{};
  edit.start_byte = static_cast<std::uint32_t>(edit_start);
  edit.old_end_byte = static_cast<std::uint32_t>(end);
  edit.new_end_byte = static_cast<std::uint32_t>(start + new_text.size());
  edit.start_point = tree_point(point_at_offset(lines, text.size(), edit_start));
  edit.old_end_point = tree_point(point_at_offset(lines, text.size(), end));

  text.replace(start, end - start, new_text);
  update_line_starts(lines, text, edit_start, end, edit.new_end_byte);
  edit.new_end_point = tree_point(point_at_offset(lines, text.size(), edit.new_end_byte));
  return edit;
}

}  // namespace quarnel
