// Documents whose lines end in a lone "\r" (or mix "\r", "\r\n" and "\n"),
// through the protocol: every position the server takes or gives counts all
// three as line ends.

#include <array>
#include <chrono>
#include <string>

#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include "support/lsp_test_client.h"

namespace quarnel {
namespace {

namespace json = boost::json;
using namespace std::chrono_literals;
using testing::LspTestClient;

// Answers and publications may come late on a loaded machine.
constexpr std::chrono::milliseconds TIMEOUT = 60s;

const std::string URI = "file:///line-ends.wat";

// The fixture's five lines, joined by the given line ends.
std::string fixture(const std::array<const char*, 4>& ends) {
  return std::string("(module") + ends[0] + "  (func $f (result i32) i32.const 1)" + ends[1] +
         "  (func $g (result i32)" + ends[2] + "    call $f" + ends[3] + "    local.get $missing drop))";
}

json::value position(int line, int character) { return json::object{{"line", line}, {"character", character}}; }

json::value range(int start_line, int start_character, int end_line, int end_character) {
  return json::object{{"start", position(start_line, start_character)}, {"end", position(end_line, end_character)}};
}

json::object at(int line, int character) {
  return json::object{{"textDocument", json::object{{"uri", URI}}}, {"position", position(line, character)}};
}

json::array published(LspTestClient& client) {
  auto notification = client.wait_notification("textDocument/publishDiagnostics", TIMEOUT);
  if (!notification) {
    ADD_FAILURE() << "no diagnostics published";
    return {};
  }
  return notification->at("params").at("diagnostics").as_array();
}

const json::object* with_source(const json::array& diagnostics, std::string_view source) {
  for (const json::value& d : diagnostics)
    if (d.at("source").as_string() == source) return &d.as_object();
  return nullptr;
}

json::value result(LspTestClient& client, std::string_view method, json::object params) {
  auto response = client.call(method, std::move(params), TIMEOUT);
  if (!response || !response->contains("result")) {
    ADD_FAILURE() << method << ": no result";
    return nullptr;
  }
  return response->at("result");
}

void check_fixture(const std::string& text) {
  LspTestClient client;
  ASSERT_TRUE(client.initialize());
  client.open_document(URI, text);

  // The unknown local lies on line 4, characters 14 to 22.
  json::array now = published(client);
  const json::object* finding = with_source(now, "quarnel");
  ASSERT_TRUE(finding) << json::serialize(now);
  EXPECT_EQ(finding->at("range"), range(4, 14, 4, 22)) << json::serialize(now);
  for (const json::value& d : now) EXPECT_EQ(d.at("range").at("start").at("line"), 4) << json::serialize(d);

  // So does the reference parser's error, and its message names line 5.
  json::array delayed = published(client);
  const json::object* reference = with_source(delayed, "wast-validator");
  ASSERT_TRUE(reference) << json::serialize(delayed);
  EXPECT_EQ(reference->at("range").at("start").at("line"), 4) << json::serialize(*reference);
  EXPECT_NE(reference->at("message").as_string().find("<anon>:5:"), json::string::npos)
      << json::serialize(*reference);

  // Hover and definition on "$f" in line 3.
  json::value hover = result(client, "textDocument/hover", at(3, 10));
  ASSERT_TRUE(hover.is_object()) << json::serialize(hover);
  EXPECT_NE(json::serialize(hover).find("(func $f"), std::string::npos) << json::serialize(hover);
  json::value definition = result(client, "textDocument/definition", at(3, 10));
  ASSERT_TRUE(definition.is_object()) << json::serialize(definition);
  EXPECT_EQ(definition.at("range"), range(1, 8, 1, 10));

  // Folding ranges and symbols give lines as the editor counts them.
  json::value folding = result(client, "textDocument/foldingRange",
                               json::object{{"textDocument", json::object{{"uri", URI}}}});
  EXPECT_NE(json::serialize(folding).find(R"("startLine":2,"endLine":4)"), std::string::npos)
      << json::serialize(folding);

  // An edit at a position of line 4 removes the unknown local.
  client.notify("textDocument/didChange",
                json::object{{"textDocument", json::object{{"uri", URI}, {"version", 2}}},
                             {"contentChanges", json::array{json::object{{"range", range(4, 4, 4, 27)},
                                                                         {"text", "nop"}}}}});
  json::array after = published(client);
  EXPECT_EQ(after, json::array{}) << json::serialize(after);
}

TEST(LineEnds, LoneCarriageReturns) { check_fixture(fixture({"\r", "\r", "\r", "\r"})); }

TEST(LineEnds, AllThreeLineEndsMixed) { check_fixture(fixture({"\r\n", "\r", "\n", "\r"})); }

}  // namespace
}  // namespace quarnel
