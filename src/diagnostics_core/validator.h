#pragma once

// The reference parser's first error as one finding.

#include <cstddef>
#include <span>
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

// Whether the reference parser's error at byte `offset` of `text` tells of a
// fault that the syntax errors (`syntax_starts`: where they start, in bytes)
// do not. It does when none of them starts at or before it; otherwise only
// when it lies before the end of the last token and outside the place of
// each of those: the module field that holds the syntax error with the
// first token of what follows it (where a missing ")" of the field is
// found; a "(" with its keyword), or, for a syntax error outside every
// field, the text from it up to the next field.
bool reference_error_adds_fault(std::string_view text, std::size_t offset, std::span<const std::size_t> syntax_starts);

}  // namespace quarnel
