// Fuzz target: the message reader. The input is the byte stream an editor
// sends; it is cut into pieces (their size chosen by the first byte), framed,
// read as JSON-RPC and served by the real message loop and handlers until the
// end of input. The loop must end, and every message the server sends must be
// valid JSON in UTF-8 and never an internal error.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_server.h"
#include "native/lsp/framing.h"
#include "native/lsp/json_rpc.h"
#include "native/lsp/service.h"
#include "native/server/routes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quarnel;
  std::string_view stream(reinterpret_cast<const char*>(data), size);
  const std::size_t piece = size == 0 ? 1 : data[0] % 64 + 1;

  fuzz::FuzzServer server;
  auto sink = std::make_shared<const lsp::MessageSink>([&server](std::string body) { server.check()(body); });
  auto loop = std::make_shared<lsp::MessageLoop>(server.io().get_executor(),
                                                 make_router(server.backend_pointer()), sink);
  lsp::FrameDecoder decoder;
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    for (lsp::FrameEvent& frame : decoder.feed(stream.substr(at, piece))) {
      if (frame.kind == lsp::FrameEvent::Kind::Body) {
        loop->push({lsp::InboundEvent::Kind::Message, lsp::parse_message(frame.text), {}});
      } else {
        loop->push({lsp::InboundEvent::Kind::HeaderError, {}, std::move(frame.text)});
      }
    }
  }
  if (std::optional<std::string> cut = decoder.finish()) {
    loop->push({lsp::InboundEvent::Kind::HeaderError, {}, std::move(*cut)});
  }
  loop->push({lsp::InboundEvent::Kind::End, {}, {}});
  int status = server.run(loop->run());
  if (status != 0 && status != 1) fuzz::fail("the loop ended with an unknown status");
  return 0;
}
