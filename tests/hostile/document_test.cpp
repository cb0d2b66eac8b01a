// Hostile documents and positions: nesting a million deep, one very long
// line, text that is not valid UTF-8 or UTF-16, positions and ranges outside
// the text. The server answers what it can, keeps the other documents, and
// exits 0 at the end of input.

#include <string>
#include <vector>

#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include "hostile/hostile_support.h"
#include "native/lsp/framing.h"

namespace quarnel::hostile {
namespace {

namespace json = boost::json;

// Every position request at `line`, `character` of `uri`, each answered with
// a result (null or not), never an error but a rename's refusal.
void expect_requests_answered(LspTestClient& client, std::string_view uri, std::int64_t line,
                              std::int64_t character) {
  const char* methods[] = {"textDocument/hover",      "textDocument/completion",   "textDocument/signatureHelp",
                           "textDocument/definition", "textDocument/prepareRename"};
  for (const char* method : methods) {
    auto answer = client.call(method, position_params(uri, line, character), LONG_TIMEOUT);
    ASSERT_TRUE(answer) << method;
    EXPECT_TRUE(answer->contains("result")) << method << ": " << json::serialize(*answer);
  }
  json::object references = position_params(uri, line, character);
  references["context"] = json::object{{"includeDeclaration", true}};
  json::object rename = position_params(uri, line, character);
  rename["newName"] = "$renamed";
  json::object whole{{"textDocument", json::object{{"uri", uri}}}};
  const std::pair<const char*, json::object> more[] = {{"textDocument/references", references},
                                                       {"textDocument/rename", rename},
                                                       {"textDocument/documentSymbol", whole},
                                                       {"textDocument/foldingRange", whole}};
  for (const auto& [method, params] : more) {
    auto answer = client.call(method, params, LONG_TIMEOUT);
    ASSERT_TRUE(answer) << method;
    // A rename that renames nothing says why in an error.
    const bool refused = std::string_view(method) == "textDocument/rename" && answer->contains("error") &&
                         answer->at("error").at("code") == -32803;
    EXPECT_TRUE(answer->contains("result") || refused) << method << ": " << json::serialize(*answer);
  }
}

TEST(HostileDocument, MillionNestedParentheses) {
  LspTestClient client;
  start_with_reference(client);
  const std::string open(1'000'000, '(');
  std::string assertions;  // of a script, nested on one line
  for (int i = 0; i < 50'000; ++i) assertions += "(assert_invalid ";
  const std::string texts[] = {open, open + std::string(1'000'000, ')'), "(module (func " + open, assertions};
  for (const std::string& text : texts) {
    client.open_document("file:///hostile/nested.wat", text);
    auto diagnostics = published_for(client, "file:///hostile/nested.wat");
    ASSERT_TRUE(diagnostics) << "no diagnostics for " << text.size() << " bytes of nesting";
    // A few findings, not one per level.
    EXPECT_LE(diagnostics->size(), 4u) << text.substr(0, 20);
    expect_requests_answered(client, "file:///hostile/nested.wat", 0, 500'000);
  }
  expect_reference_intact(client);
  expect_clean_exit(client);
}

// Documents that make one syntax node of more than 65,535 children (more
// than a 16-bit child count holds): the error recovery gathering unclosed
// nesting, nesting where no instruction may stand, or every function after
// a typo, and a valid module with that many comments in a row. Each is
// analysed, with a syntax error exactly when it is broken, and answered.
TEST(HostileDocument, NodesWithMoreChildrenThanTheRuntimeRecords) {
  constexpr std::size_t N = 70'000;
  auto repeat = [](std::string_view piece, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += piece;
    return out;
  };
  std::string functions;
  for (std::size_t i = 0; i < 12'000; ++i)
    functions += "(func $f" + std::to_string(i) + " (param i32) (result i32)\n  local.get 0\n  i32.const 1\n  i32.add)\n";
  struct Case {
    const char* uri;
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"file:///hostile/unclosed.wat", "(module (func " + repeat("(block ", N), false},
      {"file:///hostile/field.wat",
       "(module (type (struct (field " + repeat("(block\n", N) + "nop\n" + repeat(")\n", N) + "))))\n", false},
      {"file:///hostile/typo.wat", "(module\n(fucn)\n" + functions + ")\n", false},
      {"file:///hostile/comments.wat", "(module\n(func $a)\n" + repeat(";; note\n", N) + "(func $b))\n", true},
  };
  LspTestClient client;
  start_with_reference(client);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    client.open_document(c.uri, c.text);
    auto diagnostics = published_for(client, c.uri);
    ASSERT_TRUE(diagnostics);
    if (c.valid)
      EXPECT_EQ(*diagnostics, json::array{});
    else
      EXPECT_FALSE(diagnostics->empty());
    expect_requests_answered(client, c.uri, 2, 1);
  }

  // A change that turns a valid nesting into the field shape goes through
  // the incremental re-parse; undoing it leaves no finding.
  constexpr std::string_view uri = "file:///hostile/edited.wat";
  const std::string head = "(module (func\n";
  client.open_document(uri, head + repeat("(block\n", N) + "nop\n" + repeat(")\n", N) + "))\n");
  // At once, then with the reference parser's verdict.
  auto both_published = [&] {
    std::vector<json::array> found;
    for (int run = 0; run < 2; ++run)
      if (auto diagnostics = published_for(client, uri)) found.push_back(std::move(*diagnostics));
    return found;
  };
  EXPECT_EQ(both_published(), std::vector<json::array>(2));
  auto change = [&](std::string_view from, std::string_view to) {
    json::object start{{"line", 0}, {"character", 9}};
    json::object end{{"line", 0}, {"character", 9 + from.size()}};
    client.notify("textDocument/didChange",
                  json::object{{"textDocument", json::object{{"uri", uri}, {"version", 2}}},
                               {"contentChanges", json::array{json::object{
                                                      {"range", json::object{{"start", start}, {"end", end}}},
                                                      {"text", to}}}}});
    return both_published();
  };
  std::vector<json::array> broken = change("func", "type (struct (field");
  ASSERT_EQ(broken.size(), 2u);
  EXPECT_FALSE(broken[0].empty());
  EXPECT_FALSE(broken[1].empty());
  EXPECT_EQ(change("type (struct (field", "func"), std::vector<json::array>(2));
  expect_requests_answered(client, uri, 1 + N, 1);
  expect_reference_intact(client);
  expect_clean_exit(client);
}

TEST(HostileDocument, LongSingleLine) {
  LspTestClient client;
  start_with_reference(client);
  // A valid module on one line of 1 MB: no diagnostics; requests at its end.
  std::string text = "(module (func $f (param $p i32) (result i32)";
  while (text.size() < (std::size_t{1} << 20)) text += " local.get $p i32.eqz drop";
  text += " local.get $p))";
  client.open_document("file:///hostile/long.wat", text);
  auto diagnostics = published_for(client, "file:///hostile/long.wat");
  ASSERT_TRUE(diagnostics);
  EXPECT_EQ(*diagnostics, json::array{});
  expect_requests_answered(client, "file:///hostile/long.wat", 0, static_cast<std::int64_t>(text.size()) - 4);
  expect_reference_intact(client);
  expect_clean_exit(client);
}

TEST(HostileDocument, IllFormedTextInAnOpenedDocument) {
  struct Case {
    const char* uri;
    const char* in_json;  // written into the JSON string of the text as it stands
  };
  const Case cases[] = {
      // Raw bytes that are not UTF-8: each becomes U+FFFD, one UTF-16 unit.
      {"file:///hostile/bytes.wat", "\xFF\xC0"},
      // A lone low and a lone high surrogate escape: one unit each, as the
      // editor counts them.
      {"file:///hostile/surrogates.wat", "\\udfff\\ud800"},
  };
  LspTestClient client;
  start_with_reference(client);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    std::string body = json::serialize(json::object{
        {"jsonrpc", "2.0"},
        {"method", "textDocument/didOpen"},
        {"params", json::object{{"textDocument", json::object{{"uri", c.uri},
                                                              {"languageId", "wat"},
                                                              {"version", 1},
                                                              {"text", "(module\n  (func $\"@@\" nop)"}}}}}});
    body.replace(body.find("@@"), 2, c.in_json);
    client.send_raw(lsp::encode_frame(body));
    auto diagnostics = published_for(client, c.uri);
    ASSERT_TRUE(diagnostics);
    ASSERT_EQ(diagnostics->size(), 1u) << json::serialize(*diagnostics);
    // The document opens; "Missing )" stands after the line's 16 other
    // characters and the two replacement characters, one unit each, so the
    // editor sees it where it expects it.
    EXPECT_EQ(diagnostics->at(0).at("message"), "Missing )");
    EXPECT_EQ(diagnostics->at(0).at("range").at("start").at("character"), 18);
    expect_requests_answered(client, c.uri, 1, 11);
  }
  expect_reference_intact(client);
  expect_clean_exit(client);
}

TEST(HostileDocument, PositionsOutsideTheText) {
  LspTestClient client;
  start_with_reference(client);
  // Past the end of a line, past the last line, the largest values: answered.
  const std::pair<std::int64_t, std::int64_t> outside[] = {
      {0, 1000}, {9, 0}, {1'000'000, 3}, {4294967295, 0}, {2, 4294967295}, {4294967295, 4294967295}};
  for (const auto& [line, character] : outside) {
    SCOPED_TRACE(::testing::Message() << line << ":" << character);
    expect_requests_answered(client, REFERENCE_URI, line, character);
  }
  // Not a position at all: refused with "Invalid params".
  const json::value refused[] = {json::object{{"line", -1}, {"character", 0}},
                                 json::object{{"line", 0}, {"character", -5}},
                                 json::object{{"line", 4294967296}, {"character", 0}},
                                 json::object{{"line", 1.5}, {"character", 0}},
                                 json::object{{"line", "1"}, {"character", 0}},
                                 json::object{{"line", 1}}};
  for (const json::value& position : refused) {
    auto answer = client.call("textDocument/hover",
                              json::object{{"textDocument", json::object{{"uri", REFERENCE_URI}}}, {"position", position}});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->at("error").at("code"), -32602) << json::serialize(position);
  }
  // A change whose range is not a range is dropped, with a log line, and
  // leaves the text as it was.
  client.notify("textDocument/didChange",
                json::object{{"textDocument", json::object{{"uri", REFERENCE_URI}, {"version", 2}}},
                             {"contentChanges", json::array{json::object{
                                                    {"range", json::object{{"start", json::object{{"line", -1}, {"character", 0}}},
                                                                           {"end", json::object{{"line", 0}, {"character", 0}}}}},
                                                    {"text", "garbage"}}}}});
  EXPECT_TRUE(log_containing(client, "Ignored textDocument/didChange"));
  expect_reference_intact(client);
  expect_clean_exit(client);
}

TEST(HostileDocument, ChangesApplyWhateverTheirVersion) {
  LspTestClient client;
  start_with_reference(client);
  // The version is not read: a stale one, none, or one that is not a number
  // changes nothing about how the change applies, each in arrival order.
  constexpr std::string_view uri = "file:///hostile/versions.wat";
  client.open_document(uri, "(module\n)");
  ASSERT_TRUE(published_for(client, uri));
  const std::pair<json::value, const char*> changes[] = {
      {7, "(func $a)"}, {3, "(func $b)"}, {nullptr, "(func $c)"}, {"x", "(func $d)"}};
  for (const auto& [version, inserted] : changes) {
    json::object document{{"uri", uri}};
    if (!version.is_null()) document["version"] = version;
    json::object at_end{{"line", 1}, {"character", 0}};
    client.notify("textDocument/didChange",
                  json::object{{"textDocument", document},
                               {"contentChanges", json::array{json::object{
                                                      {"range", json::object{{"start", at_end}, {"end", at_end}}},
                                                      {"text", inserted}}}}});
    ASSERT_TRUE(published_for(client, uri)) << inserted;
  }
  auto symbols = client.call("textDocument/documentSymbol", json::object{{"textDocument", json::object{{"uri", uri}}}});
  ASSERT_TRUE(symbols);
  std::string text = json::serialize(symbols->at("result"));
  std::size_t a = text.find("$a"), b = text.find("$b"), c = text.find("$c"), d = text.find("$d");
  ASSERT_TRUE(a != std::string::npos && b != std::string::npos && c != std::string::npos && d != std::string::npos)
      << text;
  // Each went in at the start of the last line, before the ones already there.
  EXPECT_TRUE(d < c && c < b && b < a) << text;
  expect_reference_intact(client);
  expect_clean_exit(client);
}

}  // namespace
}  // namespace quarnel::hostile
