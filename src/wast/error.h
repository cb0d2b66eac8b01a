// The first error of a failed lex or parse of the WebAssembly text or script
// format, with its position in the text it was found in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quarnel::wast {

struct WastError {
  std::string message;
  // Byte offset of the error in the text.
  std::size_t offset = 0;
  // 0-based line (lines end at "\n", "\r\n" or a lone "\r") and 0-based
  // byte column.
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  // The text of that line without its line end. Lines longer than
  // MAX_SOURCE_LINE bytes are cut there; bytes that are not UTF-8 become "?"
  // so that the text can be shown as it is.
  std::string source_line;
};

inline constexpr std::size_t MAX_SOURCE_LINE = 1024;

// The error `message` at byte `offset` of `text`, with line, column and
// source line filled in. An offset past the end is taken as the end.
WastError make_wast_error(std::string_view text, std::size_t offset, std::string message);

}  // namespace quarnel::wast
