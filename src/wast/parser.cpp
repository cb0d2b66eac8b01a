/*
 * Exposes the reference parser: lexing checks the whole text first, and parse_module then runs one
 * ModuleParser over the checked buffer.
 */
#include "wast/parser.h"

#include <exception>
#include <new>

#include "wast/entry.h"
#include "wast/lexer.h"
#include "wast/module_parser.h"

namespace quarnel::wast {

std::variant<ParseBuffer, WastError> make_parse_buffer(std::string_view text) {
  try {
    LexError error;
    if (!check_lexical(text, error)) return make_wast_error(text, error.offset, std::move(error.message));
    return ParseBuffer{text};
  } catch (const std::bad_alloc&) {
    return make_wast_error(text, 0, "out of memory");
  }
}

std::optional<WastError> parse_module(const ParseBuffer& buffer) {
  return run_parse(buffer.text, [](Cursor& cursor) {
    ModuleParser parser(cursor);
    parser.parse_module_text();
    // Trailing tokens after the module are an error.
    cursor.expect(TokenKind::Eof);
  });
}

}  // namespace quarnel::wast
