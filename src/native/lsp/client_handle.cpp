/*
 * Sends server-to-client notifications through two optional callbacks held by ClientHandle. The
 * sink takes each serialized message. The superseding callback, when set, takes diagnostics
 * publications together with their document URI instead. A missing or empty callback drops the
 * message.
 */
#include "native/lsp/client_handle.h"

#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include "native/lsp/json_rpc.h"

namespace quarnel::lsp {
namespace json = boost::json;

void ClientHandle::post_notification(std::string_view method, const json::value& params) const {
  if (sink_ && *sink_) (*sink_)(serialize_notification(method, params));
}

boost::asio::awaitable<void> ClientHandle::send_notification(std::string method, json::value params) const {
  post_notification(method, params);
  // After the message is handed to the sink, the coroutine posts itself back to its executor, so
  // other queued work may run before the caller resumes.
  co_await boost::asio::post(co_await boost::asio::this_coro::executor, boost::asio::use_awaitable);
}

namespace {

// The parameter objects are built outside the coroutines: braced JSON
// initialisers inside a coroutine body trip g++ 12.
json::value message_params(MessageType type, std::string message) {
  return json::object{{"type", static_cast<int>(type)}, {"message", std::move(message)}};
}

json::value diagnostics_params(std::string uri, const std::vector<Diagnostic>& diagnostics) {
  json::array list;
  list.reserve(diagnostics.size());
  for (const Diagnostic& diagnostic : diagnostics) list.push_back(to_json(diagnostic));
  return json::object{{"uri", std::move(uri)}, {"diagnostics", std::move(list)}};
}

}  // namespace

boost::asio::awaitable<void> ClientHandle::log_message(MessageType type, std::string message) const {
  // Log and show messages share one parameter shape, with the type sent as its integer value; only
  // the method differs.
  co_await send_notification(std::string("window/logMessage"), message_params(type, std::move(message)));
}

boost::asio::awaitable<void> ClientHandle::show_message(MessageType type, std::string message) const {
  co_await send_notification(std::string("window/showMessage"), message_params(type, std::move(message)));
}

// Only serializes, without touching any callback, so a body can be built apart from posting it.
std::string ClientHandle::publication_body(const std::string& uri, const std::vector<Diagnostic>& diagnostics) {
  return serialize_notification("textDocument/publishDiagnostics", diagnostics_params(uri, diagnostics));
}

void ClientHandle::post_publication(const std::string& uri, std::string body) const {
  // The superseding callback takes precedence over the sink and receives the URI along with the
  // body.
  if (superseding_ && *superseding_) {
    (*superseding_)(uri, std::move(body));
  } else if (sink_ && *sink_) {
    (*sink_)(std::move(body));
  }
}

}  // namespace quarnel::lsp
