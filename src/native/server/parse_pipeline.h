#pragma once

// Analysis of a document after a change.

#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "native/server/backend.h"
#include "native/server/syntax_tree.h"

namespace quarnel {

// Parses `text` (reusing `old_tree`, a private copy of the previous tree with
// every edit since recorded, when given; only read here), replaces the
// document's symbol tables and publishes its diagnostics. Returns the new
// tree, owned by the caller, or none when parsing yields no tree; then
// nothing is stored or published.
boost::asio::awaitable<std::optional<TreeHandle>> parse_document(Backend& backend, std::string key, Text text,
                                                                 const TreeHandle* old_tree);

}  // namespace quarnel
