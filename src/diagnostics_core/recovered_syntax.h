#pragma once

// Syntax errors of a document whose unclosed fields were closed for analysis
// (see parser/field_recovery.h): reported where the text is broken, never on
// the intact fields after it.

#include <tree_sitter/api.h>

#include <string_view>
#include <vector>

#include "diagnostics_core/diagnostic.h"
#include "parser/field_recovery.h"

namespace quarnel {

// The errors of the tree parsed from the analysis text, "Missing )" at the
// innermost expression still open in each unclosed field (its "(" and
// keyword), and "Syntax error near: )" at each run of stray ")", in
// document order.
// Without a recovery, the errors of the tree as compute_syntax_diagnostics
// gives them.
std::vector<DiagnosticRecord> document_syntax_diagnostics(const TSTree* tree, std::string_view analysis_text,
                                                          const FieldRecovery* recovery);

}  // namespace quarnel
