#pragma once

// The analysis of a change that stays inside one function's body, from the
// previous state's: the function is checked again, every other finding and
// symbol-table entry is carried over and moved with the text. A change of
// the white space between two fields that keeps its rows is carried over
// whole. The function may hold a syntax error, and an unclosed expression
// in it may have been closed for the analysis (the edit then often lands in
// the blanks after the cut function). The result is what a full analysis of
// the new text and tree gives.

#include <tree_sitter/api.h>

#include <string_view>
#include <vector>

#include "diagnostics_core/diagnostic.h"
#include "native/server/document_state.h"

namespace quarnel {

// When the change from `previous` (an analysed state whose findings are kept
// per unit) to `state` (its text `text` parsed into `state.tree`, its syntax
// diagnostics made) lies inside one function's body and leaves its header
// as it was (or in the white space between two fields), fills in the state's symbol tables and per-unit findings and
// puts its semantic findings into `semantic` (its reference index shares the
// previous state's pieces of the units left alone); otherwise changes nothing and
// returns false, and the caller analyses the state whole.
// Both texts are those analysed: `old_text` the previous state's, `text` the
// new one's (each the document with its unclosed fields closed, if any).
bool follow_body_edit(const DocumentState& previous, std::string_view old_text, DocumentState& state,
                      std::string_view text, std::vector<DiagnosticRecord>& semantic);

}  // namespace quarnel
