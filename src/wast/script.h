// Reference parser for the WebAssembly script format of the official test
// suite: a sequence of commands (modules, "register", actions, assertions,
// "script", "input", "output", "thread", "wait"), or a single module when the
// text does not begin with a command. Quoted modules are parsed as text; the
// failures that "assert_malformed" expects of its module are not errors.
#pragma once

#include <optional>

#include "wast/error.h"
#include "wast/parser.h"

namespace quarnel::wast {

// Parses the buffer as a script and requires that no token remains after
// it. None on success.
std::optional<WastError> parse_script(const ParseBuffer& buffer);

}  // namespace quarnel::wast
