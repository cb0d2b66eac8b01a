/*
 * Builds the method table the service dispatches on. Each Route decodes the raw parameters as soon
 * as it runs and returns a PreparedCall: the document key, whether the call reads or writes, a
 * superseded counter for writers, and a factory that starts the handler coroutine later. Document
 * notifications are writers and document requests are readers on the same normalized-URI key,
 * while lifecycle methods carry no key. Every closure holds the backend by shared pointer, so each
 * one keeps it alive for as long as it exists.
 */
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
template <typename Params, typename Result = json::value>
using RequestHandler = asio::awaitable<Result> (*)(Backend&, Params);
// A handler that produces no reply.
template <typename Params>
using NotificationHandler = asio::awaitable<void> (*)(Backend&, Params);
// A writer handler also receives the superseded counter that its PreparedCall carries.
template <typename Params>
using WriterHandler = asio::awaitable<void> (*)(Backend&, Params, lsp::SupersededFlag);

// Result must convert to lsp::Answer on co_return: json::value for most requests, lsp::Answer
// itself for those that answer with JSON text.
template <typename Params, typename Result = json::value>
asio::awaitable<lsp::Answer> call_request(std::shared_ptr<Backend> backend, RequestHandler<Params, Result> handler,
                                          Params params) {
  co_return co_await handler(*backend, std::move(params));
}

template <typename Params>
asio::awaitable<lsp::Answer> call_notification(std::shared_ptr<Backend> backend,
                                               NotificationHandler<Params> handler, Params params) {
  co_await handler(*backend, std::move(params));
  // A notification has no reply. The coroutine still yields an lsp::Answer so that requests and
  // notifications share one call type, with null standing for none.
  co_return nullptr;
}

// Counts a document notification as pending from its read to the end of its
// handler, whichever way the handler ends.
struct PendingNotification {
  // The read is counted at construction, which happens when the route runs, not when the handler
  // gets its turn.
  PendingNotification(std::shared_ptr<Backend> backend, std::string key)
      : backend(std::move(backend)), key(std::move(key)) {
    note_notification_read(*this->backend, this->key);
  }
  // Copying is deleted so that each counted read is matched by exactly one note_notification_done.
  PendingNotification(const PendingNotification&) = delete;
  PendingNotification& operator=(const PendingNotification&) = delete;
  // The PendingNotification is owned through shared pointers held by the factory and by
  // call_writer's frame. The done note therefore comes when the last owner drops it: after the
  // handler ends normally or by exception, or when a prepared call is discarded without running.
  ~PendingNotification() { note_notification_done(*backend, key); }

  std::shared_ptr<Backend> backend;
  std::string key;
};

// Holding `pending` in the frame keeps the notification counted until the handler's coroutine
// finishes.
template <typename Params>
asio::awaitable<lsp::Answer> call_writer(std::shared_ptr<PendingNotification> pending, WriterHandler<Params> handler,
                                         Params params, lsp::SupersededFlag superseded) {
  // Made outside the co_await expression (see in_background).
  auto work = handler(*pending->backend, std::move(params), std::move(superseded));
  co_await std::move(work);
  co_return nullptr;
}

// A request about one document: answered on the document as every earlier
// open, change and close of it left it.
template <typename Params, typename Result>
Route document_request(std::shared_ptr<Backend> backend, Params (*decode)(const json::value&),
                       RequestHandler<Params, Result> handler) {
  // The parameters are decoded inside the route, before any PreparedCall exists, so a decode that
  // throws yields no call at all.
  return Route{MethodKind::Request, [backend, decode, handler](const json::value& raw) {
                 Params params = decode(raw);
                 // Requests use the same uri_to_key as notifications, so any spelling of a URI
                 // reaches the same document. A reader needs no superseded counter.
                 return PreparedCall{uri_to_key(params.uri), lsp::Access::Reader, nullptr,
                                     [backend, handler, params]() {
                                       // The factory keeps its own copy of params, and each start
                                       // copies it again into call_request, which takes it by
                                       // value.
                                       return call_request<Params, Result>(backend, handler, params);
                                     }};
               }};
}

// Notifications of one document take effect one after another in arrival
// order; the requests about it wait for those that came before them. Each
// counts as read (for the delayed runs of the document) as soon as the loop
// takes it in.
template <typename Params>
Route document_notification(std::shared_ptr<Backend> backend, Params (*decode)(const json::value&),
                            WriterHandler<Params> handler) {
  return Route{MethodKind::Notification, [backend, decode, handler](const json::value& raw) {
                 Params params = decode(raw);
                 // Created here so the notification counts as read from the moment the loop takes
                 // it in.
                 auto pending = std::make_shared<PendingNotification>(backend, uri_to_key(params.uri));
                 // One counter, starting at zero, is shared by the PreparedCall and, through the
                 // factory, by the handler, so anything written into it through the call is what
                 // the handler sees.
                 auto superseded = std::make_shared<std::atomic<std::size_t>>(0);
                 return PreparedCall{pending->key, lsp::Access::Writer, superseded,
                                     [pending, handler, params, superseded]() {
                                       return call_writer<Params>(pending, handler, params, superseded);
                                     }};
               }};
}

// Adapts on_did_close, which takes no superseded counter, to the WriterHandler signature and
// ignores the counter.
asio::awaitable<void> close_handler(Backend& backend, lsp::DidCloseParams params, lsp::SupersededFlag) {
  // A close always publishes its empty list.
  co_await on_did_close(backend, std::move(params));
}

// The lifecycle methods take their parameters unread: any object (or none
// for "initialized" and "shutdown") is accepted.
json::value lifecycle_params(const json::value& raw, bool required) {
  // With `required`, "initialize" accepts only an object. "initialized" also accepts null, and any
  // other JSON value, such as an array, is rejected for both.
  if (raw.is_object() || (!required && raw.is_null())) return raw;
  throw lsp::InvalidParams("params must be an object");
}

}  // namespace

lsp::Router make_router(std::shared_ptr<Backend> backend) {
  lsp::Router router;
  // A call with no document key is tied to no document's order of reads and writes.
  router["initialize"] = Route{MethodKind::Request, [backend](const json::value& raw) {
                                 json::value params = lifecycle_params(raw, true);
                                 return PreparedCall{std::nullopt, lsp::Access::Reader, nullptr, [backend, params]() {
                                                       return call_request<json::value, json::value>(backend, on_initialize,
                                                                                        params);
                                                     }};
                               }};
  router["initialized"] = Route{MethodKind::Notification, [backend](const json::value& raw) {
                                  json::value params = lifecycle_params(raw, false);
                                  return PreparedCall{std::nullopt, lsp::Access::Reader, nullptr,
                                                      [backend, params]() {
                                                        return call_notification<json::value>(
                                                            backend, on_initialized, params);
                                                      }};
                                }};
  // The raw parameters are ignored. A captureless lambda converts to the RequestHandler function
  // pointer and drops the null it is given.
  router["shutdown"] = Route{MethodKind::Request, [backend](const json::value&) {
                               return PreparedCall{std::nullopt, lsp::Access::Reader, nullptr, [backend]() {
                                                     return call_request<json::value, json::value>(
                                                         backend, [](Backend& b, json::value) { return on_shutdown(b); },
                                                         nullptr);
                                                   }};
                             }};
  // Open, change and close are writers, so the requests about a document wait for the changes that
  // arrived before them.
  router["textDocument/didOpen"] = document_notification(backend, lsp::decode_did_open, on_did_open);
  router["textDocument/didChange"] = document_notification(backend, lsp::decode_did_change, on_did_change);
  router["textDocument/didClose"] = document_notification(backend, lsp::decode_did_close, close_handler);
  router["textDocument/hover"] = document_request(backend, lsp::decode_position_params, on_hover);
  router["textDocument/completion"] = document_request(backend, lsp::decode_position_params, on_completion);
  router["textDocument/signatureHelp"] = document_request(backend, lsp::decode_position_params, on_signature_help);
  router["textDocument/definition"] = document_request(backend, lsp::decode_position_params, on_definition);
  router["textDocument/references"] = document_request(backend, lsp::decode_reference_params, on_references);
  // Result is deduced from the handler's type, so handlers that return lsp::Answer, such as
  // document symbol and rename, need no explicit arguments.
  router["textDocument/documentSymbol"] = document_request(backend, lsp::decode_document_params, on_document_symbol);
  router["textDocument/prepareRename"] = document_request(backend, lsp::decode_position_params, on_prepare_rename);
  router["textDocument/rename"] = document_request(backend, lsp::decode_rename_params, on_rename);
  router["textDocument/foldingRange"] = document_request(backend, lsp::decode_document_params, on_folding_range);
  return router;
}

lsp::Service make_service(std::shared_ptr<Backend> backend) {
  // The service's end callback runs end_service on the same backend the routes share.
  return lsp::Service{make_router(backend), [backend] { end_service(*backend); }};
}

}  // namespace quarnel
