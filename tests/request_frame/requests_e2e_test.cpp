// The nine editor requests through the protocol, for documents that are not
// open: every one answers null, but rename, which answers an error (a null
// rename would look like one made), and only references logs a warning.

#include <string>
#include <vector>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include "support/lsp_test_client.h"

namespace quarnel {
namespace {

namespace json = boost::json;
using testing::LspTestClient;

json::object params_for(std::string_view method, std::string_view uri) {
  json::object params{{"textDocument", json::object{{"uri", uri}}}};
  if (method == "textDocument/documentSymbol" || method == "textDocument/foldingRange") return params;
  params["position"] = json::object{{"line", 0}, {"character", 1}};
  if (method == "textDocument/references") params["context"] = json::object{{"includeDeclaration", true}};
  if (method == "textDocument/rename") params["newName"] = "$renamed";
  return params;
}

const char* const REQUESTS[] = {
    "textDocument/hover",          "textDocument/completion",   "textDocument/signatureHelp",
    "textDocument/definition",     "textDocument/references",   "textDocument/documentSymbol",
    "textDocument/prepareRename",  "textDocument/rename",       "textDocument/foldingRange",
};

int warnings_logged(LspTestClient& client) {
  int warnings = 0;
  for (const json::object& message : client.pending_messages()) {
    if (!message.contains("method") || message.at("method") != "window/logMessage") continue;
    // References and rename log each request (type 3) before they look for
    // the document.
    if (message.at("params").at("type") == 3) continue;
    EXPECT_EQ(message.at("params"), json::parse(R"({"type":2,"message":"No document/symbols/tree found"})"));
    ++warnings;
  }
  return warnings;
}

TEST(RequestsE2E, DocumentsNotOpenAnswerNullButRename) {
  LspTestClient client;
  ASSERT_TRUE(client.initialize());
  ASSERT_TRUE(client.wait_notification("window/logMessage"));  // the start-up line
  client.open_document("file:///closed.wat", "(module (func $f))");
  client.notify("textDocument/didClose", json::object{{"textDocument", json::object{{"uri", "file:///closed.wat"}}}});
  for (const char* uri : {"file:///never.wat", "file:///closed.wat"}) {
    for (const char* method : REQUESTS) {
      auto response = client.call(method, params_for(method, uri));
      ASSERT_TRUE(response) << method;
      if (std::string_view(method) == "textDocument/rename") {
        ASSERT_TRUE(response->contains("error")) << json::serialize(*response);
        EXPECT_EQ(response->at("error"), json::parse(R"({"code":-32803,"message":"no symbol to rename here"})"));
        continue;
      }
      ASSERT_TRUE(response->contains("result")) << method << " " << json::serialize(*response);
      EXPECT_EQ(response->at("result"), json::value(nullptr)) << method << " " << uri;
    }
  }
  EXPECT_EQ(warnings_logged(client), 2);  // the references requests only
}

}  // namespace
}  // namespace quarnel
