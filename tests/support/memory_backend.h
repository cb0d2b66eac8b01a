#pragma once

// A backend in process for the tests of the document store and the request
// frame: the messages it sends the editor are kept, parsed, and all its work
// (the loop's and the worker pool's) runs on one context that the test runs.

#include <memory>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>

#include "native/server/backend.h"

namespace quarnel::test_support {

struct MemoryBackend {
  boost::asio::io_context io;
  std::vector<boost::json::value> sent;  // every message to the editor, in order
  std::shared_ptr<Backend> backend = make_backend(
      lsp::ClientHandle(std::make_shared<const lsp::MessageSink>([this](std::string body) {
        sent.push_back(boost::json::parse(body));
      })),
      io.get_executor());
};

}  // namespace quarnel::test_support
