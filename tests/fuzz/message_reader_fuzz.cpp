// Fuzz target: the message reader. The input is the byte stream an editor
// sends; it is cut into pieces (their size chosen by the first byte), framed,
// read as JSON-RPC and served by the real message loop and handlers, the
// messages delivered while earlier ones are still being handled, as they
// arrive from the reader thread, until the end of input. The loop must end,
// every message the server sends must be valid JSON in UTF-8 and never an
// internal error, and every request must be answered exactly once (unless
// "exit" ends the loop first).

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "fuzz/fuzz_server.h"
#include "native/lsp/framing.h"
#include "native/lsp/json_rpc.h"
#include "native/lsp/service.h"
#include "native/server/routes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quarnel;
  namespace json = boost::json;
  std::string_view stream(reinterpret_cast<const char*>(data), size);
  const std::size_t piece = size == 0 ? 1 : data[0] % 64 + 1;

  fuzz::FuzzServer server;
  fuzz::Choices choices(size == 0 ? 0 : data[size - 1]);
  server.set_schedule(size);
  // Requests sent and answers received, by serialized id.
  std::map<std::string, int> unanswered;
  auto sink = std::make_shared<const lsp::MessageSink>([&server, &unanswered](std::string body) {
    server.check()(body);
    json::value message = json::parse(body);
    const json::object& object = message.as_object();
    if (!object.contains("method") && object.contains("id")) --unanswered[json::serialize(object.at("id"))];
  });
  auto loop = std::make_shared<lsp::MessageLoop>(server.io().get_executor(),
                                                 make_router(server.backend_pointer()), sink);
  bool exited = false;
  auto deliver = [&](lsp::InboundEvent event) {
    if (event.kind == lsp::InboundEvent::Kind::Message) {
      const lsp::IncomingMessage& message = event.message;
      if (message.kind == lsp::IncomingMessage::Kind::Request || message.kind == lsp::IncomingMessage::Kind::Invalid)
        ++unanswered[json::serialize(message.id.value)];
      exited = exited || (message.kind == lsp::IncomingMessage::Kind::Notification && message.method == "exit");
    }
    loop->push(std::move(event));
    // Some of the work it starts runs before the next message arrives.
    server.step(choices.below(8));
  };
  std::optional<int> status;
  boost::asio::co_spawn(server.io(), loop->run(), [&](std::exception_ptr error, int result) {
    if (error) fuzz::fail("the loop threw");
    status = result;
  });
  lsp::FrameDecoder decoder;
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    for (lsp::FrameEvent& frame : decoder.feed(stream.substr(at, piece))) {
      if (frame.kind == lsp::FrameEvent::Kind::Body) {
        deliver({lsp::InboundEvent::Kind::Message, lsp::parse_message(frame.text), {}});
      } else {
        deliver({lsp::InboundEvent::Kind::HeaderError, {}, std::move(frame.text)});
      }
    }
  }
  if (std::optional<std::string> cut = decoder.finish()) {
    deliver({lsp::InboundEvent::Kind::HeaderError, {}, std::move(*cut)});
  }
  deliver({lsp::InboundEvent::Kind::End, {}, {}});
  server.step(SIZE_MAX);
  if (!status) fuzz::fail("the loop never ended although nothing was left to run");
  if (*status != 0 && *status != 1) fuzz::fail("the loop ended with an unknown status");
  if (!exited) {
    for (const auto& [id, count] : unanswered)
      if (count != 0) fuzz::fail(count > 0 ? "a request was not answered" : "a request was answered twice", id);
  }
  return 0;
}
