// Hostile byte streams: frames whose Content-Length lies, a frame cut off by
// the end of input, a message too large to take, and a flood of methods the
// server does not know. The server answers what it can, says what it could
// not read, keeps its documents, and exits 0 at the end of input.

#include <string>
#include <thread>
#include <vector>

#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include "hostile/hostile_support.h"
#include "native/lsp/framing.h"

namespace quarnel::hostile {
namespace {

namespace json = boost::json;

std::string request_body(int id, std::string_view method, const json::value& params) {
  return json::serialize(json::object{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
}

std::string hover_body(int id) { return request_body(id, "textDocument/hover", position_params(REFERENCE_URI, 8, 11)); }

TEST(HostileStream, ContentLengthLargerThanTheBody) {
  LspTestClient client;
  start_with_reference(client);
  // The first frame claims 60 bytes more than its body: it takes in the next
  // frame's header and the start of its body. The reader reports what it
  // cannot read and picks up the frame after that.
  std::string short_body = hover_body(50);
  std::string swallowed = lsp::encode_frame(hover_body(51));
  ASSERT_GT(swallowed.size(), 60u);
  std::string stream = "Content-Length: " + std::to_string(short_body.size() + 60) + "\r\n\r\n" + short_body +
                       swallowed + lsp::encode_frame(hover_body(52));
  client.send_raw(stream);

  // The first body, not JSON past its end, is refused with its id.
  auto parse_error = client.wait_response(50, LONG_TIMEOUT);
  ASSERT_TRUE(parse_error);
  EXPECT_EQ(parse_error->at("error").at("code"), -32700) << json::serialize(*parse_error);
  EXPECT_TRUE(log_containing(client, "missing Content-Length"));
  auto answer = client.wait_response(52, LONG_TIMEOUT);
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->contains("result"));
  expect_reference_intact(client);
  expect_clean_exit(client);
}

TEST(HostileStream, FrameCutOffByTheEndOfInput) {
  struct Case {
    const char* name;
    std::string tail;
    const char* logged;
  };
  const Case cases[] = {
      {"body", "Content-Length: 500\r\n\r\n{\"jsonrpc\":\"2.0\",\"id\":9", "of the 500 bytes of a message body"},
      {"header", "Content-Length: 5", "input ended inside a message header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LspTestClient client;
    start_with_reference(client);
    client.send_raw(lsp::encode_frame(hover_body(7)) + c.tail);
    client.close_stdin();
    auto answer = client.wait_response(7, LONG_TIMEOUT);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->contains("result"));
    EXPECT_TRUE(log_containing(client, c.logged, LONG_TIMEOUT));
    EXPECT_EQ(client.wait_exit(LONG_TIMEOUT), 0);
  }
}

TEST(HostileStream, OversizedMessageIsSkippedWholeAndReported) {
  LspTestClient client;
  start_with_reference(client);
  // A document of 100 MB: more than a message may hold. Its text holds
  // frames (a hover, a change of the reference document and an exit), which
  // are text of the document and never run; the frame after it, on the same
  // line of the stream, is served.
  const std::string inner =
      lsp::encode_frame(hover_body(4)) +
      lsp::encode_frame(json::serialize(json::object{
          {"jsonrpc", "2.0"},
          {"method", "textDocument/didChange"},
          {"params", json::object{{"textDocument", json::object{{"uri", REFERENCE_URI}, {"version", 9}}},
                                  {"contentChanges", json::array{json::object{{"text", ""}}}}}}})) +
      lsp::encode_frame(R"({"jsonrpc":"2.0","method":"exit"})");
  std::string body =
      R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"file:///hostile/huge.wat",)"
      R"x("languageId":"wat","version":1,"text":"(module (func)x";
  body.reserve((std::size_t{100} << 20) + 64);
  while (body.size() < (std::size_t{100} << 20)) body += " (nop)" + inner;
  body += R"x())"}}})x";
  client.send_raw("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n");
  client.send_raw(body);
  client.send_raw(lsp::encode_frame(hover_body(3)));
  EXPECT_TRUE(log_containing(client, "message body of " + std::to_string(body.size()) + " bytes skipped",
                             LONG_TIMEOUT));
  auto answer = client.wait_response(3, LONG_TIMEOUT);
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->at("result").is_object());
  // The skipped document was never opened.
  auto hover = client.call("textDocument/hover", position_params("file:///hostile/huge.wat", 0, 15));
  ASSERT_TRUE(hover);
  EXPECT_EQ(hover->at("result"), nullptr);
  expect_reference_intact(client);
  for (const json::object& message : client.pending_messages())
    EXPECT_FALSE(message.contains("id") && message.at("id") == 4) << "a frame inside the body was run";
  expect_clean_exit(client);
}

// Arrays nested `depth` deep, closed or cut off one level short.
std::string nested(std::size_t depth, bool closed = true) {
  return std::string(depth, '[') + std::string(closed ? depth : depth - 1, ']');
}

// Clients put any data in fields the server does not read: a message nested
// to any depth its size allows is served, and one that is not JSON after
// its id is answered with that id.
TEST(HostileStream, DeeplyNestedMessagesAreServed) {
  // Nearly the largest message: nested to about 31 million levels.
  const std::size_t deepest = (lsp::MAX_BODY_SIZE - 1000) / 2;
  {
    // Unread parameters of "initialize".
    LspTestClient client;
    client.send_raw(lsp::encode_frame(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{},)"
                                      R"("initializationOptions":)" + nested(deepest) + "}}"));
    auto answer = client.wait_response(1, LONG_TIMEOUT);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->at("result").is_object()) << json::serialize(*answer);
    client.notify("initialized");
    expect_clean_exit(client);
  }
  struct Case {
    const char* name;
    std::string deep;  // an unknown member of the hover's parameters, before the known ones
    int code;          // the error answered, or 0: the hover's answer
  };
  const Case cases[] = {
      {"33 levels", nested(33), 0},
      {"100 thousand levels", nested(100'000), 0},
      {"31 million levels", nested(deepest), 0},
      {"cut off after the id", nested(100'000, false), -32700},
  };
  LspTestClient client;
  start_with_reference(client);
  int id = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++id;
    client.send_raw(lsp::encode_frame(R"({"jsonrpc":"2.0","id":)" + std::to_string(id) +
                                      R"(,"method":"textDocument/hover","params":{"deep":)" + c.deep +
                                      R"(,"textDocument":{"uri":")" + std::string(REFERENCE_URI) +
                                      R"("},"position":{"line":8,"character":11}}})"));
    auto answer = client.wait_response(id, LONG_TIMEOUT);
    ASSERT_TRUE(answer);
    if (c.code == 0) {
      EXPECT_TRUE(answer->at("result").is_object()) << json::serialize(*answer);
    } else {
      EXPECT_EQ(answer->at("error").at("code"), c.code) << json::serialize(*answer);
    }
  }
  // A change with a deep member is applied.
  client.send_raw(lsp::encode_frame(
      R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"deep":)" + nested(deepest) +
      R"(,"textDocument":{"uri":")" + std::string(REFERENCE_URI) +
      R"(","version":2},"contentChanges":[{"range":{"start":{"line":0,"character":0},"end":{"line":0,"character":0}},)"
      R"("text":";; changed\n"}]}})"));
  auto hover = client.call("textDocument/hover", position_params(REFERENCE_URI, 9, 11), LONG_TIMEOUT);
  ASSERT_TRUE(hover);
  EXPECT_NE(json::serialize(*hover).find("$add"), std::string::npos) << json::serialize(*hover);
  expect_clean_exit(client);
}

TEST(HostileStream, AStalledEditorGetsOnlyTheNewestPublicationOfADocument) {
  LspTestClient client;
  start_with_reference(client);
  constexpr std::string_view uri = "file:///hostile/stalled.wat";
  // A thousand findings: each list is larger than the pipe holds.
  std::string functions;
  for (int i = 0; i < 1000; ++i) functions += "  (func (result i32) (i64.const 1))\n";
  auto text = [&](int blank_lines) { return std::string(static_cast<std::size_t>(blank_lines), '\n') + "(module\n" + functions + ")\n"; };
  client.open_document(uri, text(0));
  auto first = published_for(client, uri);
  ASSERT_TRUE(first);
  ASSERT_GE(first->size(), 1000u);
  constexpr int CHANGES = 200;
  client.pause_reading();
  for (int i = 1; i <= CHANGES; ++i) {
    client.notify("textDocument/didChange",
                  json::object{{"textDocument", json::object{{"uri", uri}, {"version", i + 1}}},
                               {"contentChanges", json::array{json::object{{"text", text(i)}}}}});
    // Time for each change to be analysed and published on its own.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  client.resume_reading();
  ASSERT_TRUE(client.call("textDocument/documentSymbol", json::object{{"textDocument", json::object{{"uri", uri}}}},
                          LONG_TIMEOUT));
  // Everything published after the stall, up to and past the delayed run.
  std::vector<json::array> lists;
  while (auto list = published_for(client, uri, lists.empty() ? LONG_TIMEOUT : std::chrono::milliseconds(2000)))
    lists.push_back(std::move(*list));
  ASSERT_FALSE(lists.empty());
  EXPECT_LT(lists.size(), std::size_t{CHANGES / 4}) << "superseded publications were queued, not replaced";
  // The last one describes the last change: every finding moved down by its blank lines.
  ASSERT_FALSE(lists.back().empty());
  EXPECT_EQ(lists.back().at(0).at("range").at("start").at("line"),
            first->at(0).at("range").at("start").at("line").to_number<int>() + CHANGES);
  expect_reference_intact(client);
  expect_clean_exit(client);
}

TEST(HostileStream, FloodOfUnknownMethods) {
  LspTestClient client;
  start_with_reference(client);
  constexpr int REQUESTS = 5000;
  std::string stream;
  for (int i = 0; i < REQUESTS; ++i) {
    stream += lsp::encode_frame(request_body(1000 + i, "workspace/unknown" + std::to_string(i % 7), json::object{}));
    stream += lsp::encode_frame(json::serialize(
        json::object{{"jsonrpc", "2.0"}, {"method", "$/unknownNotification"}, {"params", json::object{{"n", i}}}}));
    stream += lsp::encode_frame(
        json::serialize(json::object{{"jsonrpc", "2.0"}, {"method", "custom/notify"}, {"params", nullptr}}));
  }
  client.send_raw(stream);
  for (int i = 0; i < REQUESTS; ++i) {
    auto answer = client.wait_response(1000 + i, LONG_TIMEOUT);
    ASSERT_TRUE(answer) << "request " << i;
    ASSERT_EQ(answer->at("error").at("code"), -32601) << json::serialize(*answer);
  }
  expect_reference_intact(client);
  // Unknown notifications are ignored: nothing came back but the answers,
  // the start-up log line and the reference document's diagnostics.
  for (const json::object& message : client.pending_messages()) {
    const json::value* method = message.if_contains("method");
    bool expected = method && (*method == "textDocument/publishDiagnostics" ||
                               (*method == "window/logMessage" &&
                                message.at("params").at("message") == "quarnel server initialized"));
    EXPECT_TRUE(expected) << json::serialize(message);
  }
  expect_clean_exit(client);
}

}  // namespace
}  // namespace quarnel::hostile
