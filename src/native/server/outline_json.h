#pragma once

// The documentSymbol answer written as JSON text, without building it as a
// Boost.JSON value first: the outline of a large document runs to twice the
// document's size. The text is the one boost::json::serialize gives for the
// array of DocumentSymbol objects (members in the order name, detail, kind,
// range, selectionRange, children).

#include <string>
#include <vector>

#include "features/document_symbols.h"
#include "native/server/request_frame.h"

namespace quarnel {

std::string document_symbols_json(const std::vector<SymbolNode>& nodes, RangeConverter& convert);

}  // namespace quarnel
