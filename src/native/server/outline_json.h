#pragma once

// The documentSymbol answer written as JSON text, without building it as a
// Boost.JSON value first: the outline of a large document runs to twice the
// document's size. The text is the one boost::json::serialize gives for the
// array of DocumentSymbol objects (members in the order name, detail, kind,
// range, selectionRange, children).

#include <string>
#include <vector>

#include "features/document_symbols.h"
#include "features/request_context.h"
#include "native/server/request_frame.h"

namespace quarnel {

// The text of a list of entries.
std::string document_symbols_json(const std::vector<SymbolNode>& nodes, RangeConverter& convert);

// The text of a document's outline, written as its entries are produced,
// with no list of entries in between: the same text as document_symbols_json
// of document_symbols(document).
std::string document_outline_json(const RequestContext& document, RangeConverter& convert);

}  // namespace quarnel
