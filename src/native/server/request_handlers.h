#pragma once

// The editor requests about one document. Each answers null when it finds
// nothing, but rename.

#include <boost/asio/awaitable.hpp>
#include <boost/json/value.hpp>

#include "native/lsp/json_rpc.h"
#include "native/lsp/types.h"
#include "native/server/backend.h"

namespace quarnel {

boost::asio::awaitable<boost::json::value> on_hover(Backend& backend, lsp::TextDocumentPositionParams params);
boost::asio::awaitable<boost::json::value> on_completion(Backend& backend, lsp::TextDocumentPositionParams params);
boost::asio::awaitable<boost::json::value> on_signature_help(Backend& backend,
                                                             lsp::TextDocumentPositionParams params);
boost::asio::awaitable<boost::json::value> on_definition(Backend& backend, lsp::TextDocumentPositionParams params);
boost::asio::awaitable<boost::json::value> on_references(Backend& backend, lsp::ReferenceParams params);
// Answers with JSON text (the outline of a large document is large).
boost::asio::awaitable<lsp::Answer> on_document_symbol(Backend& backend, lsp::TextDocumentParams params);
boost::asio::awaitable<boost::json::value> on_prepare_rename(Backend& backend,
                                                             lsp::TextDocumentPositionParams params);
// A rename that renames nothing answers an error that says why.
boost::asio::awaitable<lsp::Answer> on_rename(Backend& backend, lsp::RenameParams params);
boost::asio::awaitable<boost::json::value> on_folding_range(Backend& backend, lsp::TextDocumentParams params);

}  // namespace quarnel
