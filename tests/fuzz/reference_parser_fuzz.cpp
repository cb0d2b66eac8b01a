// Fuzz target: the reference parser. The input is lexed, then parsed as a
// module and as a script. Every failure must name a place inside the text.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "fuzz/fuzz_server.h"
#include "wast/parser.h"
#include "wast/script.h"

namespace {

using quarnel::wast::WastError;

// The line of a byte offset, counted here on its own: lines end at "\n",
// "\r\n" and a lone "\r", so a "\r" counts unless a "\n" follows it.
std::uint32_t line_of(std::string_view text, std::size_t offset) {
  std::uint32_t line = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) ++line;
  }
  return line;
}

void check_error(const WastError& error, std::string_view text) {
  if (error.message.empty()) quarnel::fuzz::fail("an error without a message");
  if (error.offset > text.size()) quarnel::fuzz::fail("an error past the end of the text", error.message);
  if (error.line != line_of(text, error.offset)) quarnel::fuzz::fail("an error on the wrong line", error.message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quarnel::wast;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto buffer = make_parse_buffer(text);
  if (const WastError* error = std::get_if<WastError>(&buffer)) {
    check_error(*error, text);
    return 0;
  }
  const ParseBuffer& parsed = std::get<ParseBuffer>(buffer);
  if (auto error = parse_module(parsed)) check_error(*error, text);
  if (auto error = parse_script(parsed)) check_error(*error, text);
  return 0;
}
