// Hover through the protocol: an open document's instructions, types,
// annotations and definitions, with positions in UTF-16 code units.

#include <chrono>
#include <string>
#include <thread>

#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include "features/hover_docs.h"
#include "support/lsp_test_client.h"

namespace quarnel {
namespace {

namespace json = boost::json;
using testing::LspTestClient;

const char* const URI = "file:///hover.wat";

// Line 13 holds a character outside the Basic Multilingual Plane (4 bytes, 2
// UTF-16 units) before "$double".
const char* const DOCUMENT =
    "(module\n"
    "  ;; Doubles its argument.\n"
    "  (func $double (param $x i32) (result i32)\n"
    "    (local $tmp i32)\n"
    "    (block $done\n"
    "      local.get $x\n"
    "      local.set $tmp\n"
    "      br $done)\n"
    "    local.get $tmp\n"
    "    i32.const 2\n"
    "    i32.mul)\n"
    "  (type $pair (func (param i32 i32)))\n"
    "  (@custom \"meta\" \"data\")\n"
    "  (export \"\xF0\x9F\x98\x80\" (func $double)))\n";

json::value hover_params(std::string_view uri, int line, int character) {
  return json::object{{"textDocument", json::object{{"uri", uri}}},
                      {"position", json::object{{"line", line}, {"character", character}}}};
}

json::value markdown(std::string_view value) {
  return json::object{{"contents", json::object{{"kind", "markdown"}, {"value", value}}}};
}

json::value hover(LspTestClient& client, std::string_view uri, int line, int character) {
  auto response = client.call("textDocument/hover", hover_params(uri, line, character));
  if (!response || !response->contains("result")) {
    ADD_FAILURE() << "no hover answer at " << line << ":" << character;
    return nullptr;
  }
  return response->at("result");
}

TEST(HoverE2E, AnswersFromTheOpenDocument) {
  LspTestClient client;
  ASSERT_TRUE(client.initialize());
  client.open_document(URI, DOCUMENT);
  // The document is analysed once its diagnostics are published; it is
  // stored right after, so ask until the first answer comes.
  ASSERT_TRUE(client.wait_notification("textDocument/publishDiagnostics"));
  auto deadline = std::chrono::steady_clock::now() + testing::DEFAULT_TIMEOUT;
  while (hover(client, URI, 0, 1).is_null() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  const std::string signature = "```wat\n(func $double (param $x i32) (result i32))\n```";
  struct Case {
    int line, character;
    json::value expected;
  };
  const Case cases[] = {
      {0, 1, markdown(*lookup_doc(KEYWORD_DOCS, "module"))},
      {10, 6, markdown(*lookup_doc(KEYWORD_DOCS, "i32.mul"))},
      {11, 10, markdown("```wat\n(type $pair (func (param i32 i32)))\n```")},
      {12, 5, markdown("**@custom** (annotation)\n\n" + std::string(*lookup_doc(ANNOTATION_DOCS, "custom")))},
      {2, 10, markdown(signature + "\n\n---\n\nDoubles its argument.")},
      {5, 17, markdown("```wat\n(param $x i32)\n```")},
      {8, 16, markdown("```wat\n(local $tmp i32)\n```")},
      {7, 10, markdown("```wat\n(block $done)\n```\nDefined at line 5")},
      // After the emoji (2 units, 4 bytes) "$double" spans characters 21 to
      // 28; read as a byte column, character 22 would fall just after "func".
      {13, 22, markdown(signature + "\n\n---\n\nDoubles its argument.")},
      {13, 20, markdown(*lookup_doc(KEYWORD_DOCS, "func"))},
      {1, 8, nullptr},                                        // inside a comment
      {3, 0, nullptr},                                        // no word
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hover(client, URI, c.line, c.character), c.expected) << c.line << ":" << c.character;
  }
  EXPECT_EQ(hover(client, "file:///other.wat", 0, 1), json::value(nullptr));
}

}  // namespace
}  // namespace quarnel
