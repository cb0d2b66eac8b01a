#include "native/server/request_handlers.h"

#include <boost/json/object.hpp>

#include "features/hover.h"
#include "native/server/completion_answers.h"
#include "native/server/request_frame.h"

// Each request computes its answer inside the request frame, synchronously,
// and only then suspends (to log or to answer): the document's snapshot is
// never held across a suspension. Every failure to find something answers
// null.

namespace quarnel {
namespace json = boost::json;
namespace asio = boost::asio;

namespace {

// The answer of a request whose feature finds nothing in an open document.
json::value nothing_at(const PositionView&) { return nullptr; }
json::value nothing_in(const DocumentView&) { return nullptr; }

json::value completion_at(const PositionView& at) {
  return completion_items_to_json(
      provide_completions(at.document.text, at.module->table, at.line, at.character));
}

json::value signature_help_at(const PositionView& at) {
  std::optional<SignatureHelp> help =
      provide_signature_help(at.document.tree, at.document.text, at.module->table, at.line, at.character);
  return help ? signature_help_to_json(*help) : json::value(nullptr);
}

json::value answer_at(const Backend& backend, const std::string& uri, lsp::Position position,
                      json::value (*compute)(const PositionView&)) {
  return with_module_at(backend, uri, position, compute).value_or(nullptr);
}

json::value answer_in(const Backend& backend, const std::string& uri, json::value (*compute)(const DocumentView&)) {
  return with_document(backend, uri, compute).value_or(nullptr);
}

// A Hover of one markdown text, without a range.
json::value hover_at(const PositionView& view) {
  std::optional<std::string> text =
      compute_hover(view.document.tree, view.document.text, view.module->table, view.line, view.character);
  if (!text) return nullptr;
  return json::object{{"contents", json::object{{"kind", "markdown"}, {"value", std::move(*text)}}}};
}

}  // namespace

asio::awaitable<json::value> on_hover(Backend& backend, lsp::TextDocumentPositionParams params) {
  co_return answer_at(backend, params.uri, params.position, hover_at);
}

asio::awaitable<json::value> on_completion(Backend& backend, lsp::TextDocumentPositionParams params) {
  co_return answer_at(backend, params.uri, params.position, completion_at);
}

asio::awaitable<json::value> on_signature_help(Backend& backend, lsp::TextDocumentPositionParams params) {
  co_return answer_at(backend, params.uri, params.position, signature_help_at);
}

asio::awaitable<json::value> on_definition(Backend& backend, lsp::TextDocumentPositionParams params) {
  co_return answer_at(backend, params.uri, params.position, nothing_at);
}

asio::awaitable<json::value> on_references(Backend& backend, lsp::ReferenceParams params) {
  std::optional<json::value> answer = with_module_at(backend, params.uri, params.position, nothing_at);
  if (!answer) {
    // The snapshot is released: the frame has returned.
    co_await backend.client.log_message(lsp::MessageType::Warning, std::string(NO_DOCUMENT_WARNING));
    co_return nullptr;
  }
  co_return std::move(*answer);
}

asio::awaitable<json::value> on_document_symbol(Backend& backend, lsp::TextDocumentParams params) {
  co_return answer_in(backend, params.uri, nothing_in);
}

asio::awaitable<json::value> on_prepare_rename(Backend& backend, lsp::TextDocumentPositionParams params) {
  co_return answer_at(backend, params.uri, params.position, nothing_at);
}

asio::awaitable<json::value> on_rename(Backend& backend, lsp::RenameParams params) {
  co_return answer_at(backend, params.uri, params.position, nothing_at);
}

asio::awaitable<json::value> on_folding_range(Backend& backend, lsp::TextDocumentParams params) {
  co_return answer_in(backend, params.uri, nothing_in);
}

}  // namespace quarnel
