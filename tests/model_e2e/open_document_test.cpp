// Opening a document publishes its syntax diagnostics and semantic findings
// at once, with ranges in UTF-16 code units.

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

// The diagnostics of the next publication for `uri`.
json::array published_for(LspTestClient& client, std::string_view uri) {
  // Skips publications for other URIs and waits, up to DEFAULT_TIMEOUT, for one whose params.uri
  // equals `uri`.
  auto notification = client.wait_notification("textDocument/publishDiagnostics", testing::DEFAULT_TIMEOUT,
                                                [&](const json::object& message) {
                                                  const json::value& u = message.at("params").at("uri");
                                                  return u.is_string() && u.as_string() == uri;
                                                });
  // On timeout the test fails but goes on with an empty list, so the caller's own checks still
  // report.
  if (!notification) {
    ADD_FAILURE() << "no diagnostics published for " << uri;
    return {};
  }
  const json::object& params = notification->at("params").as_object();
  // Publications never carry a document version.
  EXPECT_FALSE(params.contains("version"));
  return params.at("diagnostics").as_array();
}

json::value range(int start_line, int start_character, int end_line, int end_character) {
  return json::object{{"start", json::object{{"line", start_line}, {"character", start_character}}},
                      {"end", json::object{{"line", end_line}, {"character", end_character}}}};
}

// A valid document still gets a publication, holding an empty array.
TEST(OpenDocument, ValidDocumentPublishesAnEmptyList) {
  LspTestClient client;
  ASSERT_TRUE(client.initialize());
  client.open_document("file:///valid.wat", "(module\n  (func $add (param $a i32) (param $b i32) (result i32)\n"
                                            "    local.get $a\n    local.get $b\n    i32.add))\n");
  EXPECT_EQ(published_for(client, "file:///valid.wat"), json::array{});
}

TEST(OpenDocument, MissingParenthesisIsReportedInUtf16Units) {
  LspTestClient client;
  ASSERT_TRUE(client.initialize());
  // The line before the error holds a character outside the Basic
  // Multilingual Plane: 4 bytes, 2 UTF-16 units.
  client.open_document("file:///broken.wat", "(module\n  (func $\"\xF0\x9F\x98\x80\" nop)");
  json::array diagnostics = published_for(client, "file:///broken.wat");
  ASSERT_EQ(diagnostics.size(), 1u) << json::serialize(diagnostics);
  const json::object& d = diagnostics[0].as_object();
  EXPECT_EQ(d.at("message"), "Missing )");
  EXPECT_EQ(d.at("range"), range(1, 18, 1, 18));  // 20 bytes into the line
  // Severity 1 is an error in the protocol, and the record has no code.
  EXPECT_EQ(d.at("severity"), 1);
  EXPECT_EQ(d.at("source"), "quarnel");
  EXPECT_FALSE(d.contains("code"));
}

TEST(OpenDocument, UnplaceableTextIsReportedNearItsFirstLine) {
  LspTestClient client;
  ASSERT_TRUE(client.initialize());
  client.open_document("file:///error.wat", "(module\n  (func \xC3\xA9\xC3\xA9 oops)\n  (memory 1))");
  json::array diagnostics = published_for(client, "file:///error.wat");
  ASSERT_FALSE(diagnostics.empty());
  const json::object& d = diagnostics[0].as_object();
  EXPECT_TRUE(d.at("message").as_string().starts_with("Syntax error near: ")) << json::serialize(d);
  // Every range lies on line 1 and counts "é" as one unit.
  const json::object& r = d.at("range").as_object();
  EXPECT_EQ(r.at("start").at("line"), 1);
  EXPECT_LE(r.at("end").at("character").to_number<int>(), 17);
}

TEST(OpenDocument, ReopeningReplacesTheDiagnostics) {
  LspTestClient client;
  ASSERT_TRUE(client.initialize());
  // The first text lacks a ")", giving one finding. Reopening the document with fixed text
  // publishes an empty list that replaces it.
  client.open_document("file:///x.wat", "(module (func)");
  EXPECT_EQ(published_for(client, "file:///x.wat").size(), 1u);
  client.open_document("file:///x.wat", "(module (func))");
  EXPECT_EQ(published_for(client, "file:///x.wat"), json::array{});
}

TEST(OpenDocument, SemanticFindingsComeWalkFirstThenSubtypesThenModuleChecks) {
  LspTestClient client;
  ASSERT_TRUE(client.initialize());
  client.open_document("file:///checks.wat",
                       "(module\n"
                       "  (type $p (struct))\n"
                       "  (type $c (sub $p (array i8)))\n"
                       "  (memory 1 0)\n"
                       "  (func (local $l (ref func)) (local $unused i32)\n"
                       "    (drop (local.get $l))\n"
                       "    (drop (i32.atomic.load (i32.const 0)))\n"
                       "    i32.const 0 i64.load align=16 drop))\n");
  json::array diagnostics = published_for(client, "file:///checks.wat");
  struct Seen {
    std::string message;
    int severity;
    json::value range;
  };
  const std::vector<Seen> expected = {
      {"uninitialized local", 1, range(5, 11, 5, 23)},
      {"Unused local $unused", 2, range(4, 37, 4, 44)},
      {"Atomic operation 'i32.atomic.load' requires shared memory. Declare memory with 'shared' keyword: "
       "(memory 1 1 shared)",
       2, range(6, 11, 6, 40)},
      {"alignment must not be larger than natural", 1, range(7, 25, 7, 33)},
      {"Cannot extend final type '$p'", 1, range(2, 8, 2, 10)},
      {"Size minimum must not be greater than maximum", 1, range(3, 0, 3, 0)},
  };
  // The counts must match before the loop indexes into both lists.
  ASSERT_EQ(diagnostics.size(), expected.size()) << json::serialize(diagnostics);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const json::object& d = diagnostics[i].as_object();
    EXPECT_EQ(d.at("message"), expected[i].message.c_str()) << i;
    EXPECT_EQ(d.at("severity"), expected[i].severity) << i;
    EXPECT_EQ(d.at("range"), expected[i].range) << i;
    EXPECT_EQ(d.at("source"), "quarnel");
  }
}

}  // namespace
}  // namespace quarnel
