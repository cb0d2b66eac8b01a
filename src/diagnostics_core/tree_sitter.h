#pragma once

#include <tree_sitter/api.h>

#include <string_view>
#include <vector>

#include "diagnostics_core/diagnostic.h"

namespace quarnel {

// Appends a finding for every "ERROR" node and every missing node at or
// below `node`, in document pre-order.
void collect_syntax_errors(TSNode node, std::string_view text, std::vector<DiagnosticRecord>& out);

// The syntax errors of a tree, in document pre-order; none without a tree.
std::vector<DiagnosticRecord> compute_syntax_diagnostics(const TSTree* tree, std::string_view text);

}  // namespace quarnel
