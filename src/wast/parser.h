// Reference parser for the WebAssembly text format (Wasm 3.0 with threads,
// relaxed SIMD, legacy exceptions and the standard annotations): a strict
// parser that decides whether a text is a well-formed module. It parses and
// resolves names; it does not validate types.
//
// Parses are independent: nothing is shared between them but constant
// tables, so different texts may be parsed on different threads at once.
// Nothing depends on the process locale. Nesting of instructions is tracked
// on the heap; a text never makes the parser recurse deeply.
#pragma once

#include <optional>
#include <string_view>
#include <variant>

#include "wast/error.h"

namespace quarnel::wast {

// A text checked to be lexically well formed. It refers to the text, which
// must outlive it.
struct ParseBuffer {
  std::string_view text;
};

// Lexes the whole text; the first lexical error (malformed UTF-8, an
// unclosed string, comment or annotation, an illegal character, ...) is
// the failure.
std::variant<ParseBuffer, WastError> make_parse_buffer(std::string_view text);

// Parses the buffer as one module, "(module ...)" or a sequence of module
// fields, and requires that no token remains after it. None on success.
std::optional<WastError> parse_module(const ParseBuffer& buffer);

}  // namespace quarnel::wast
