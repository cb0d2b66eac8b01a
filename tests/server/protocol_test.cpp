// The server binary end to end: handshake, default answers, bad input, the
// close of a document, and how the process ends (also while it analyses).

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include "native/lsp/framing.h"
#include "support/lsp_test_client.h"

namespace quarnel {
namespace {

namespace json = boost::json;
using testing::LspTestClient;

// Compared after parsing, so its whitespace does not matter. A "textDocumentSync" of 2 is the
// protocol's incremental kind, which is why later tests may send ranged "didChange" edits.
const char* const EXPECTED_INITIALIZE_RESULT = R"({
  "capabilities": {
    "textDocumentSync": 2,
    "hoverProvider": true,
    "completionProvider": {"triggerCharacters": [".", "$", "@", "2", "4"]},
    "signatureHelpProvider": {"triggerCharacters": ["(", ","]},
    "definitionProvider": true,
    "referencesProvider": true,
    "documentSymbolProvider": true,
    "renameProvider": {"prepareProvider": true},
    "foldingRangeProvider": true
  },
  "serverInfo": {"name": "quarnel", "version": "0.1.0"}
})";

// Parameters for position 0:0 of a document. No test here opens the default URI with content
// before hovering except the one with many requests, and every such hover expects a null result.
json::value hover_params(std::string_view uri = "file:///a.wat") {
  return json::object{{"textDocument", json::object{{"uri", uri}}},
                      {"position", json::object{{"line", 0}, {"character", 0}}}};
}

// Yields 0 both for a missing response and for a success. A test expecting a negative code
// therefore fails in either case instead of crashing on a missing member.
int error_code(const std::optional<json::object>& response) {
  if (!response || !response->contains("error")) return 0;
  return response->at("error").at("code").to_number<int>();
}

// A fresh client for each parameter set, so every initialize is the first of its connection;
// whatever the client declares, including a UTF-8 position encoding, the answer must equal the
// fixed capabilities.
TEST(ProtocolTest, InitializeAnswersFixedCapabilitiesWhateverTheClientSends) {
  const char* params[] = {
      R"({"capabilities":{}})",
      R"({"processId":1234,"rootUri":"file:///w","capabilities":{"textDocument":{"hover":{"contentFormat":["markdown"]}},
         "general":{"positionEncodings":["utf-8","utf-16"]}},"workspaceFolders":[{"uri":"file:///w","name":"w"}],
         "initializationOptions":{"x":1},"trace":"verbose"})",
  };
  for (const char* p : params) {
    LspTestClient client;
    auto response = client.initialize(json::parse(p));
    ASSERT_TRUE(response) << p;
    EXPECT_EQ(response->at("result"), json::parse(EXPECTED_INITIALIZE_RESULT)) << p;
    // Type 3 is the protocol's Info level; type 2, checked in later tests, is Warning.
    auto log = client.wait_notification("window/logMessage");
    ASSERT_TRUE(log);
    EXPECT_EQ(log->at("params"), json::parse(R"({"type":3,"message":"quarnel server initialized"})"));
  }
}

// The expected count of 2 is one log from the handshake done by initialize() plus one from the
// extra "initialized" sent here.
TEST(ProtocolTest, InitializedLogsOncePerNotification) {
  LspTestClient client;
  ASSERT_TRUE(client.initialize());
  client.notify("initialized");
  ASSERT_TRUE(client.call("shutdown"));
  // A notification's log is written by its own handler and may follow the
  // answer to a later request: wait for both, then let one more request be
  // answered before counting.
  const auto count_logs = [&] {
    int logs = 0;
    for (const auto& message : client.pending_messages())
      logs += message.contains("method") && message.at("method") == "window/logMessage";
    return logs;
  };
  // Polls every 10 ms for at most 60 s, so a server that never logs fails the count below instead
  // of hanging the test.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (count_logs() < 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // A second "shutdown" is answered too; its answer comes after both logs, so the count is taken
  // once nothing more can arrive for it.
  ASSERT_TRUE(client.call("shutdown"));
  EXPECT_EQ(count_logs(), 2);
}

// -32002 is the protocol's "server not initialized". It is given both for a known method and for
// one the server lacks, so the refusal precedes the method lookup, and initialize still succeeds
// afterwards.
TEST(ProtocolTest, RequestsBeforeInitializeAreRefused) {
  LspTestClient client;
  EXPECT_EQ(error_code(client.call("textDocument/hover", hover_params())), -32002);
  EXPECT_EQ(error_code(client.call("textDocument/formatting", json::object{})), -32002);
  auto response = client.initialize();
  ASSERT_TRUE(response);
  EXPECT_TRUE(response->contains("result"));
}

// Each case sends raw bytes, then checks either an error answer with the given id or a Warning
// log, then checks that a normal request is still served.
TEST(ProtocolTest, BadInputIsAnsweredAndServingGoesOn) {
  struct Case {
    const char* name;
    std::string bytes;
    int code;         // the error answered; 0: a logged warning instead
    json::value id;   // the id the error carries
  };
  // Frames a body with a Content-Length that counts its bytes; the server's own framing is
  // bypassed by send_raw.
  auto framed = [](std::string_view body) {
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
  };
  // A body over the limit, made of frames that are text of it: none is
  // answered.
  std::string oversized = "Content-Length: " + std::to_string(lsp::MAX_BODY_SIZE + 1) + "\r\n\r\n";
  // The full message is its header plus MAX_BODY_SIZE + 1 body bytes, so the body is one byte over
  // the limit.
  const std::size_t oversized_size = oversized.size() + lsp::MAX_BODY_SIZE + 1;
  oversized.reserve(oversized_size);
  // A complete frame of 23 bytes: 16 for "Content-Length: ", 1 for the digit, 4 for the blank line
  // and 2 for "{}". If the server read the oversized body as a stream it would answer each copy as
  // an invalid request.
  const std::string inner = framed("{}");
  while (oversized.size() + inner.size() <= oversized_size) oversized += inner;
  // Pads with spaces up to the exact announced length; the loop above never passes that length, so
  // this never shrinks the string.
  oversized.resize(oversized_size, ' ');
  // In "malformed json after the id" the id 1 still comes back, since the text breaks only after
  // the id.
  const std::vector<Case> cases = {
      {"malformed json after the id", framed(R"({"jsonrpc":"2.0","id":1,"method":)"), -32700, 1},
      {"not json at all", framed("hello"), -32700, nullptr},
      {"array body", framed("[]"), -32600, nullptr},
      {"number body", framed("7"), -32600, nullptr},
      {"object without method", framed(R"({"jsonrpc":"2.0","id":5})"), -32600, 5},
      {"wrong version", framed(R"({"jsonrpc":"1.0","id":6,"method":"textDocument/hover"})"), -32600, 6},
      {"wrong parameter types",
       framed(R"({"jsonrpc":"2.0","id":7,"method":"textDocument/hover","params":)"
              R"({"textDocument":{"uri":1},"position":{"line":0,"character":0}}})"),
       -32602, 7},
      {"unknown method", framed(R"({"jsonrpc":"2.0","id":8,"method":"textDocument/formatting","params":{}})"),
       -32601, 8},
      {"header without length", "Content-Type: application/json\r\n\r\n", 0, nullptr},
      {"header line without colon", "garbage line\r\n\r\n", 0, nullptr},
      {"length not a number", "Content-Length: lots\r\n\r\n", 0, nullptr},
      {"oversized body", oversized, 0, nullptr},
  };
  LspTestClient client;
  ASSERT_TRUE(client.initialize());
  ASSERT_TRUE(client.wait_notification("window/logMessage"));
  // Probe ids start at 1001, apart from the case ids 1 to 8, so no probe answer can be mistaken
  // for a case's answer.
  int probe = 1000;
  for (const Case& c : cases) {
    client.send_raw(c.bytes);
    if (c.code != 0) {
      auto answer = client.wait_response(c.id);
      ASSERT_TRUE(answer) << c.name;
      EXPECT_EQ(error_code(answer), c.code) << c.name;
    } else {
      auto log = client.wait_notification("window/logMessage");
      ASSERT_TRUE(log) << c.name;
      EXPECT_EQ(log->at("params").at("type"), 2) << c.name;
    }
    // The server still answers, on the very next header.
    json::value id = ++probe;
    client.send(
        json::object{{"jsonrpc", "2.0"}, {"id", id}, {"method", "textDocument/hover"}, {"params", hover_params()}});
    auto response = client.wait_response(id);
    ASSERT_TRUE(response) << c.name;
    EXPECT_EQ(response->at("result"), nullptr) << c.name;
  }
  // Nothing left unread: no answers to the frames inside the oversized body and no extra logs.
  EXPECT_TRUE(client.pending_messages().empty());
  // End of input without a shutdown still ends with status 0, as in the exit-status table below.
  client.close_stdin();
  EXPECT_EQ(client.wait_exit(), std::optional<int>(0));
  EXPECT_EQ(client.stray_output(), "");
}

// Errors carry exactly a code and a message; a parse error, whose request cannot be read, carries
// a null id.
TEST(ProtocolTest, ErrorsCarryTheRequestIdOrNull) {
  LspTestClient client;
  ASSERT_TRUE(client.initialize());
  client.send_raw("Content-Length: 1\r\n\r\n{");
  auto parse_error = client.wait_response(nullptr);
  ASSERT_TRUE(parse_error);
  EXPECT_EQ(parse_error->at("error"), json::parse(R"({"code":-32700,"message":"Parse error"})"));
  auto not_found = client.call("textDocument/formatting", json::object{});
  ASSERT_TRUE(not_found);
  EXPECT_EQ(not_found->at("error"), json::parse(R"({"code":-32601,"message":"Method not found"})"));
  auto bad_params = client.call("textDocument/hover", json::object{{"position", 3}});
  ASSERT_TRUE(bad_params);
  EXPECT_EQ(bad_params->at("error"), json::parse(R"({"code":-32602,"message":"Invalid params"})"));
}

// A close publishes an empty list even for a document never opened.
TEST(ProtocolTest, CloseOfDocumentPublishesEmptyList) {
  LspTestClient client;
  ASSERT_TRUE(client.initialize());
  client.open_document("file:///tmp/a.wat", "(module)");
  client.notify("textDocument/didClose", json::object{{"textDocument", json::object{{"uri", "file:///tmp/a.wat"}}}});
  client.notify("textDocument/didClose", json::object{{"textDocument", json::object{{"uri", "file:///never.wat"}}}});
  // Each publication is picked by its URI, not by arrival order.
  for (const char* uri : {"file:///tmp/a.wat", "file:///never.wat"}) {
    // Closes of different documents may publish in either order.
    auto published = client.wait_notification("textDocument/publishDiagnostics", testing::DEFAULT_TIMEOUT,
                                               [&](const json::object& m) { return m.at("params").at("uri") == uri; });
    ASSERT_TRUE(published) << uri;
    EXPECT_EQ(published->at("params"), json::object({{"uri", uri}, {"diagnostics", json::array{}}}));
  }
}

// A change of a document that is not open leaves it not open: no state, no
// publication, a warning in the log; a later open is served as usual.
TEST(ProtocolTest, ChangesOfDocumentsNotOpenAreIgnoredAndLogged) {
  // A function that lacks its result: a change that took effect would
  // publish a finding.
  const std::string changed = "(module (func $f (result i32)))";
  struct Case {
    const char* name;
    bool opened_and_closed;
    json::value change;
  };
  // A zero-width range at 0:0, so the ranged change would insert the text at the start.
  const json::value range = json::object{{"start", json::object{{"line", 0}, {"character", 0}}},
                                         {"end", json::object{{"line", 0}, {"character", 0}}}};
  const Case cases[] = {
      {"whole text, never opened", false, json::object{{"text", changed}}},
      {"ranged, never opened", false, json::object{{"range", range}, {"text", changed}}},
      {"whole text, after the close", true, json::object{{"text", changed}}},
  };
  LspTestClient client;
  ASSERT_TRUE(client.initialize());
  // Taking the start-up log here leaves only the warning for the ignored change to be collected
  // below.
  ASSERT_TRUE(client.wait_notification("window/logMessage"));  // the start-up line
  int document = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new URI for each case keeps publications of earlier cases out of the count.
    const std::string uri = "file:///not-open-" + std::to_string(++document) + ".wat";
    json::object text_document{{"textDocument", json::object{{"uri", uri}}}};
    // The close publishes an empty list of its own, so for this case the number of publications is
    // not checked, only that each is empty.
    if (c.opened_and_closed) {
      client.open_document(uri, "(module)");
      client.notify("textDocument/didClose", text_document);
    }
    client.notify("textDocument/didChange",
                  json::object{{"textDocument", json::object{{"uri", uri}, {"version", 2}}},
                               {"contentChanges", json::array{c.change}}});
    // Answered after the change took effect.
    auto outline = client.call("textDocument/documentSymbol", text_document);
    ASSERT_TRUE(outline);
    EXPECT_EQ(outline->at("result"), nullptr);
    // Everything sent before the answer, taken.
    auto for_document = [&](const json::object& m) { return m.at("params").at("uri") == json::value(uri); };
    std::vector<std::string> logs;
    while (auto log = client.wait_notification("window/logMessage", std::chrono::milliseconds(0))) {
      const json::object& params = log->at("params").as_object();
      logs.push_back(json::serialize(params.at("type")) + " " + std::string(params.at("message").as_string()));
    }
    std::size_t publications = 0;
    while (auto published = client.wait_notification("textDocument/publishDiagnostics",
                                                     std::chrono::milliseconds(0), for_document)) {
      ++publications;
      EXPECT_EQ(published->at("params").at("diagnostics"), json::array{}) << "the change was published";
    }
    EXPECT_EQ(logs, std::vector<std::string>{"2 Ignored textDocument/didChange: " + uri + " is not open"});
    if (!c.opened_and_closed) EXPECT_EQ(publications, 0u);
    // Opening with the same text publishes a finding, which shows the earlier empty result came
    // from ignoring the change and not from the text.
    client.open_document(uri, changed);
    auto published = client.wait_notification("textDocument/publishDiagnostics", testing::DEFAULT_TIMEOUT,
                                              for_document);
    ASSERT_TRUE(published);
    EXPECT_FALSE(published->at("params").at("diagnostics").as_array().empty());
  }
}

// All 20 requests are sent before any answer is read, and each id must get its own null result.
TEST(ProtocolTest, ManyRequestsAtOnceAreAllAnswered) {
  LspTestClient client;
  ASSERT_TRUE(client.initialize());
  client.open_document("file:///a.wat", "(module)");
  std::vector<json::value> ids;
  for (int i = 0; i < 20; ++i) ids.push_back(client.request("textDocument/hover", hover_params()));
  for (const json::value& id : ids) {
    auto response = client.wait_response(id);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->at("result"), nullptr);
  }
}

// Following the protocol, "exit" ends with 1 unless a shutdown came before; end of input ends with
// 0 either way.
TEST(ProtocolTest, ProcessEndsWithTheRightStatus) {
  struct Case {
    const char* name;
    std::vector<const char*> steps;  // requests, or "exit", or "eof"
    int status;
  };
  const Case cases[] = {
      {"end of input at once", {"eof"}, 0},
      {"end of input without shutdown", {"initialize", "eof"}, 0},
      {"end of input after shutdown", {"initialize", "shutdown", "eof"}, 0},
      {"exit after shutdown", {"initialize", "shutdown", "exit"}, 0},
      {"exit without shutdown", {"initialize", "exit"}, 1},
      {"exit before initialize", {"exit"}, 1},
  };
  for (const Case& c : cases) {
    LspTestClient client;
    for (std::string step : c.steps) {
      if (step == "eof") {
        client.close_stdin();
      } else if (step == "exit") {
        client.notify("exit", nullptr);
      } else {
        // ASSERT here stops the whole test, not only the current case.
        ASSERT_TRUE(client.call(step, json::object{})) << c.name << ": " << step;
      }
    }
    EXPECT_EQ(client.wait_exit(), std::optional<int>(c.status)) << c.name;
    EXPECT_EQ(client.stray_output(), "") << c.name;
  }
}

// A module of many small functions, of about `bytes` bytes.
std::string many_functions(std::size_t bytes) {
  // Each function past $f0 calls the one before it, with a constant of n % 1000, so the chain is
  // valid and checking it grows with its length.
  std::string text =
      "(module\n  (func $f0 (param $a i32) (param $b i32) (result i32) (i32.sub (local.get $a) (local.get $b)))\n";
  // Stops once the size reaches the target, so the text exceeds it by at most one function plus
  // the closing ")\n".
  for (int n = 1; text.size() < bytes; ++n) {
    text += "  (func $f" + std::to_string(n) + " (param $a i32) (param $b i32) (result i32)\n    (i32.add (call $f" +
            std::to_string(n - 1) + " (local.get $a) (i32.const " + std::to_string(n % 1000) +
            ")) (local.get $b)))\n";
  }
  return text + ")\n";
}

// A module that is one function of one-line statements, of about `bytes`
// bytes.
std::string one_long_function(std::size_t bytes) {
  std::string text = "(module\n  (func $long (param $p i32)\n";
  // Each statement is dropped, so the body stays valid however long it grows; the constant wraps
  // at 10000.
  for (int n = 0; text.size() < bytes; ++n)
    text += "    (drop (i32.add (local.get $p) (i32.const " + std::to_string(n % 10000) + ")))\n";
  return text + "  )\n)\n";
}

// The end of the connection ("exit", or the end of input) while a document
// is analysed: the analysis is abandoned, the process ends and publishes
// nothing more. The documents take far longer to analyse than the end
// takes to be read, so a publication after it means the analysis was
// waited for. (The wait for the end is generous, for loaded machines.)
TEST(ProtocolTest, TheEndOfTheConnectionAbandonsAnalyses) {
  enum class Work { Open, Change };
  enum class End { Exit, ShutdownAndExit, EndOfInput };
  struct Case {
    const char* name;
    std::string text;
    Work work;
    End end;
    int status;
  };
  // 2 << 20 is 2,097,152 bytes, about 2 MiB for each module.
  const std::string functions = many_functions(2 << 20);
  const std::string long_function = one_long_function(2 << 20);
  const Case cases[] = {
      {"exit during an open", functions, Work::Open, End::Exit, 1},
      {"end of input during an open", functions, Work::Open, End::EndOfInput, 0},
      {"shutdown and exit during an open", functions, Work::Open, End::ShutdownAndExit, 0},
      {"end of input during an open of one long function", long_function, Work::Open, End::EndOfInput, 0},
      {"exit during a change of one long function", long_function, Work::Change, End::Exit, 1},
      {"end of input during a change of one long function", long_function, Work::Change, End::EndOfInput, 0},
  };
  const std::string uri = "file:///large.wat";
  auto for_document = [&](const json::object& m) { return m.at("params").at("uri") == json::value(uri); };
  constexpr auto GENEROUS = std::chrono::seconds(120);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LspTestClient client;
    ASSERT_TRUE(client.initialize());
    client.open_document(uri, c.text);
    if (c.work == Work::Change) {
      // The open's immediate and delayed publications; then a parameter
      // added to the function's header, which checks the whole function
      // again.
      ASSERT_TRUE(client.wait_notification("textDocument/publishDiagnostics", GENEROUS, for_document));
      ASSERT_TRUE(client.wait_notification("textDocument/publishDiagnostics", GENEROUS, for_document));
      const json::object at{{"line", 1}, {"character", 13}};
      client.notify("textDocument/didChange",
                    json::object{{"textDocument", json::object{{"uri", uri}, {"version", 2}}},
                                 {"contentChanges", json::array{json::object{
                                                        {"range", json::object{{"start", at}, {"end", at}}},
                                                        {"text", " (param $q i32)"}}}}});
    }
    switch (c.end) {
      case End::Exit:
        client.notify("exit", nullptr);
        break;
      case End::ShutdownAndExit: {
        // The generous timeout allows the answer to come late on a loaded machine; the answer
        // itself is a null result.
        auto answer = client.call("shutdown", nullptr, GENEROUS);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->at("result"), nullptr);
        client.notify("exit", nullptr);
        break;
      }
      case End::EndOfInput:
        client.close_stdin();
        break;
    }
    // Exit without shutdown ends with 1; shutdown then exit, or end of input, ends with 0.
    EXPECT_EQ(client.wait_exit(GENEROUS), std::optional<int>(c.status));
    // A zero timeout looks only at messages already received; any publication for the document
    // still unread fails the case.
    EXPECT_FALSE(client.wait_notification("textDocument/publishDiagnostics", std::chrono::milliseconds(0),
                                          for_document))
        << "published after the end";
    EXPECT_EQ(client.stray_output(), "");
  }
}

// A shutdown read right behind a long message that is still being parsed
// is answered without waiting for it; the message is served as one from
// before the shutdown, and the exit that follows ends the process.
TEST(ProtocolTest, AShutdownBehindALongMessageServesItAsBefore) {
  LspTestClient client;
  ASSERT_TRUE(client.initialize());
  const std::string uri = "file:///long.wat";
  // 3 << 20 is 3,145,728 bytes, so parsing this open is still running when the shutdown is read.
  client.open_document(uri, many_functions(3 << 20));
  auto answer = client.call("shutdown", nullptr, std::chrono::seconds(120));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->at("result"), nullptr);
  auto published = client.wait_notification(
      "textDocument/publishDiagnostics", std::chrono::seconds(120),
      [&](const json::object& m) { return m.at("params").at("uri") == json::value(uri); });
  ASSERT_TRUE(published);
  // The module is valid, so the open served as before the shutdown publishes an empty list.
  EXPECT_EQ(published->at("params").at("diagnostics"), json::array{});
  client.notify("exit", nullptr);
  // Status 0, since a shutdown came before the exit.
  EXPECT_EQ(client.wait_exit(std::chrono::seconds(120)), std::optional<int>(0));
}

}  // namespace
}  // namespace quarnel
