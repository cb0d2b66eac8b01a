#pragma once

// The syntax errors of a document analysed through a recovery (see
// parser/field_recovery.h): reported where the text is broken, in words the
// author wrote, never on the intact fields around it.

#include <tree_sitter/api.h>

#include <string_view>
#include <vector>

#include "diagnostics_core/diagnostic.h"
#include "parser/field_recovery.h"

namespace quarnel {

// The syntax errors of `document`, whose tree was parsed from
// `analysis_text` (the document with the recovery's patches): for each
// repaired field, "Missing )" at the innermost form still open where each
// run of its forms ends, and what is wrong (or "Syntax error near: ...",
// syntax_messages.h) at what it holds that cannot be read; "Syntax error
// near: ..." at each run of stray ")" or word outside every field; "Missing )" after the last token of a module still
// open at the text's end; and the errors of the tree outside all of these.
// In document order.
// Without a recovery, the errors of the tree as compute_syntax_diagnostics
// gives them.
std::vector<DiagnosticRecord> document_syntax_diagnostics(const TSTree* tree, std::string_view document,
                                                          std::string_view analysis_text,
                                                          const FieldRecovery* recovery);

// Drops the semantic findings (`records`, of `analysis_text`) that a
// repaired field may owe to its repair rather than to its author: those
// inside it that reach past its first repaired byte, and the unused
// parameters and locals of a function whose body is not read whole.
void drop_repair_findings(std::vector<DiagnosticRecord>& records, std::string_view analysis_text,
                          const FieldRecovery* recovery);

}  // namespace quarnel
