#pragma once

// Analysis of a document's text: the parse, the symbol tables and the
// immediate diagnostics, all of one text.

#include "native/server/document_state.h"
#include "native/server/syntax_tree.h"

namespace quarnel {

// Parses `state.text` (reusing `old_tree`, a private copy of the previous
// tree with every edit since recorded, when given; only read here) and fills
// in what follows from it: the tree, the symbol tables and the syntax and
// semantic diagnostics; the state is then analysed. When the parse yields
// no tree, the state keeps no tree, no symbol tables and no diagnostics.
// `previous`, when given, is the state whose tree `old_tree` copies: what
// the change leaves alone is carried over from its analysis when that gives
// exactly what a full analysis gives. Synchronous and self-contained: it
// runs on any thread.
void parse_document(DocumentState& state, const TreeHandle* old_tree, const DocumentState* previous = nullptr);

}  // namespace quarnel
