#pragma once

#include <tree_sitter/api.h>

#include <functional>
#include <string_view>
#include <vector>

#include "diagnostics_core/diagnostic.h"

namespace quarnel {

// Appends a finding for every "ERROR" node and every missing node at or
// below `node`, in document pre-order: what is wrong with an error node's
// text, or "Syntax error near: " and its first line (syntax_messages.h),
// "Missing )" for a missing ")", and for another missing node the same of
// the smallest parenthesised expression around it (the parser's name for
// what it missed means nothing to the author). Nodes for which `skip` holds (given
// the node and its parent, null for `node` itself) are left out.
void collect_syntax_errors(TSNode node, std::string_view text, std::vector<DiagnosticRecord>& out,
                           const std::function<bool(TSNode, const TSNode*)>& skip = {});

// The syntax errors of a tree, in document pre-order; none without a tree.
std::vector<DiagnosticRecord> compute_syntax_diagnostics(const TSTree* tree, std::string_view text);

}  // namespace quarnel
