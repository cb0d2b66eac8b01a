#pragma once

// The protocol forms of the completion and signature-help answers.

#include <vector>

#include <boost/json/value.hpp>

#include "features/completion.h"
#include "features/signature.h"
#include "native/server/positions.h"

namespace quarnel {

// A plain array of CompletionItems in list order (not a CompletionList);
// the ranges of their edits are turned into the editor's UTF-16 ranges.
boost::json::value completion_items_to_json(const std::vector<CompletionEntry>& items, RangeConverter& convert);

boost::json::value completion_item_to_json(const CompletionEntry& item, RangeConverter& convert);

// The parameters' label offsets turned into UTF-16 code units of the label.
boost::json::value signature_help_to_json(const SignatureHelp& help);

}  // namespace quarnel
