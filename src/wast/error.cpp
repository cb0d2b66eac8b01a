/*
 * Builds the reported error from a byte offset. The offset is clamped to the text and turned into
 * a line and column by point_at_offset. The line's text is then fetched and cut on a character
 * boundary, and both it and the message are passed through printable_utf8.
 */
#include "wast/error.h"

#include <algorithm>

#include "utils/position.h"
#include "utils/word.h"
#include "wast/utf8.h"

namespace quarnel::wast {

WastError make_wast_error(std::string_view text, std::size_t offset, std::string message) {
  offset = std::min(offset, text.size());
  const TextPoint point = point_at_offset(text, offset);
  // A text that ends in a line end has no line at its end, so the source line is then empty.
  std::string_view source = text_line(text, point.line).value_or(std::string_view{});
  if (source.size() > MAX_SOURCE_LINE) {
    std::size_t cut = MAX_SOURCE_LINE;
    // Do not split a UTF-8 sequence: back up over continuation bytes.
    while (cut > 0 && (static_cast<unsigned char>(source[cut]) & 0xC0) == 0x80) --cut;
    source = source.substr(0, cut);
  }

  WastError error;
  error.message = printable_utf8(message);
  error.offset = offset;
  error.line = point.line;
  error.column = point.column;
  error.source_line = printable_utf8(source);
  return error;
}

}  // namespace quarnel::wast
