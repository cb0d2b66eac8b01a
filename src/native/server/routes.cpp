#include "native/server/routes.h"

#include "native/server/documents.h"
#include "native/server/lifecycle.h"
#include "native/server/request_handlers.h"
#include "native/server/uri.h"

namespace quarnel {
namespace json = boost::json;
namespace asio = boost::asio;
using lsp::MethodKind;
using lsp::PreparedCall;
using lsp::Route;

namespace {

// The parameters of a method, decoded, and the handler they go to. The
// coroutines below take everything by value so that nothing they use lives
// outside their frames.
template <typename Params>
using RequestHandler = asio::awaitable<json::value> (*)(Backend&, Params);
template <typename Params>
using NotificationHandler = asio::awaitable<void> (*)(Backend&, Params);

template <typename Params>
asio::awaitable<json::value> call_request(std::shared_ptr<Backend> backend, RequestHandler<Params> handler,
                                          Params params) {
  co_return co_await handler(*backend, std::move(params));
}

template <typename Params>
asio::awaitable<json::value> call_notification(std::shared_ptr<Backend> backend,
                                               NotificationHandler<Params> handler, Params params) {
  co_await handler(*backend, std::move(params));
  co_return nullptr;
}

template <typename Params>
Route request(std::shared_ptr<Backend> backend, Params (*decode)(const json::value&),
              RequestHandler<Params> handler) {
  return Route{MethodKind::Request, [backend, decode, handler](const json::value& raw) {
                 Params params = decode(raw);
                 return PreparedCall{std::nullopt, [backend, handler, params]() {
                                       return call_request<Params>(backend, handler, params);
                                     }};
               }};
}

template <typename Params>
Route document_notification(std::shared_ptr<Backend> backend, Params (*decode)(const json::value&),
                            NotificationHandler<Params> handler) {
  return Route{MethodKind::Notification, [backend, decode, handler](const json::value& raw) {
                 Params params = decode(raw);
                 // Notifications of one document take effect in arrival order.
                 std::string key = uri_to_key(params.uri);
                 return PreparedCall{std::move(key), [backend, handler, params]() {
                                       return call_notification<Params>(backend, handler, params);
                                     }};
               }};
}

// The lifecycle methods take their parameters unread: any object (or none
// for "initialized" and "shutdown") is accepted.
json::value lifecycle_params(const json::value& raw, bool required) {
  if (raw.is_object() || (!required && raw.is_null())) return raw;
  throw lsp::InvalidParams("params must be an object");
}

}  // namespace

lsp::Router make_router(std::shared_ptr<Backend> backend) {
  lsp::Router router;
  router["initialize"] = Route{MethodKind::Request, [backend](const json::value& raw) {
                                 json::value params = lifecycle_params(raw, true);
                                 return PreparedCall{std::nullopt, [backend, params]() {
                                                       return call_request<json::value>(backend, on_initialize,
                                                                                        params);
                                                     }};
                               }};
  router["initialized"] = Route{MethodKind::Notification, [backend](const json::value& raw) {
                                  json::value params = lifecycle_params(raw, false);
                                  return PreparedCall{std::nullopt, [backend, params]() {
                                                        return call_notification<json::value>(
                                                            backend, on_initialized, params);
                                                      }};
                                }};
  router["shutdown"] = Route{MethodKind::Request, [backend](const json::value&) {
                               return PreparedCall{std::nullopt, [backend]() {
                                                     return call_request<json::value>(
                                                         backend, [](Backend& b, json::value) { return on_shutdown(b); },
                                                         nullptr);
                                                   }};
                             }};
  router["textDocument/didOpen"] = document_notification(backend, lsp::decode_did_open, on_did_open);
  router["textDocument/didChange"] = document_notification(backend, lsp::decode_did_change, on_did_change);
  router["textDocument/didClose"] = document_notification(backend, lsp::decode_did_close, on_did_close);
  router["textDocument/hover"] = request(backend, lsp::decode_position_params, on_hover);
  router["textDocument/completion"] = request(backend, lsp::decode_position_params, on_completion);
  router["textDocument/signatureHelp"] = request(backend, lsp::decode_position_params, on_signature_help);
  router["textDocument/definition"] = request(backend, lsp::decode_position_params, on_definition);
  router["textDocument/references"] = request(backend, lsp::decode_reference_params, on_references);
  router["textDocument/documentSymbol"] = request(backend, lsp::decode_document_params, on_document_symbol);
  router["textDocument/prepareRename"] = request(backend, lsp::decode_position_params, on_prepare_rename);
  router["textDocument/rename"] = request(backend, lsp::decode_rename_params, on_rename);
  router["textDocument/foldingRange"] = request(backend, lsp::decode_document_params, on_folding_range);
  return router;
}

}  // namespace quarnel
