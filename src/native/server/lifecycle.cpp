/*
 * Answers the protocol's lifecycle requests. Initialize returns a fixed set of capabilities with
 * the server's name and version, initialized only sends an info log message to the client, and
 * shutdown answers null. None of them reads its parameters or changes the backend.
 */
#include "native/server/lifecycle.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

namespace quarnel {
namespace json = boost::json;

json::value initialize_result() {
  json::object capabilities;
  capabilities["textDocumentSync"] = 2;  // incremental
  capabilities["hoverProvider"] = true;
  capabilities["completionProvider"] = json::object{{"triggerCharacters", json::array{".", "$", "@", "2", "4"}}};
  capabilities["signatureHelpProvider"] = json::object{{"triggerCharacters", json::array{"(", ","}}};
  capabilities["definitionProvider"] = true;
  capabilities["referencesProvider"] = true;
  capabilities["documentSymbolProvider"] = true;
  // With prepareProvider set, the editor asks on_prepare_rename for the range before it sends a
  // rename.
  capabilities["renameProvider"] = json::object{{"prepareProvider", true}};
  capabilities["foldingRangeProvider"] = true;
  return json::object{{"capabilities", std::move(capabilities)},
                      {"serverInfo", json::object{{"name", SERVER_NAME}, {"version", SERVER_VERSION}}}};
}

boost::asio::awaitable<json::value> on_initialize(Backend&, json::value) { co_return initialize_result(); }

boost::asio::awaitable<void> on_initialized(Backend& backend, json::value) {
  co_await backend.client.log_message(lsp::MessageType::Info, "quarnel server initialized");
}

boost::asio::awaitable<json::value> on_shutdown(Backend&) { co_return nullptr; }

}  // namespace quarnel
