#pragma once

// The analysis of a change inside a comment that stands between two module
// fields, from the previous state's: when the comment stays one comment of
// its kind, every finding and symbol-table entry is carried over and moved
// with the text, and the doc comment of the function below it is read
// again. The result is what a full analysis of the new text and tree gives.

#include <string_view>
#include <vector>

#include "diagnostics_core/diagnostic.h"
#include "native/server/carried_units.h"
#include "native/server/document_state.h"

namespace quarnel {

// When `change` (found by unit_change from `previous` to `state`, whose text
// `text` is parsed into `state.tree`) lies within a unit that is a line or
// block comment and still is one, fills in the state's symbol tables and
// per-unit findings and puts its semantic findings into `semantic`;
// otherwise changes nothing and returns false.
bool follow_comment_edit(const DocumentState& previous, const UnitChange& change, DocumentState& state,
                         std::string_view text, std::vector<DiagnosticRecord>& semantic);

}  // namespace quarnel
