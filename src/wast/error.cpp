#include "wast/error.h"

#include <algorithm>

#include "wast/utf8.h"

namespace quarnel::wast {

WastError make_wast_error(std::string_view text, std::size_t offset, std::string message) {
  offset = std::min(offset, text.size());
  std::size_t line_start = 0;
  std::uint32_t line = 0;
  for (std::size_t i = text.find('\n'); i != std::string_view::npos && i < offset;
       i = text.find('\n', i + 1)) {
    ++line;
    line_start = i + 1;
  }
  std::size_t line_end = text.find('\n', line_start);
  if (line_end == std::string_view::npos) line_end = text.size();
  if (line_end > line_start && text[line_end - 1] == '\r') --line_end;
  std::string_view source = text.substr(line_start, line_end - line_start);
  if (source.size() > MAX_SOURCE_LINE) {
    std::size_t cut = MAX_SOURCE_LINE;
    // Do not split a UTF-8 sequence: back up over continuation bytes.
    while (cut > 0 && (static_cast<unsigned char>(source[cut]) & 0xC0) == 0x80) --cut;
    source = source.substr(0, cut);
  }

  WastError error;
  error.message = printable_utf8(message);
  error.offset = offset;
  error.line = line;
  error.column = static_cast<std::uint32_t>(offset - line_start);
  error.source_line = printable_utf8(source);
  return error;
}

}  // namespace quarnel::wast
