// Helpers of the reference-parser tests.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "wast/parser.h"
#include "wast/script.h"

namespace quarnel::wast::testing {

// The error of make_parse_buffer or of the module (or script) parse.
inline std::optional<WastError> module_error(std::string_view text) {
  auto buffer = make_parse_buffer(text);
  if (auto* error = std::get_if<WastError>(&buffer)) return *error;
  return parse_module(std::get<ParseBuffer>(buffer));
}

inline std::optional<WastError> script_error(std::string_view text) {
  auto buffer = make_parse_buffer(text);
  if (auto* error = std::get_if<WastError>(&buffer)) return *error;
  return parse_script(std::get<ParseBuffer>(buffer));
}

// "ok", or the error's message.
inline std::string outcome(const std::optional<WastError>& error) { return error ? error->message : "ok"; }

}  // namespace quarnel::wast::testing
