// Documents whose lines end in a lone "\r" (or mix "\r", "\r\n" and "\n"),
// through the protocol: every position the server takes or gives counts all
// three as line ends.

#include <array>
#include <chrono>
#include <string>
#include <vector>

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

// "name line:character" of each function of a document's outline, at its name.
std::vector<std::string> outline_names(LspTestClient& client, const std::string& uri) {
  std::vector<std::string> names;
  json::value outline = result(client, "textDocument/documentSymbol",
                               json::object{{"textDocument", json::object{{"uri", uri}}}});
  if (!outline.is_array()) {
    ADD_FAILURE() << "no outline: " << json::serialize(outline);
    return names;
  }
  for (const json::value& symbol : outline.as_array()) {
    const json::value& start = symbol.at("selectionRange").at("start");
    names.push_back(std::string(symbol.at("name").as_string()) + " " + json::serialize(start.at("line")) + ":" +
                    json::serialize(start.at("character")));
  }
  return names;
}

// A ranged change whose ends lie past the end of their lines takes them at
// the end of the line's characters, before its line end, whichever line end
// that is: the line end stays whole, and the server's text stays the
// editor's.
TEST(LineEnds, ChangesPastTheEndOfALineLandBeforeItsLineEnd) {
  struct Case {
    const char* name;
    json::value range;
    const char* text;
    std::vector<std::string> outline;  // of "(module|  (func $a)|  (func $b))|", | the line end
  };
  const Case cases[] = {
      {"insertion past the end of the first line", range(0, 50, 0, 50), " ", {"$a 1:8", "$b 2:8"}},
      // A line comment would take the next line too if it were put after the
      // line end's first byte.
      {"comment written to the end of the first line", range(0, 7, 0, 50), " ;; note", {"$a 1:8", "$b 2:8"}},
      {"deletion from past a line's end to the next line's start joins the two", range(1, 50, 2, 0), "",
       {"$a 1:8", "$b 1:19"}},
      {"replacement ending past a line's end keeps that line end", range(1, 2, 1, 50), "(func $c)",
       {"$c 1:8", "$b 2:8"}},
  };
  LspTestClient client;
  ASSERT_TRUE(client.initialize());
  int document = 0;
  for (const char* end : {"\n", "\r\n", "\r"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.name << ", line end " << json::serialize(json::value(end)));
      const std::string uri = "file:///line-ends-" + std::to_string(++document) + ".wat";
      client.open_document(uri, std::string("(module") + end + "  (func $a)" + end + "  (func $b))" + end);
      client.notify("textDocument/didChange",
                    json::object{{"textDocument", json::object{{"uri", uri}, {"version", 2}}},
                                 {"contentChanges", json::array{json::object{{"range", c.range}, {"text", c.text}}}}});
      EXPECT_EQ(outline_names(client, uri), c.outline);
    }
  }
}

TEST(LineEnds, LoneCarriageReturns) { check_fixture(fixture({"\r", "\r", "\r", "\r"})); }

TEST(LineEnds, AllThreeLineEndsMixed) { check_fixture(fixture({"\r\n", "\r", "\n", "\r"})); }

}  // namespace
}  // namespace quarnel
