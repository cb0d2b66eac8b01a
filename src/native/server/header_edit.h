#pragma once

// The analysis of a change of one defined function's header that no other
// field can see, from the previous state's: its local declarations, the
// names of its parameters. The function's entry is read again and the
// function checked again; every other finding and entry is carried over and
// moved with the text. The result is what a full analysis of the new text
// and tree gives.

#include <string_view>
#include <vector>

#include "diagnostics_core/diagnostic.h"
#include "native/server/carried_units.h"
#include "native/server/document_state.h"

namespace quarnel {

// When the change from `previous` (an analysed state whose findings are kept
// per unit) to `state` (its text `text` parsed into `state.tree`, its syntax
// diagnostics made), `change` (found by unit_change), lies within the header of one defined function (from
// after its "(func" to the end of its last local declaration) and leaves
// what other fields read of it as it was (its name, type use, inline exports,
// parameter and result types), fills in the state's symbol tables and
// per-unit findings and puts its semantic findings into `semantic`;
// otherwise changes nothing and returns false.
bool follow_header_edit(const DocumentState& previous, const UnitChange& change, DocumentState& state,
                        std::string_view text, std::vector<DiagnosticRecord>& semantic);

}  // namespace quarnel
