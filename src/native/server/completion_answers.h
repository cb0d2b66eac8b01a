#pragma once

// The protocol forms of the completion and signature-help answers.

#include <vector>

#include <boost/json/value.hpp>

#include "features/completion.h"
#include "features/signature.h"

namespace quarnel {

// A plain array of CompletionItems in list order (not a CompletionList).
boost::json::value completion_items_to_json(const std::vector<CompletionEntry>& items);

boost::json::value completion_item_to_json(const CompletionEntry& item);

boost::json::value signature_help_to_json(const SignatureHelp& help);

}  // namespace quarnel
