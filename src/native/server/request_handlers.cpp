#include "native/server/request_handlers.h"

// None of the features is available yet: every request answers null.

namespace quarnel {
namespace json = boost::json;

boost::asio::awaitable<json::value> on_hover(Backend&, lsp::TextDocumentPositionParams) { co_return nullptr; }

boost::asio::awaitable<json::value> on_completion(Backend&, lsp::TextDocumentPositionParams) { co_return nullptr; }

boost::asio::awaitable<json::value> on_signature_help(Backend&, lsp::TextDocumentPositionParams) {
  co_return nullptr;
}

boost::asio::awaitable<json::value> on_definition(Backend&, lsp::TextDocumentPositionParams) { co_return nullptr; }

boost::asio::awaitable<json::value> on_references(Backend&, lsp::ReferenceParams) { co_return nullptr; }

boost::asio::awaitable<json::value> on_document_symbol(Backend&, lsp::TextDocumentParams) { co_return nullptr; }

boost::asio::awaitable<json::value> on_prepare_rename(Backend&, lsp::TextDocumentPositionParams) {
  co_return nullptr;
}

boost::asio::awaitable<json::value> on_rename(Backend&, lsp::RenameParams) { co_return nullptr; }

boost::asio::awaitable<json::value> on_folding_range(Backend&, lsp::TextDocumentParams) { co_return nullptr; }

}  // namespace quarnel
