#pragma once

// The reference parser's first error as one diagnostic.

#include <string_view>

#include "native/lsp/types.h"
#include "wast/error.h"

namespace quarnel {

// The diagnostic of a failed reference parse of `text`: an Error from the
// source "wast-validator", one byte wide at the error's offset. Its range
// counts byte columns, like every range inside the server; turn it into
// UTF-16 code units before sending it. The message shows the error's line
// under a caret when the column is at most 500, and only the position beyond.
lsp::Diagnostic validator_error_to_diagnostic(const wast::WastError& error, std::string_view text);

}  // namespace quarnel
