// Fuzz target: the reference parser. The input is lexed, then parsed as a
// module and as a script. Every failure must name a place inside the text.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "fuzz/fuzz_server.h"
#include "wast/parser.h"
#include "wast/script.h"

namespace {

using quarnel::wast::WastError;

void check_error(const WastError& error, std::string_view text) {
  if (error.message.empty()) quarnel::fuzz::fail("an error without a message");
  if (error.offset > text.size()) quarnel::fuzz::fail("an error past the end of the text", error.message);
  auto line = static_cast<std::uint32_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(error.offset), '\n'));
  if (error.line != line) quarnel::fuzz::fail("an error on the wrong line", error.message);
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
