#pragma once

// The reference parser's first error as one finding.

#include <string_view>

#include "diagnostics_core/diagnostic.h"

namespace quarnel {

namespace wast {
struct WastError;
}

// The finding of a failed reference parse of `text`: an Error from the
// source "wast-validator", one byte wide at the error's offset. The message
// shows the error's line under a caret when the column is at most 500, and
// only the position beyond.
DiagnosticRecord validator_error_to_diagnostic(const wast::WastError& error, std::string_view text);

}  // namespace quarnel
