// Completion and signature help through the protocol: the items and
// signatures of an open document, the module at the cursor, UTF-16
// positions, and null answers for documents that are not open.

#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include "support/lsp_test_client.h"

namespace quarnel {
namespace {

namespace json = boost::json;
using testing::LspTestClient;

constexpr std::string_view URI = "file:///calls.wat";

// Two modules; the cursor's module supplies the names.
const char* const DOCUMENT = R"((module
  (global $counter (mut i32) (i32.const 0))
  ;; Adds two numbers.
  (func $add (param $a i32) (param $b i32) (result i32)
    local.get $a local.get $b i32.add)
  (func $main (param $n i32) (local $tmp f64)
    (call $add (i32.const 1) (i32.const 2))
    drop
    i32.
    l=$
    42i32
    call $

    ;; é😀 call $add (1,
  ))
(module
  (func $other (param i64))
  (func $second (local $x i32)
    call $
    (;é😀;) call $ot
    (block $exit local.set $x (br $e))
  ))
)";

class CompletionE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(client_.initialize());
    client_.open_document(URI, DOCUMENT);
    ASSERT_TRUE(client_.wait_notification("textDocument/publishDiagnostics"));
    // The text and tree are stored just after that publication: ask until
    // the document answers (an empty list at the start of the text).
    for (int attempt = 0; attempt < 100 && complete(0, 0).is_null(); ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(complete(0, 0), json::array{});
  }

  json::value request(std::string_view method, std::string_view uri, int line, int character) {
    json::object params{{"textDocument", json::object{{"uri", uri}}},
                        {"position", json::object{{"line", line}, {"character", character}}}};
    auto response = client_.call(method, params);
    if (!response || !response->contains("result")) {
      ADD_FAILURE() << method << " gave no result: " << (response ? json::serialize(*response) : "nothing");
      return nullptr;
    }
    return response->at("result");
  }

  json::value complete(int line, int character, std::string_view uri = URI) {
    return request("textDocument/completion", uri, line, character);
  }
  json::value signature_help(int line, int character, std::string_view uri = URI) {
    return request("textDocument/signatureHelp", uri, line, character);
  }

  LspTestClient client_;
};

std::string labels(const json::value& items) {
  std::string out;
  for (const json::value& item : items.as_array()) {
    if (!out.empty()) out += ' ';
    out += item.at("label").as_string();
  }
  return out;
}

TEST_F(CompletionE2E, ItemsByContext) {
  // After "i32." each item replaces the (empty) word after the family's
  // prefix with its label.
  json::value numeric = complete(8, 8);
  ASSERT_TRUE(numeric.is_array()) << json::serialize(numeric);
  EXPECT_EQ(numeric.as_array().size(), 33u);
  EXPECT_EQ(numeric.as_array()[0], json::parse(R"json({"label":"const","kind":14,"detail":"Create constant value",
    "textEdit":{"range":{"start":{"line":8,"character":8},"end":{"line":8,"character":8}},"newText":"const"}})json"));

  // Shorthands and typed numbers replace what was typed with what it stands
  // for, and are matched by their labels; they have no insert text, so that
  // an editor that takes the insert text for the candidate it matches finds
  // the label, which starts with what was typed.
  EXPECT_EQ(complete(9, 7), json::parse(R"json([
    {"label":"l=$n","kind":15,"detail":"(param) i32","insertTextFormat":2,
     "filterText":"l=$n",
     "textEdit":{"range":{"start":{"line":9,"character":4},"end":{"line":9,"character":7}},"newText":"(local.set $n $0)"}},
    {"label":"l=$tmp","kind":15,"detail":"(local) f64","insertTextFormat":2,
     "filterText":"l=$tmp",
     "textEdit":{"range":{"start":{"line":9,"character":4},"end":{"line":9,"character":7}},"newText":"(local.set $tmp $0)"}}
    ])json"));

  EXPECT_EQ(complete(10, 9), json::parse(R"json([
    {"label":"42i32","kind":15,"detail":"Expand to: (i32.const 42)","filterText":"42i32",
     "textEdit":{"range":{"start":{"line":10,"character":4},"end":{"line":10,"character":9}},"newText":"(i32.const 42)"}}
    ])json"));

  // After "$" the names without their "$" as labels; choosing one replaces
  // the name typed after the "$" (here none yet); the insert text is the
  // whole "$" word.
  EXPECT_EQ(complete(11, 10), json::parse(R"json([
    {"label":"add","kind":3,"detail":"(func (param i32 i32) (result i32))","insertText":"$add",
     "textEdit":{"range":{"start":{"line":11,"character":10},"end":{"line":11,"character":10}},"newText":"add"}},
    {"label":"main","kind":3,"detail":"(func (param i32))","insertText":"$main",
     "textEdit":{"range":{"start":{"line":11,"character":10},"end":{"line":11,"character":10}},"newText":"main"}}
    ])json"));

  // The second module's names in the second module.
  EXPECT_EQ(labels(complete(18, 10)), "other second");
  // A "$" word partly typed after characters outside the BMP: the edit's
  // range counts UTF-16 units ("😀" is two).
  json::value partial = complete(19, 20);
  EXPECT_EQ(labels(partial), "other second");
  EXPECT_EQ(partial.at(0).at("textEdit"), json::parse(R"json(
    {"range":{"start":{"line":19,"character":18},"end":{"line":19,"character":20}},"newText":"other"})json"));
  // The index space comes from the expression the "$" word is in: a branch
  // target, though the line began with a local instruction.
  EXPECT_EQ(labels(complete(20, 36)), "exit");

  // A blank line: an empty array, not null; after "(" in a function's body
  // its header's keywords and the instructions, not the module's fields.
  EXPECT_EQ(complete(12, 4), json::array{});
  const std::string body = " " + labels(complete(6, 5)) + " ";
  for (std::string_view label : {" local ", " call ", " i32. ", " block "})
    EXPECT_NE(body.find(label), std::string::npos) << label << " in" << body;
  EXPECT_EQ(body.find(" global "), std::string::npos) << body;
}

TEST_F(CompletionE2E, SignatureOfTheCallAtTheCursor) {
  // On "$add" of the folded call.
  EXPECT_EQ(signature_help(6, 12), json::parse(R"json({
    "signatures":[{"label":"(func $add (param $a i32) (param $b i32) (result i32))",
                   "documentation":"Adds two numbers.",
                   "parameters":[{"label":[11,25]},{"label":[26,40]}],
                   "activeParameter":0}],
    "activeSignature":0,"activeParameter":0})json"));

  // Anywhere inside the call's parentheses, the argument at the cursor
  // active: on the "(" of the first argument, just after its ")", on the "("
  // of the second.
  for (auto [character, active] : {std::pair{15, 0}, std::pair{28, 0}, std::pair{29, 1}}) {
    json::value inside = signature_help(6, character);
    ASSERT_TRUE(inside.is_object()) << character << ": " << json::serialize(inside);
    EXPECT_EQ(inside.at("activeParameter"), active) << character;
    EXPECT_EQ(inside.at("signatures").at(0).at("activeParameter"), active) << character;
  }

  // From the line's text after a comment holding non-BMP characters: the
  // character counts UTF-16 units ("😀" is two).
  EXPECT_EQ(signature_help(13, 23).at("activeParameter"), 0);
  json::value help = signature_help(13, 24);
  ASSERT_TRUE(help.is_object()) << json::serialize(help);
  EXPECT_EQ(help.at("activeParameter"), 1);
  EXPECT_EQ(help.at("signatures").at(0).at("label"), "(func $add (param $a i32) (param $b i32) (result i32))");

  // No call at the cursor.
  EXPECT_EQ(signature_help(7, 5), json::value(nullptr));
}

TEST_F(CompletionE2E, DocumentsNotOpenAnswerNull) {
  client_.notify("textDocument/didClose", json::object{{"textDocument", json::object{{"uri", URI}}}});
  // The close publishes an empty list (the document's own lists are not
  // empty), then drops the document; the two round trips below come after.
  ASSERT_TRUE(client_.wait_notification("textDocument/publishDiagnostics", testing::DEFAULT_TIMEOUT,
                                        [](const json::object& message) {
                                          return message.at("params").at("diagnostics").as_array().empty();
                                        }));
  EXPECT_EQ(complete(0, 0, "file:///never.wat"), json::value(nullptr));
  EXPECT_EQ(signature_help(0, 0, "file:///never.wat"), json::value(nullptr));
  EXPECT_EQ(complete(8, 8), json::value(nullptr));
  EXPECT_EQ(signature_help(6, 12), json::value(nullptr));
}

}  // namespace
}  // namespace quarnel
