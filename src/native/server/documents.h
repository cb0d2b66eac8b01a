#pragma once

// The document notifications: open, change, close.

#include <string>

#include <boost/asio/awaitable.hpp>

#include "native/lsp/types.h"
#include "native/server/backend.h"

namespace quarnel {

boost::asio::awaitable<void> on_did_open(Backend& backend, lsp::DidOpenParams params);
boost::asio::awaitable<void> on_did_change(Backend& backend, lsp::DidChangeParams params);
boost::asio::awaitable<void> on_did_close(Backend& backend, lsp::DidCloseParams params);

// Parses `text` from scratch, stores it and its tree, and schedules the
// delayed diagnostics.
boost::asio::awaitable<void> update_document(Backend& backend, std::string key, Text text);

}  // namespace quarnel
