#pragma once

// A reading of JSON text that keeps its own stack instead of recursing, for
// the messages the value parser does not take whole: those nested deeper than
// the values the server builds (a value is parsed, copied and destroyed
// recursively, one stack frame per level) and those that are not well-formed.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quarnel::lsp {

struct JsonScan {
  // Whether the text is one well-formed JSON value, surrounded by nothing but
  // white space (the bytes inside strings are not checked as UTF-8).
  bool well_formed = false;
  // When well-formed: the text with every array and object nested deeper
  // than the scan's limit replaced with null.
  std::string kept;
  // The text of the "id" member of the top-level object when that member's
  // value, a string, number or literal, was read whole, even when the text
  // goes wrong after it.
  std::optional<std::string_view> id;
};

// Reads `text` once, front to back, with the limit `max_depth` for the
// arrays and objects kept (the top-level one is at depth 1).
JsonScan scan_json(std::string_view text, std::size_t max_depth);

}  // namespace quarnel::lsp
