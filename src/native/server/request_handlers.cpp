#include "native/server/request_handlers.h"

#include <boost/json/object.hpp>

#include "features/hover.h"
#include "native/server/background.h"
#include "native/server/completion_answers.h"
#include "native/server/request_frame.h"

// Each request computes its answer inside the request frame, on the pool for
// requests, from the document's one current state. Every failure to find
// something answers null.

namespace quarnel {
namespace json = boost::json;
namespace asio = boost::asio;

namespace {

json::value completion_at(const RequestView& at) {
  RangeConverter convert = at.converter();
  return completion_items_to_json(completions(at.context), convert);
}

json::value signature_help_at(const RequestView& at) {
  std::optional<SignatureHelp> help = signature_help(at.context);
  return help ? signature_help_to_json(*help) : json::value(nullptr);
}

asio::awaitable<json::value> answer_at(Backend& backend, const std::string& uri, lsp::Position position,
                                       json::value (*compute)(const RequestView&)) {
  co_return co_await in_request_pool(
      backend, [&] { return with_module_at(backend, uri, position, compute).value_or(nullptr); });
}

// A Hover of one markdown text, without a range.
json::value hover_at(const RequestView& at) {
  std::optional<std::string> text = hover(at.context);
  if (!text) return nullptr;
  return json::object{{"contents", json::object{{"kind", "markdown"}, {"value", std::move(*text)}}}};
}

}  // namespace

asio::awaitable<json::value> on_hover(Backend& backend, lsp::TextDocumentPositionParams params) {
  co_return co_await answer_at(backend, params.uri, params.position, hover_at);
}

asio::awaitable<json::value> on_completion(Backend& backend, lsp::TextDocumentPositionParams params) {
  co_return co_await answer_at(backend, params.uri, params.position, completion_at);
}

asio::awaitable<json::value> on_signature_help(Backend& backend, lsp::TextDocumentPositionParams params) {
  co_return co_await answer_at(backend, params.uri, params.position, signature_help_at);
}

}  // namespace quarnel
