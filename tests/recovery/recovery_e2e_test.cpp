// A half-typed expression through the protocol, opened whole and typed key by
// key: the outline keeps the functions after it, completion offers them,
// hover, definition and references find them, and the syntax errors stay
// where the text is broken. And a table of half-typed states, each with the
// exact findings it publishes.

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <boost/json/serialize.hpp>

#include "support/lsp_test_client.h"

namespace quarnel {
namespace {

namespace json = boost::json;
using namespace std::chrono_literals;
using testing::LspTestClient;

// The one document both fixture tests open and query; request() adds it to every call as the
// textDocument parameter.
constexpr std::string_view URI = "file:///typing.wat";

const char* const INTACT =
    "(module\n"
    "  (func $a (result i32)\n"
    "    (i32.const 0))\n"
    "  (func $b (result i32) (i32.const 1))\n"
    "  (func $c (result i32) (call $b)))\n";
constexpr std::string_view TYPED = "(drop (call $";
// The text that TypedKeyByKey ends at and OpenedWhole opens directly, so both tests share the same
// expectations in expect_recovered().
const char* const BROKEN =
    "(module\n"
    "  (func $a (result i32)\n"
    "    (drop (call $\n"
    "    (i32.const 0))\n"
    "  (func $b (result i32) (i32.const 1))\n"
    "  (func $c (result i32) (call $b)))\n";

// Each test gets a fresh client, so state from one test's document never reaches the other's.
class TypingE2E : public ::testing::Test {
 protected:
  // A failed initialize handshake aborts the test here, before any document is opened.
  void SetUp() override { ASSERT_TRUE(client_.initialize()); }

  // params is taken by value, so adding textDocument never touches the caller's object. A missing
  // response or a response without "result" yields a JSON null, so callers check the value's kind
  // instead of handling errors.
  json::value request(std::string_view method, json::object params) {
    params["textDocument"] = json::object{{"uri", URI}};
    auto response = client_.call(method, params);
    // Null here makes outline() and completion_after_call() return empty sets. The retry loop then
    // keeps polling instead of throwing on a non-array.
    if (!response || !response->contains("result")) return nullptr;
    return response->at("result");
  }

  // The function names of the outline.
  std::set<std::string> outline() {
    std::set<std::string> names;
    json::value symbols = request("textDocument/documentSymbol", {});
    // An empty set on a non-array result compares unequal to the expected names, so a stale or
    // failed answer only prolongs the polling.
    if (!symbols.is_array()) return names;
    // Only symbols whose detail starts with "(" are counted, so the set holds just those entries
    // and not every symbol the outline reports.
    for (const json::value& symbol : symbols.as_array())
      if (symbol.at("detail").as_string().starts_with("(")) names.insert(std::string(symbol.at("name").as_string()));
    return names;
  }

  // Position (2, 17) is just past the "$" of "    (drop (call $": four spaces fill 0-3, "(drop
  // (call " fills 4-15 and "$" is 16. Labels come back without the "$".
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
    // Publications that fail the predicate are skipped, such as the one for the intact text or
    // states typed before the second "(". If none matches within 10 seconds the result is empty.
    auto published = client_.wait_notification("textDocument/publishDiagnostics", 10s, [](const json::object& m) {
      for (const json::value& d : m.at("params").at("diagnostics").as_array())
        if (d.at("message") == "Missing )" && d.at("range").at("start").at("line") == 2) return true;
      return false;
    });
    ASSERT_TRUE(published);
    // Each diagnostic in the matching publication is checked, not only the "Missing )" that
    // selected it.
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
    // Outline names keep their "$" while completion labels drop it, so the two expectations differ
    // only in that sign.
    const std::set<std::string> functions = {"$a", "$b", "$c"};
    const std::set<std::string> names = {"a", "b", "c"};
    // Polls up to 200 times, 10 ms apart (about two seconds), until both answers match. The
    // EXPECTs that follow then show the last mismatch if they never do.
    for (int attempt = 0; attempt < 200 && (outline() != functions || completion_after_call() != names); ++attempt)
      std::this_thread::sleep_for(10ms);
    EXPECT_EQ(outline(), functions);
    EXPECT_EQ(completion_after_call(), names);

    // On "$b" in the body of $c.
    json::object on_b{{"position", json::object{{"line", 5}, {"character", 31}}}};
    // Position (5, 31) falls on the "b" of "(call $b)": "  (func $c (result i32) (call " fills
    // characters 0-29 and "$" is 30.
    json::value hover = request("textDocument/hover", on_b);
    ASSERT_TRUE(hover.is_object()) << json::serialize(hover);
    // The hover is searched as serialized JSON, so the signature may sit anywhere in its contents.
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

// Opens straight into the broken state, so the first publication for the document already has to
// carry the "Missing )".
TEST_F(TypingE2E, OpenedWhole) {
  client_.open_document(URI, BROKEN);
  expect_recovered();
}

TEST_F(TypingE2E, TypedKeyByKey) {
  client_.open_document(URI, INTACT);
  // Waits for the intact text's first publication, so the edits below apply to a document the
  // server has already analysed.
  ASSERT_TRUE(client_.wait_notification("textDocument/publishDiagnostics"));
  // A new line before the body, then the expression one key at a time.
  json::array changes;
  // A range whose start equals its end replaces nothing, so each change is a pure insertion at
  // that position.
  auto insert = [&](int line, int character, std::string_view text) {
    json::object position{{"line", line}, {"character", character}};
    client_.notify("textDocument/didChange",
                   json::object{{"textDocument", json::object{{"uri", URI}, {"version", 2}}},
                                {"contentChanges", json::array{json::object{
                                                       {"range", json::object{{"start", position}, {"end", position}}},
                                                       {"text", text}}}}});
  };
  insert(2, 0, "    \n");
  // Key i goes to character 4 + i, for example "(" at (2, 4) and the final "$" at (2, 16). This
  // yields each prefix of TYPED in turn, and the second "(" yields the state with "Missing )" at
  // "(drop".
  for (std::size_t i = 0; i < TYPED.size(); ++i) insert(2, static_cast<int>(4 + i), TYPED.substr(i, 1));
  expect_recovered();
}

// Half-typed states, unclosed or with parentheses an editor paired, each
// opened and published with exactly these findings (the server's own; the
// reference parser's later verdict aside): a syntax error inside the field
// being typed, in words the author wrote, and nothing else in that field or
// in any other. `outline` lists the names the outline must hold, `completion`
// the labels completion offers at `at`.
TEST(BrokenStates, PublishExactlyTheirOwnFindings) {
  // Zero-based start and end positions of one published diagnostic, plus its exact message.
  struct Finding {
    int line, character, end_line, end_character;
    std::string message;
  };
  // The defaults let a row leave out its completion check. When `at` is absent no completion
  // request is made for that row.
  struct Row {
    const char* name;
    std::string text;
    std::vector<Finding> findings;
    std::set<std::string> outline = {};
    std::optional<std::pair<int, int>> at = std::nullopt;
    std::set<std::string> completion = {};
  };
  const std::vector<Row> rows = {
      {"a new function typed before the module's )",
       "(module\n  (type $t (func))\n  (func $f (type $t)\n    (drop (i32.add (i32.const 1)\n)",
       {{3, 10, 3, 18, "Missing )"}},
       {"$t", "$f"}},
      {"an unclosed expression directly in a body",
       "(module\n  (func $f (param $n i32) (local $acc i32)\n    (local.get $\n    (local.get $acc))\n  (func $g))\n",
       {{2, 4, 2, 14, "Missing )"}},
       {"$f", "$g"},
       std::pair{2, 16},
       {"n", "acc"}},
      {"an instruction being typed between paired parentheses",
       "(module\n  (func $a (param $x i32) (result i32)\n    (d)\n    (local.get $x))\n"
       "  (func $b (export \"test\") (result i32) (i32.const 1)))\n",
       {{2, 4, 2, 7, "unknown instruction 'd'"}},
       {"$a", "$b"}},
      {"an operand being typed between paired parentheses",
       "(module\n  (func $a (param $x i32) (result i32)\n    (drop (c))\n    (local.get $x))\n"
       "  (func $b (export \"test\") (result i32) (i32.const 1)))\n",
       {{2, 10, 2, 13, "unknown instruction 'c'"}},
       {"$a", "$b"}},
      {"a name being typed between paired parentheses",
       "(module\n  (func $a (param $x i32) (result i32)\n    (call $)\n    (local.get $x))\n"
       "  (func $b (export \"test\") (result i32) (i32.const 1)))\n",
       {{2, 4, 2, 12, "expected a function name or index"}},
       {"$a", "$b"},
       std::pair{2, 11},
       {"a", "b"}},
      {"empty paired parentheses",
       "(module\n  (func $a (param $x i32) (result i32)\n    ()\n    (local.get $x))\n"
       "  (func $b (export \"test\") (result i32) (i32.const 1)))\n",
       {{2, 4, 2, 6, "Syntax error near: ()"}},
       {"$a", "$b"}},
      {"an instruction family being typed between paired parentheses",
       "(module\n  (memory 1)\n  (func $f\n    (memory.)\n    (nop))\n  (func $g))\n",
       {{3, 4, 3, 13, "unknown instruction 'memory.'"}},
       {"(memory 0)", "$f", "$g"}},
      {"a global whose type is being typed keeps its mutability",
       "(module\n  (global $g (mut\n  (func $f (global.set $g (i32.const 1))))\n",
       {{1, 13, 1, 17, "Missing )"}},
       {"$g", "$f"}},
      {"the same between paired parentheses",
       "(module\n  (global $g (mut))\n  (func $f (global.set $g (i32.const 1))))\n",
       {{1, 13, 1, 18, "Syntax error near: (mut)"}},
       {"$g", "$f"}},
      {"a type whose parameters are being typed",
       "(module\n  (type $t (func (param i32\n  (func $f (type $t) (param i32)))\n",
       {{1, 17, 1, 23, "Missing )"}},
       {"$t", "$f"}},
      {"an import whose function is being typed",
       "(module\n  (import \"m\" \"f\" (func $imp (param i32)\n  (func $f (call $imp (i32.const 1))))\n",
       {{1, 18, 1, 23, "Missing )"}},
       {"$imp", "$f"}},
      {"a function whose results are being typed, and a later caller",
       "(module\n  (func $a (param $p i32) (result\n  (func $f (drop (call $a (i32.const 1)))))\n",
       {{1, 26, 1, 33, "Missing )"}},
       {"$a", "$f"}},
      {"a table whose element type is being typed",
       "(module\n  (table $t 1 func\n  (func $f (drop (table.size $t))))\n",
       {{1, 2, 1, 8, "Missing )"}},
       {"$t", "$f"}},
      {"a field that starts on the line of the broken one",
       "(module\n  (global $g (mut (func $a (result i32) (i32.const 1))\n  (func $f (drop (call $a))))\n",
       {{1, 13, 1, 17, "Missing )"}},
       {"$g", "$a", "$f"}},
      {"no finding in the broken function on what precedes the cut or on what it cut",
       "(module\n  (func $f (param $x i32) (result i32)\n    (drop (i32.const 1))\n"
       "    (i32.add (i32.const 1) (local.get $\n  (func $g))\n",
       {{3, 27, 3, 37, "Missing )"}},
       {"$f", "$g"},
       std::pair{3, 39},
       {"x"}},
      {"a function's body flush with its unclosed header, before the next function",
       "(module\n  (func $a (param $x i32) (result i32)\n  (local.get $x)\n  (func $b\n  (drop (i32.const 1)))\n"
       "  (func $c (drop (local.get 0))))\n",
       {{1, 2, 1, 7, "Missing )"}, {5, 28, 5, 29, "unknown local 0"}},
       {"$a", "$b", "$c"}},
      {"a new function's body flush with it, above the module's )",
       "(module\n  (func $a (param $x i32) (result i32)\n    (local.get $x))\n"
       "  (func $fresh (param $p i32) (result i32)\n  (local $q i32)\n  (local.set $q (call $a\n)\n",
       {{5, 16, 5, 21, "Missing )"}},
       {"$a", "$fresh"}},
      {"a plain instruction being typed without its field, flush with the body",
       "(module\n  (type $pt (struct (field $x i32)))\n  (func $f (param $p (ref $pt)) (result i32)\n"
       "    struct.get $pt\n    (local.get $p)\n    (struct.get $pt $x))\n  (func $g))\n",
       {{3, 4, 3, 18, "expected a field name or index"},
        {3, 4, 3, 18, "Stack underflow: 'struct.get' requires 1 value but only 0 available on stack"}},
       {"$pt", "$f", "$g"}},
      {"a type's name being typed in an unclosed cast, the next line at its indentation",
       "(module\n  (type $pt (struct (field $x i32)))\n  (func $f (param $p (ref $pt)) (result i32)\n"
       "    (drop (ref.cast (ref $\n    (local.get $p)\n    (struct.get $pt $x))\n  (func $g))\n",
       {{3, 20, 3, 24, "Missing )"}},
       {"$pt", "$f", "$g"}},
      {"a plain instruction being typed with a \"$\" and no name yet",
       "(module\n  (func $f (param $p i32) (result i32)\n    local.get $\n    (local.get $p))\n  (func $g))\n",
       {{2, 4, 2, 15, "expected a local name or index"}},
       {"$f", "$g"}},
      {"a script's module left open before an assertion, its last field closed",
       "(module $A\n  (func (export \"f\") (result i32) (i32.const 1)))\n"
       "(module $B\n  (func (export \"g\") (result i32) (i32.const 2))\n"
       "(assert_return (invoke $A \"f\") (i32.const 1))\n(module $C\n  (func (export \"h\")))\n(register \"c\" $C)\n",
       {{2, 0, 2, 7, "Missing )"}},
       {"$A", "$B", "$C"}},
      {"a script's first module left open before an invalid module",
       "(module\n  (func (export \"f\") (result i32) (i32.const 1))\n"
       "(assert_invalid\n  (module (func (result i32) (i64.const 1)))\n  \"type mismatch\")\n"
       "(module $C\n  (func (export \"h\")))\n",
       {{0, 0, 0, 7, "Missing )"}},
       {"(module 0)", "$C"}},
      {"a function left open before binary, quoted, definition and instance modules",
       "(module\n  (func $f (result i32)\n    (i32.const 1)\n  (func $g))\n"
       "(module binary \"\\00asm\" \"\\01\\00\\00\\00\")\n(module quote \"(func)\")\n"
       "(module definition $D (func))\n(module instance $I $D)\n(assert_return (invoke \"f\") (i32.const 1))\n",
       {{1, 2, 1, 7, "Missing )"}},
       {"(module 0)", "(module 1)", "(module 2)", "$D", "$I"}},
  };
  // One client serves every row. Each row opens its own document, so no document is reopened.
  LspTestClient client;
  ASSERT_TRUE(client.initialize());
  int document = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The counter gives each row a distinct URI (broken0.wat, broken1.wat, ...), so the predicate
    // below cannot pick up a publication left over from an earlier row.
    const std::string uri = "file:///broken" + std::to_string(document++) + ".wat";
    client.open_document(uri, row.text);
    auto published = client.wait_notification("textDocument/publishDiagnostics", 10s, [&](const json::object& m) {
      return m.at("params").at("uri").as_string() == uri;
    });
    ASSERT_TRUE(published);
    std::vector<std::string> got;
    for (const json::value& d : published->at("params").at("diagnostics").as_array()) {
      // Only diagnostics whose source is "quarnel" are compared. Any other source's entries in the
      // same publication are ignored.
      if (d.at("source") != "quarnel") continue;
      const json::value& r = d.at("range");
      // Each finding becomes the JSON text [start line, start character, end line, end character,
      // message]. The vectors therefore compare element by element and in publication order, and a
      // mismatch prints readably.
      got.push_back(json::serialize(json::array{r.at("start").at("line"), r.at("start").at("character"),
                                                r.at("end").at("line"), r.at("end").at("character"), d.at("message")}));
    }
    std::vector<std::string> want;
    for (const Finding& f : row.findings)
      want.push_back(json::serialize(json::array{f.line, f.character, f.end_line, f.end_character, f.message.c_str()}));
    EXPECT_EQ(got, want);

    // Behaves like the fixture's request(), but for this row's URI, with a null result when there
    // is no response or no "result".
    auto request = [&](std::string_view method, json::object params) -> json::value {
      params["textDocument"] = json::object{{"uri", uri}};
      auto response = client.call(method, params);
      return response && response->contains("result") ? response->at("result") : json::value(nullptr);
    };
    std::set<std::string> names;
    json::value symbols = request("textDocument/documentSymbol", {});
    ASSERT_TRUE(symbols.is_array());
    // Unlike the fixture's outline(), every symbol name is collected with no filter on detail.
    // This is why rows expect types, globals and entries such as "(module 0)".
    for (const json::value& symbol : symbols.as_array()) names.insert(std::string(symbol.at("name").as_string()));
    EXPECT_EQ(names, row.outline);
    // Completion runs only for rows that name a position, and its labels must equal `completion`
    // exactly.
    if (row.at) {
      std::set<std::string> labels;
      json::value items = request(
          "textDocument/completion", {{"position", json::object{{"line", row.at->first}, {"character", row.at->second}}}});
      ASSERT_TRUE(items.is_array());
      for (const json::value& item : items.as_array()) labels.insert(std::string(item.at("label").as_string()));
      EXPECT_EQ(labels, row.completion);
    }
  }
}

}  // namespace
}  // namespace quarnel
