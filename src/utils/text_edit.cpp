#include "utils/text_edit.h"

#include <algorithm>
#include <utility>

namespace quarnel {

TSPoint point_at_offset(std::string_view text, std::size_t offset) {
  std::string_view before = text.substr(0, std::min(offset, text.size()));
  auto row = static_cast<std::uint32_t>(std::count(before.begin(), before.end(), '\n'));
  std::size_t last_feed = before.rfind('\n');
  std::size_t row_start = last_feed == std::string_view::npos ? 0 : last_feed + 1;
  return TSPoint{row, static_cast<std::uint32_t>(before.size() - row_start)};
}

namespace {

// Where the inserted text ends, counted from the point where it starts.
TSPoint end_point_after(TSPoint start, std::string_view inserted) {
  std::size_t last_feed = inserted.rfind('\n');
  if (last_feed == std::string_view::npos) {
    return TSPoint{start.row, start.column + static_cast<std::uint32_t>(inserted.size())};
  }
  auto feeds = static_cast<std::uint32_t>(std::count(inserted.begin(), inserted.end(), '\n'));
  return TSPoint{start.row + feeds, static_cast<std::uint32_t>(inserted.size() - last_feed - 1)};
}

}  // namespace

TSInputEdit apply_range_change(std::string& text, const Range& range, std::string_view new_text) {
  std::uint64_t start = position_to_offset(text, range.start_line, range.start_character);
  std::uint64_t end = position_to_offset(text, range.end_line, range.end_character);
  if (end < start) std::swap(start, end);

  TSInputEdit edit{};
  edit.start_byte = static_cast<std::uint32_t>(start);
  edit.old_end_byte = static_cast<std::uint32_t>(end);
  edit.new_end_byte = static_cast<std::uint32_t>(start + new_text.size());
  edit.start_point = point_at_offset(text, start);
  edit.old_end_point = point_at_offset(text, end);
  edit.new_end_point = end_point_after(edit.start_point, new_text);

  text.replace(start, end - start, new_text);
  return edit;
}

}  // namespace quarnel
