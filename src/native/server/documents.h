#pragma once

// The document notifications: open, change, close. Each analyses and
// stores on the worker pool; the loop's task only waits for it.

#include <string>

#include <boost/asio/awaitable.hpp>

#include "native/lsp/service.h"
#include "native/lsp/types.h"
#include "native/server/backend.h"

namespace quarnel {

// `superseded`, set by the message loop once a later change of the same
// document waits right behind this one, lets the handler skip the analysis
// (when set before it starts) or the publication (when set before it
// publishes): the later change analyses and publishes in its place.
boost::asio::awaitable<void> on_did_open(Backend& backend, lsp::DidOpenParams params,
                                         lsp::SupersededFlag superseded = nullptr);
boost::asio::awaitable<void> on_did_change(Backend& backend, lsp::DidChangeParams params,
                                           lsp::SupersededFlag superseded = nullptr);
boost::asio::awaitable<void> on_did_close(Backend& backend, lsp::DidCloseParams params);

// The synchronous work of the three handlers, run on any thread.
//
// Opens (or re-opens) the document of `uri` with `text`, parsed from
// scratch: stores its new state, publishes its diagnostics and schedules the
// delayed run.
void update_document(Backend& backend, const std::string& uri, Text text, std::optional<std::int64_t> version,
                     const lsp::SupersededFlag& superseded = nullptr);
// Applies the changes to the stored text and tree and stores the result as
// update_document does, parsing incrementally. A document that is not open
// is left alone: false.
bool change_document(Backend& backend, lsp::DidChangeParams& params, const lsp::SupersededFlag& superseded = nullptr);
// Removes the document and publishes its empty list.
void close_document(Backend& backend, const std::string& uri);

}  // namespace quarnel
