// A document nested 100,000 blocks deep through the real server: it is
// published without a false finding, every request on it is answered, a
// change at the innermost point gives its one finding, and the server keeps
// running throughout.

#include <optional>
#include <string>
#include <string_view>

#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include "support/lsp_test_client.h"

namespace quarnel {
namespace {

namespace json = boost::json;
using namespace std::chrono_literals;
using testing::LspTestClient;

constexpr std::size_t DEPTH = 100'000;
// Each answer on a document of this size may take seconds on a loaded machine.
constexpr std::chrono::milliseconds TIMEOUT = 120s;
constexpr std::string_view URI = "file:///deep.wat";

std::string deep_document() {
  std::string text = "(module\n(func $f (param $p i32) (result i32)\n";
  for (std::size_t i = 0; i < DEPTH; ++i) text += "(block $l (result i32)\n";
  text += "(i32.add (local.get $p) (i32.const 7))\n";
  for (std::size_t i = 0; i < DEPTH; ++i) text += ")\n";
  text += "))\n";
  return text;
}

// The innermost line: "(i32.add (local.get $p) (i32.const 7))".
constexpr int INNER_LINE = 2 + static_cast<int>(DEPTH);

json::value position(int line, int character) { return json::object{{"line", line}, {"character", character}}; }

json::array publication(LspTestClient& client) {
  auto message = client.wait_notification("textDocument/publishDiagnostics", TIMEOUT, [](const json::object& m) {
    const json::value& uri = m.at("params").at("uri");
    return uri.is_string() && uri.as_string() == URI;
  });
  if (!message) {
    ADD_FAILURE() << "no diagnostics published";
    return {};
  }
  return message->at("params").at("diagnostics").as_array();
}

// The result of a request at a position, or of one on the whole document.
std::optional<json::value> answer(LspTestClient& client, std::string_view method,
                                  std::optional<json::value> at = std::nullopt) {
  json::object params{{"textDocument", json::object{{"uri", URI}}}};
  if (at) params["position"] = *at;
  if (method == "textDocument/references") params["context"] = json::object{{"includeDeclaration", true}};
  if (method == "textDocument/rename") params["newName"] = "$q";
  std::optional<json::object> response = client.call(method, params, TIMEOUT);
  if (!response) return std::nullopt;
  EXPECT_FALSE(response->contains("error")) << method << ": " << json::serialize(*response);
  const json::value* result = response->if_contains("result");
  return result ? std::optional<json::value>(*result) : std::nullopt;
}

TEST(DeepDocument, IsAnalysedAndAnsweredThroughTheProtocol) {
  LspTestClient client;
  ASSERT_TRUE(client.initialize());
  client.open_document(URI, deep_document());
  // At once, then the delayed run with the reference parser's verdict.
  EXPECT_EQ(publication(client), json::array{});
  EXPECT_EQ(publication(client), json::array{});

  // On "local.get $p" and on "i32.const" at the innermost point.
  const json::value on_name = position(INNER_LINE, 20);
  const json::value on_const = position(INNER_LINE, 27);
  std::optional<json::value> hover = answer(client, "textDocument/hover", on_const);
  ASSERT_TRUE(hover);
  EXPECT_TRUE(hover->is_object()) << json::serialize(*hover);
  EXPECT_TRUE(answer(client, "textDocument/completion", on_const));
  EXPECT_TRUE(answer(client, "textDocument/signatureHelp", on_const));
  std::optional<json::value> definition = answer(client, "textDocument/definition", on_name);
  ASSERT_TRUE(definition);
  EXPECT_FALSE(definition->is_null());
  std::optional<json::value> references = answer(client, "textDocument/references", on_name);
  ASSERT_TRUE(references && references->is_array());
  EXPECT_EQ(references->as_array().size(), 2u);  // the declaration and the read
  EXPECT_TRUE(answer(client, "textDocument/prepareRename", on_name));
  EXPECT_TRUE(answer(client, "textDocument/rename", on_name));
  std::optional<json::value> folding = answer(client, "textDocument/foldingRange");
  ASSERT_TRUE(folding && folding->is_array());
  EXPECT_GE(folding->as_array().size(), DEPTH);
  EXPECT_TRUE(answer(client, "textDocument/documentSymbol"));

  // "i32.const" becomes "f32.const": one type mismatch at the innermost point.
  json::object edit{{"range", json::object{{"start", position(INNER_LINE, 25)}, {"end", position(INNER_LINE, 28)}}},
                    {"text", "f32"}};
  client.notify("textDocument/didChange",
                json::object{{"textDocument", json::object{{"uri", URI}, {"version", 2}}},
                             {"contentChanges", json::array{edit}}});
  for (int run = 0; run < 2; ++run) {
    json::array found = publication(client);
    ASSERT_EQ(found.size(), 1u) << json::serialize(found);
    EXPECT_EQ(found[0].at("range").at("start").at("line"), INNER_LINE) << json::serialize(found);
  }
  EXPECT_TRUE(answer(client, "textDocument/hover", on_const));
  client.close_stdin();
  std::optional<int> status = client.wait_exit(TIMEOUT);
  ASSERT_TRUE(status);
  EXPECT_LT(*status, 128);  // not ended by a signal
}

}  // namespace
}  // namespace quarnel
