#pragma once

// The server's side of messages to the editor: shared, cheap to copy, and
// usable from any thread.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/json/value.hpp>

#include "native/lsp/types.h"

namespace quarnel::lsp {

// Takes one whole JSON-RPC message body for sending; callable from any thread.
using MessageSink = std::function<void(std::string body)>;
// The same for a message that replaces any message of the same `key` still
// waiting to be written (the publications of one URI).
using SupersedingSink = std::function<void(std::string key, std::string body)>;

class ClientHandle {
 public:
  ClientHandle() = default;
  // Without a superseding sink, publications go to `sink` like any message.
  explicit ClientHandle(std::shared_ptr<const MessageSink> sink,
                        std::shared_ptr<const SupersedingSink> superseding = nullptr)
      : sink_(std::move(sink)), superseding_(std::move(superseding)) {}

  // Each send hands the message to the writer, then lets other tasks run
  // before it completes. A handle without a sink drops what it is given.
  boost::asio::awaitable<void> log_message(MessageType type, std::string message) const;
  boost::asio::awaitable<void> show_message(MessageType type, std::string message) const;
  boost::asio::awaitable<void> send_notification(std::string method, boost::json::value params) const;

  // Hands a notification to the writer without suspending.
  void post_notification(std::string_view method, const boost::json::value& params) const;

  // The body of a "textDocument/publishDiagnostics" notification.
  static std::string publication_body(const std::string& uri, const std::vector<Diagnostic>& diagnostics);
  // Hands a publication body for `uri` to the writer without suspending; it
  // replaces a publication of the same URI that is still waiting there.
  void post_publication(const std::string& uri, std::string body) const;

 private:
  std::shared_ptr<const MessageSink> sink_;
  std::shared_ptr<const SupersedingSink> superseding_;
};

}  // namespace quarnel::lsp
