// Every answer describes the text the editor sent before the request: a
// request sent right behind changes (in the same write, or in writes of
// their own without a pause) is answered on the state after them, never on
// an earlier one nor on a mix of two. Through the protocol.

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include "native/lsp/framing.h"
#include "support/lsp_test_client.h"

namespace quarnel {
namespace {

namespace json = boost::json;
using namespace std::chrono_literals;
using testing::LspTestClient;

constexpr std::chrono::milliseconds TIMEOUT = 60s;

json::value document(std::string_view uri) { return json::object{{"uri", uri}}; }

json::value at(std::string_view uri, int line, int character) {
  return json::object{{"textDocument", document(uri)},
                      {"position", json::object{{"line", line}, {"character", character}}}};
}

std::string frame(const json::value& message) { return lsp::encode_frame(json::serialize(message)); }

// A didChange that replaces the whole text, framed.
std::string whole_change(std::string_view uri, std::string_view text) {
  return frame(json::object{
      {"jsonrpc", "2.0"},
      {"method", "textDocument/didChange"},
      {"params", json::object{{"textDocument", json::object{{"uri", uri}, {"version", 2}}},
                              {"contentChanges", json::array{json::object{{"text", text}}}}}}});
}

std::string request_frame(std::int64_t id, std::string_view method, const json::value& params) {
  return frame(json::object{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
}

// One request of the table: its method and parameters for a document.
struct Request {
  const char* method;
  json::value (*params)(std::string_view uri);
};

// The position on "$x" in the call of TEXT_A; in TEXT_B the same place lies
// on "$main" of the line above the call.
json::value on_call(std::string_view uri) { return at(uri, 4, 11); }

const Request REQUESTS[] = {
    {"textDocument/hover", on_call},
    {"textDocument/completion", on_call},
    {"textDocument/signatureHelp", on_call},
    {"textDocument/definition", on_call},
    {"textDocument/references",
     [](std::string_view uri) {
       json::value params = on_call(uri);
       params.as_object()["context"] = json::object{{"includeDeclaration", true}};
       return params;
     }},
    {"textDocument/documentSymbol", [](std::string_view uri) { return json::value(json::object{{"textDocument", document(uri)}}); }},
    {"textDocument/prepareRename", on_call},
    {"textDocument/rename",
     [](std::string_view uri) {
       json::value params = on_call(uri);
       params.as_object()["newName"] = "$renamed";
       return params;
     }},
    {"textDocument/foldingRange", [](std::string_view uri) { return json::value(json::object{{"textDocument", document(uri)}}); }},
};

const std::string TEXT_A =
    "(module\n"
    "  (func $x (param i32) (result i32)\n"
    "    local.get 0)\n"
    "  (func $main (result i32)\n"
    "    (call $x (i32.const 1))))\n";
// TEXT_A with one function more in front: every line below moves down one.
const std::string TEXT_B =
    "(module\n"
    "  (func $y (param i64))\n"
    "  (func $x (param i32) (result i32)\n"
    "    local.get 0)\n"
    "  (func $main (result i32)\n"
    "    (call $x (i32.const 1))))\n";

// The diagnostics of the next publication for `uri`.
std::optional<json::array> publication(LspTestClient& client, std::string_view uri,
                                       std::chrono::milliseconds timeout = TIMEOUT) {
  auto message = client.wait_notification("textDocument/publishDiagnostics", timeout, [&](const json::object& m) {
    return m.at("params").at("uri") == json::value(uri);
  });
  if (!message) return std::nullopt;
  return message->at("params").at("diagnostics").as_array();
}

// The result of a request, or a description of what came instead.
json::value result_of(const std::optional<json::object>& response) {
  if (!response) return "no answer";
  if (!response->contains("result")) return json::value(json::serialize(*response));
  return response->at("result");
}

TEST(RequestOrder, EveryRequestAfterAChangeInTheSameWriteSeesTheChange) {
  LspTestClient client;
  ASSERT_TRUE(client.initialize());
  const std::string uri = "file:///race.wat";
  client.open_document(uri, TEXT_A);
  ASSERT_TRUE(publication(client, uri));
  // The settled answers of each text.
  std::vector<json::value> settled_a, settled_b;
  for (const Request& r : REQUESTS) settled_a.push_back(result_of(client.call(r.method, r.params(uri), TIMEOUT)));
  client.send_raw(whole_change(uri, TEXT_B));
  ASSERT_TRUE(publication(client, uri));
  for (const Request& r : REQUESTS) settled_b.push_back(result_of(client.call(r.method, r.params(uri), TIMEOUT)));
  for (std::size_t i = 0; i < std::size(REQUESTS); ++i) {
    ASSERT_NE(settled_a[i], settled_b[i]) << REQUESTS[i].method << ": the two texts must answer differently";
    ASSERT_NE(settled_a[i], nullptr) << REQUESTS[i].method;
  }

  constexpr int ROUNDS = 100;
  std::int64_t id = 1000;
  for (int round = 0; round < ROUNDS; ++round) {
    const bool to_a = round % 2 == 0;
    // All nine behind one change, in one write.
    std::string write = whole_change(uri, to_a ? TEXT_A : TEXT_B);
    for (const Request& r : REQUESTS) write += request_frame(id++, r.method, r.params(uri));
    client.send_raw(write);
    for (std::size_t i = 0; i < std::size(REQUESTS); ++i) {
      json::value got = result_of(client.wait_response(id - static_cast<std::int64_t>(std::size(REQUESTS) - i), TIMEOUT));
      ASSERT_EQ(got, to_a ? settled_a[i] : settled_b[i]) << REQUESTS[i].method << " in round " << round;
    }
  }
}

TEST(RequestOrder, AHoverSentWithTheChangeNeverMixesTwoVersions) {
  LspTestClient client;
  ASSERT_TRUE(client.initialize());
  const std::string uri = "file:///torn.wat";
  const std::string before = "(module (func $x (param i32)))";
  const std::string after = "(module (func $y) (func $x (param i64)))";
  client.open_document(uri, before);
  ASSERT_TRUE(publication(client, uri));
  std::int64_t id = 1;
  for (int round = 0; round < 50; ++round) {
    // A hover on "$y" of the new text, sent with the change that makes it.
    client.send_raw(whole_change(uri, after) + request_frame(id, "textDocument/hover", at(uri, 0, 15)));
    json::value hover = result_of(client.wait_response(id++, TIMEOUT));
    ASSERT_TRUE(hover.is_object()) << json::serialize(hover);
    const std::string text(hover.at("contents").at("value").as_string());
    EXPECT_NE(text.find("$y"), std::string::npos) << text;
    EXPECT_EQ(text.find("i64"), std::string::npos) << text;
    client.send_raw(whole_change(uri, before));
  }
}

TEST(RequestOrder, ChangesInWritesOfTheirOwnAreAllSeenByTheNextRequest) {
  LspTestClient client;
  ASSERT_TRUE(client.initialize());
  const std::string uri = "file:///typed.wat";
  client.open_document(uri, "(module\n  (func\n    \n  ))\n");
  ASSERT_TRUE(publication(client, uri));
  auto insert = [&](int character, std::string_view text) {
    json::object position{{"line", 2}, {"character", character}};
    client.notify("textDocument/didChange",
                  json::object{{"textDocument", json::object{{"uri", uri}, {"version", 2}}},
                               {"contentChanges", json::array{json::object{
                                                      {"range", json::object{{"start", position}, {"end", position}}},
                                                      {"text", text}}}}});
  };
  const std::string typed = "(i32.";
  for (int round = 0; round < 20; ++round) {
    // "(i32." typed one character a write, then completion at once.
    for (std::size_t i = 0; i < typed.size(); ++i) insert(4 + static_cast<int>(i), typed.substr(i, 1));
    json::value items = result_of(client.call("textDocument/completion", at(uri, 2, 9), TIMEOUT));
    ASSERT_TRUE(items.is_array()) << json::serialize(items);
    bool add = false;
    for (const json::value& item : items.as_array()) add = add || item.at("label") == "add";
    EXPECT_TRUE(add) << "round " << round << ": " << json::serialize(items).substr(0, 300);
    // Deleted again in one change.
    json::object start{{"line", 2}, {"character", 4}}, end{{"line", 2}, {"character", 9}};
    client.notify("textDocument/didChange",
                  json::object{{"textDocument", json::object{{"uri", uri}, {"version", 3}}},
                               {"contentChanges", json::array{json::object{
                                                      {"range", json::object{{"start", start}, {"end", end}}},
                                                      {"text", ""}}}}});
  }
  // The text ends as it began: the last publication has no finding.
  auto symbols = result_of(client.call("textDocument/documentSymbol", json::object{{"textDocument", document(uri)}}));
  EXPECT_TRUE(symbols.is_array());
}

// A document of `bytes` bytes or more with a finding in every function, so
// that its analysis and delayed run take a while and publish a long list.
std::string large_document(std::size_t bytes) {
  std::string text = "(module\n";
  for (int i = 0; text.size() < bytes; ++i)
    text += "  (func $f" + std::to_string(i) + " (result i32)\n    i64.const 1)\n";
  return text + ")\n";
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif

TEST(RequestOrder, ACloseWhileTheDelayedRunComputesIsTheLastPublication) {
  LspTestClient client;
  ASSERT_TRUE(client.initialize());
  const std::string uri = "file:///closing.wat";
  const std::string text = large_document(SANITIZED ? 256 * 1024 : 1024 * 1024);
  for (int round = 0; round < 3; ++round) {
    client.open_document(uri, text);
    auto immediate = publication(client, uri, 600s);
    ASSERT_TRUE(immediate);
    ASSERT_FALSE(immediate->empty());
    // Close around the time the delayed run starts computing.
    std::this_thread::sleep_for(std::chrono::milliseconds(450 + 50 * round));
    client.notify("textDocument/didClose", json::object{{"textDocument", document(uri)}});
    // Whatever came before it, the empty list comes, and nothing after it.
    std::optional<json::array> last;
    while (auto next = publication(client, uri, last && last->empty() ? 3s : 600s)) last = std::move(next);
    ASSERT_TRUE(last);
    EXPECT_TRUE(last->empty()) << "round " << round << ": " << last->size() << " diagnostics after the close";
  }
}

// Requests have places of their own beside the analyses, and those of one
// document never take them all: a hover of a small document is answered
// before the work on large ones ends. An outline of an analysed document is
// quick enough that a loaded machine may run one to its end before it reads
// the hover: that case passes when one of a few rounds answers the hover
// first (a hover that waits for the outlines never is).
TEST(RequestOrder, AHoverOnASmallDocumentIsAnsweredWhileLargeOnesAreWorkedOn) {
  struct Case {
    const char* name;
    int documents;  // large documents opened together
    int outlines;   // outlines asked together of the first, once it is analysed
  };
  const Case cases[] = {
      {"one large document opens", 1, 0},
      {"four large documents open", 4, 0},
      {"four outlines of a large document", 1, 4},
  };
  constexpr int OUTLINE_ROUNDS = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LspTestClient client;
    ASSERT_TRUE(client.initialize());
    const std::string small = "file:///small.wat";
    client.open_document(small, TEXT_A);
    ASSERT_TRUE(publication(client, small));
    std::vector<std::string> large;
    for (int i = 0; i < c.documents; ++i) large.push_back("file:///large" + std::to_string(i) + ".wat");
    const std::size_t size = c.documents > 1 ? 1024 * 1024 : 3 * 1024 * 1024;
    const std::string text = large_document(SANITIZED ? size / 4 : size);
    if (c.outlines == 0) {
      for (const std::string& uri : large) client.open_document(uri, text);
      auto hover = client.call("textDocument/hover", at(small, 4, 11), 600s);
      ASSERT_TRUE(hover);
      EXPECT_TRUE(hover->at("result").is_object());
      // Nothing of the large work had come before the hover's answer.
      for (const json::object& message : client.pending_messages()) {
        const json::value* method = message.if_contains("method");
        if (method && *method == "textDocument/publishDiagnostics") {
          const std::string uri(message.at("params").at("uri").as_string());
          EXPECT_TRUE(std::find(large.begin(), large.end(), uri) == large.end()) << uri << " was published first";
        }
      }
      for (const std::string& uri : large) ASSERT_TRUE(publication(client, uri, 600s));
      continue;
    }
    client.open_document(large.front(), text);
    ASSERT_TRUE(publication(client, large.front(), 600s));
    bool hover_first = false;
    for (int round = 0; round < OUTLINE_ROUNDS && !hover_first; ++round) {
      std::vector<json::value> outlines;
      for (int i = 0; i < c.outlines; ++i)
        outlines.push_back(client.request("textDocument/documentSymbol", json::object{{"textDocument", document(large.front())}}));
      auto hover = client.call("textDocument/hover", at(small, 4, 11), 600s);
      ASSERT_TRUE(hover);
      EXPECT_TRUE(hover->at("result").is_object());
      hover_first = true;
      for (const json::object& message : client.pending_messages()) {
        const json::value* id = message.if_contains("id");
        if (!message.contains("method") && id && std::find(outlines.begin(), outlines.end(), *id) != outlines.end())
          hover_first = false;
      }
      for (const json::value& id : outlines) ASSERT_TRUE(client.wait_response(id, 600s));
    }
    EXPECT_TRUE(hover_first) << "an outline was answered before the hover in each of " << OUTLINE_ROUNDS << " rounds";
  }
}

TEST(RequestOrder, EveryUriIsADocumentAndIsAnsweredUnderItsOwnSpelling) {
  const char* uris[] = {
      "file:///a b.wat", "file:///caf\xC3\xA9.wat", "file:///[x].wat", "file:///100%zz.wat",
      "untitled:Untitled-1", "file:///c%3A/work/a.wat", "file:///C:/work/b.wat", "not a uri at all",
  };
  LspTestClient client;
  ASSERT_TRUE(client.initialize());
  for (const char* uri : uris) {
    SCOPED_TRACE(uri);
    client.open_document(uri, "(module (func $f (result i32) (i64.const 1)))");
    auto diagnostics = publication(client, uri);
    ASSERT_TRUE(diagnostics);
    EXPECT_FALSE(diagnostics->empty());
    json::value params = at(uri, 0, 15);  // on "$f"
    params.as_object()["context"] = json::object{{"includeDeclaration", true}};
    auto references = result_of(client.call("textDocument/references", params));
    ASSERT_TRUE(references.is_array() && !references.as_array().empty()) << json::serialize(references);
    EXPECT_EQ(references.at(0).at("uri"), json::value(uri));
    client.notify("textDocument/didClose", json::object{{"textDocument", document(uri)}});
    auto closed = publication(client, uri);
    ASSERT_TRUE(closed);
    EXPECT_EQ(*closed, json::array{});
  }
  // Two spellings of one file reach one document; publications keep the
  // spelling of the open.
  const std::string opened = "file:///c%3A/work/one.wat";
  const std::string other = "file:///C:/work/one.wat";
  client.open_document(opened, "(module)");
  EXPECT_EQ(publication(client, opened), json::array{});
  client.send_raw(whole_change(other, "(module (func (result i32) (i64.const 1)))"));
  auto changed = publication(client, opened);
  ASSERT_TRUE(changed);
  EXPECT_FALSE(changed->empty());
  auto symbols = result_of(client.call("textDocument/documentSymbol", json::object{{"textDocument", document(other)}}));
  ASSERT_TRUE(symbols.is_array());
  EXPECT_EQ(symbols.as_array().size(), 1u) << json::serialize(symbols);
  client.notify("textDocument/didClose", json::object{{"textDocument", document(other)}});
  EXPECT_EQ(publication(client, opened), json::array{});
  EXPECT_EQ(publication(client, other), json::array{});
  // Nothing was ever published under a spelling the editor did not use.
  for (const json::object& message : client.pending_messages()) {
    const json::value* method = message.if_contains("method");
    if (!method || *method != "textDocument/publishDiagnostics") continue;
    const json::value& uri = message.at("params").at("uri");
    bool known = uri == json::value(opened) || uri == json::value(other);
    for (const char* u : uris) known = known || uri == json::value(u);
    EXPECT_TRUE(known) << json::serialize(uri);
  }
}

}  // namespace
}  // namespace quarnel
