// A half-typed expression through the protocol, opened whole and typed key by
// key: the outline keeps the functions after it, completion offers them,
// hover, definition and references find them, and the syntax errors stay
// where the text is broken.

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <string_view>
#include <thread>

#include <boost/json/serialize.hpp>

#include "support/lsp_test_client.h"

namespace quarnel {
namespace {

namespace json = boost::json;
using namespace std::chrono_literals;
using testing::LspTestClient;

constexpr std::string_view URI = "file:///typing.wat";

const char* const INTACT =
    "(module\n"
    "  (func $a (result i32)\n"
    "    (i32.const 0))\n"
    "  (func $b (result i32) (i32.const 1))\n"
    "  (func $c (result i32) (call $b)))\n";
constexpr std::string_view TYPED = "(drop (call $";
const char* const BROKEN =
    "(module\n"
    "  (func $a (result i32)\n"
    "    (drop (call $\n"
    "    (i32.const 0))\n"
    "  (func $b (result i32) (i32.const 1))\n"
    "  (func $c (result i32) (call $b)))\n";

class TypingE2E : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(client_.initialize()); }

  json::value request(std::string_view method, json::object params) {
    params["textDocument"] = json::object{{"uri", URI}};
    auto response = client_.call(method, params);
    if (!response || !response->contains("result")) return nullptr;
    return response->at("result");
  }

  // The function names of the outline.
  std::set<std::string> outline() {
    std::set<std::string> names;
    json::value symbols = request("textDocument/documentSymbol", {});
    if (!symbols.is_array()) return names;
    for (const json::value& symbol : symbols.as_array())
      if (symbol.at("detail").as_string().starts_with("(")) names.insert(std::string(symbol.at("name").as_string()));
    return names;
  }

  std::set<std::string> completion_after_call() {
    std::set<std::string> labels;
    json::value items =
        request("textDocument/completion", {{"position", json::object{{"line", 2}, {"character", 17}}}});
    if (!items.is_array()) return labels;
    for (const json::value& item : items.as_array()) labels.insert(std::string(item.at("label").as_string()));
    return labels;
  }

  // Waits for a publication that reports "Missing )" at the "(drop" (typing
  // gets there at its second "(") and checks it; then asks until the answers
  // come from the whole broken text (a request may still be served from a
  // text before the last change).
  void expect_recovered() {
    auto published = client_.wait_notification("textDocument/publishDiagnostics", 10s, [](const json::object& m) {
      for (const json::value& d : m.at("params").at("diagnostics").as_array())
        if (d.at("message") == "Missing )" && d.at("range").at("start").at("line") == 2) return true;
      return false;
    });
    ASSERT_TRUE(published);
    for (const json::value& d : published->at("params").at("diagnostics").as_array()) {
      std::int64_t start = d.at("range").at("start").at("line").as_int64();
      std::int64_t end = d.at("range").at("end").at("line").as_int64();
      std::string_view message = d.at("message").as_string();
      if (message.starts_with("Syntax error") || message.starts_with("Missing")) {
        EXPECT_GE(start, 2) << json::serialize(d);
        EXPECT_LE(end, 3) << json::serialize(d);
      }
      // Nothing about $b and $c; the cut $a may miss its result.
      EXPECT_LE(end, 3) << json::serialize(d);
    }
    const std::set<std::string> functions = {"$a", "$b", "$c"};
    const std::set<std::string> names = {"a", "b", "c"};
    for (int attempt = 0; attempt < 200 && (outline() != functions || completion_after_call() != names); ++attempt)
      std::this_thread::sleep_for(10ms);
    EXPECT_EQ(outline(), functions);
    EXPECT_EQ(completion_after_call(), names);

    // On "$b" in the body of $c.
    json::object on_b{{"position", json::object{{"line", 5}, {"character", 31}}}};
    json::value hover = request("textDocument/hover", on_b);
    ASSERT_TRUE(hover.is_object()) << json::serialize(hover);
    EXPECT_NE(json::serialize(hover).find("(func $b (result i32))"), std::string::npos) << json::serialize(hover);
    json::value definition = request("textDocument/definition", on_b);
    ASSERT_TRUE(definition.is_object()) << json::serialize(definition);
    EXPECT_EQ(definition.at("range").at("start"), (json::object{{"line", 4}, {"character", 8}}));
    on_b["context"] = json::object{{"includeDeclaration", true}};
    json::value references = request("textDocument/references", on_b);
    ASSERT_TRUE(references.is_array()) << json::serialize(references);
    EXPECT_EQ(references.as_array().size(), 2u);
  }

  LspTestClient client_;
};

TEST_F(TypingE2E, OpenedWhole) {
  client_.open_document(URI, BROKEN);
  expect_recovered();
}

TEST_F(TypingE2E, TypedKeyByKey) {
  client_.open_document(URI, INTACT);
  ASSERT_TRUE(client_.wait_notification("textDocument/publishDiagnostics"));
  // A new line before the body, then the expression one key at a time.
  json::array changes;
  auto insert = [&](int line, int character, std::string_view text) {
    json::object position{{"line", line}, {"character", character}};
    client_.notify("textDocument/didChange",
                   json::object{{"textDocument", json::object{{"uri", URI}, {"version", 2}}},
                                {"contentChanges", json::array{json::object{
                                                       {"range", json::object{{"start", position}, {"end", position}}},
                                                       {"text", text}}}}});
  };
  insert(2, 0, "    \n");
  for (std::size_t i = 0; i < TYPED.size(); ++i) insert(2, static_cast<int>(4 + i), TYPED.substr(i, 1));
  expect_recovered();
}

}  // namespace
}  // namespace quarnel
