#pragma once

// Positions counted from a place in the text, so that what was found in one
// part of a document (a module field) holds wherever that part moves: rows
// from the origin's row, columns on that row from its column, bytes from its
// byte. The arithmetic wraps, so a position converted to relative and back
// is the position it was, also when it lies before the origin.

#include <tree_sitter/api.h>

#include <cstdint>
#include <optional>

#include "utils/position.h"

namespace quarnel {

struct Origin {
  std::uint32_t byte = 0;
  TSPoint point{};
  friend bool operator==(const Origin& a, const Origin& b) {
    return a.byte == b.byte && a.point.row == b.point.row && a.point.column == b.point.column;
  }
};

inline Origin origin_of(TSNode node) { return Origin{ts_node_start_byte(node), ts_node_start_point(node)}; }

inline void point_to_relative(std::uint32_t& row, std::uint32_t& column, const Origin& origin) {
  if (row == origin.point.row) column -= origin.point.column;
  row -= origin.point.row;
}
inline void point_to_absolute(std::uint32_t& row, std::uint32_t& column, const Origin& origin) {
  if (row == 0) column += origin.point.column;
  row += origin.point.row;
}

inline void to_relative(Range& range, const Origin& origin) {
  point_to_relative(range.start_line, range.start_character, origin);
  point_to_relative(range.end_line, range.end_character, origin);
}
inline void to_absolute(Range& range, const Origin& origin) {
  point_to_absolute(range.start_line, range.start_character, origin);
  point_to_absolute(range.end_line, range.end_character, origin);
}
inline void to_relative(std::optional<Range>& range, const Origin& origin) {
  if (range) to_relative(*range, origin);
}
inline void to_absolute(std::optional<Range>& range, const Origin& origin) {
  if (range) to_absolute(*range, origin);
}

}  // namespace quarnel
