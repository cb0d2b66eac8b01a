#pragma once

// Analysis of a document's text: the parse, the symbol tables and the
// immediate diagnostics, all of one text.

#include "analysis/analysis_stop.h"
#include "native/server/document_state.h"
#include "native/server/syntax_tree.h"
#include <optional>

#include "utils/text_edit.h"

namespace quarnel {

// Parses `state.text` (reusing `old_tree`, a private copy of the previous
// tree with every edit since recorded, when given; only read here) and fills
// in what follows from it: the tree, the symbol tables and the syntax and
// semantic diagnostics; the state is then analysed. When the parse yields
// no tree, the state keeps no tree, no symbol tables and no diagnostics.
// `previous`, when given, is the state whose tree `old_tree` copies, and
// `change` how its text differs from `state.text` (the edits of the change,
// put together; found by comparing the two texts when not given): the
// analysis takes from the previous one what the change left alone
// (analysis/document_analysis.h). Synchronous and self-contained: it runs on
// any thread. Once `stop` is raised it throws AnalysisAbandoned at its next
// stop point (the parse, too, stops); `state` is then left part done and is
// to be dropped, `old_tree` and `previous` are as they were.
void parse_document(DocumentState& state, const TreeHandle* old_tree, const DocumentState* previous = nullptr,
                    std::optional<TextDifference> change = std::nullopt, const StopFlag* stop = nullptr);

// A state whose analysis is skipped for a later change: it carries what
// `previous` kept of the last analysis, and how its text differs from that
// analysis's (`change` from `previous`'s text, none when not known).
void carry_analysis(DocumentState& state, const DocumentState& previous, std::optional<TextDifference> change);

}  // namespace quarnel
