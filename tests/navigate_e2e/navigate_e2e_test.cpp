// References, rename, definition, folding ranges and document symbols
// through the protocol, against the server binary. Fixtures mark the cursor
// with "|" and the expected ranges with "[" and "]" (see support/marked_text.h).

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <boost/json/parse.hpp>
#include <fmt/format.h>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include "support/lsp_test_client.h"
#include "support/marked_text.h"

namespace quarnel {
namespace {

namespace json = boost::json;
using test_support::MarkedText;
using test_support::parse_marked;
using testing::LspTestClient;

// Builds an LSP Position object; line and character are emitted as given, so callers pass
// zero-based values in UTF-16 units.
json::value position_json(std::uint32_t line, std::uint32_t character) {
  return json::object{{"line", line}, {"character", character}};
}

// Converts a marked Range into the LSP Range shape, so expected marks compare directly against the
// JSON the server returns.
json::value range_json(const Range& r) {
  return json::object{{"start", position_json(r.start_line, r.start_character)},
                      {"end", position_json(r.end_line, r.end_character)}};
}

// Builds the textDocument-plus-position params shared by references, definition, prepareRename and
// rename; callers then add "context" or "newName" to the returned object.
json::object at(std::string_view uri, std::uint32_t line, std::uint32_t character) {
  return json::object{{"textDocument", json::object{{"uri", uri}}}, {"position", position_json(line, character)}};
}

json::object document(std::string_view uri) { return json::object{{"textDocument", json::object{{"uri", uri}}}}; }

// A server with an initialized session; documents are opened under fresh URIs.
class Session {
 public:
  // EXPECT rather than ASSERT, because an ASSERT cannot return from a constructor; a failed start
  // still lets the test body run and report more.
  Session() {
    EXPECT_TRUE(client.initialize());
    // The server's first log notification is awaited here, so it has arrived before any test
    // starts reading window messages.
    EXPECT_TRUE(client.wait_notification("window/logMessage"));  // the start-up line
  }

  // Opens a document and waits until requests see it.
  std::string open(std::string_view text) {
    std::string uri = "file:///fixture-" + std::to_string(++opened_) + ".wat";
    client.open_document(uri, text);
    // Opening is a notification with no reply, so readiness is found by polling documentSymbol
    // every 10 ms until it yields a non-null result. An empty array counts as ready; only null or
    // a missing result keeps the loop waiting.
    const auto deadline = std::chrono::steady_clock::now() + testing::DEFAULT_TIMEOUT;
    while (std::chrono::steady_clock::now() < deadline) {
      auto response = client.call("textDocument/documentSymbol", document(uri));
      if (response && response->contains("result") && !response->at("result").is_null()) return uri;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // On timeout the failure is recorded but the URI is still returned, so the caller goes on and
    // its own expectations add context.
    ADD_FAILURE() << "document not open: " << text;
    return uri;
  }

  // Returns the response's "result" member, or JSON null after recording a failure when there is
  // no response or it carries an error instead. A legitimate null result passes through unflagged,
  // which the refusal and definition tests rely on.
  json::value result(std::string_view method, json::object params) {
    auto response = client.call(method, std::move(params));
    if (!response || !response->contains("result")) {
      ADD_FAILURE() << method << ": no result";
      return nullptr;
    }
    return response->at("result");
  }

  // The "window/showMessage" and "window/logMessage" notifications received
  // since the last call, as "method type text" lines.
  std::vector<std::string> messages() {
    // Every window notification is rebuilt on each call and the first seen_ are dropped. A message
    // is therefore returned once, provided pending_messages keeps earlier messages in their order.
    std::vector<std::string> all;
    for (const json::object& m : client.pending_messages()) {
      // Responses to requests have no "method" member and are skipped, as are notifications of any
      // other method.
      if (!m.contains("method")) continue;
      const json::value& method = m.at("method");
      if (method != "window/showMessage" && method != "window/logMessage") continue;
      const json::object& p = m.at("params").as_object();
      // Example line: "window/showMessage 1 Cannot rename unnamed symbol". The number is the LSP
      // MessageType: 1 error, 2 warning, 3 info.
      all.push_back(std::string(method.as_string()) + " " + std::to_string(p.at("type").as_int64()) + " " +
                    std::string(p.at("message").as_string()));
    }
    // The min keeps the slice start within the list, so a list shorter than seen_ yields an empty
    // result instead of an out-of-range iterator.
    std::vector<std::string> fresh(all.begin() + static_cast<std::ptrdiff_t>(std::min(seen_, all.size())), all.end());
    seen_ = all.size();
    return fresh;
  }

  LspTestClient client;

 private:
  int opened_ = 0;
  std::size_t seen_ = 0;  // window messages already returned
};

// Checks that every location points into the fixture's one document, and keeps only the ranges in
// the server's order. Callers compare the result to the marks as an array, so the order matters as
// well as the set.
json::array ranges_of_locations(const json::value& locations, std::string_view uri) {
  json::array ranges;
  for (const json::value& location : locations.as_array()) {
    EXPECT_EQ(location.at("uri"), json::value(uri));
    ranges.push_back(location.at("range"));
  }
  return ranges;
}

json::array ranges_json(const std::vector<Range>& ranges) {
  json::array out;
  for (const Range& r : ranges) out.push_back(range_json(r));
  return out;
}

// The marked range around the cursor.
std::optional<Range> range_at_cursor(const MarkedText& m) {
  // Only the start line is compared, which suffices for single-line marks; both ends are
  // inclusive, so a mark spanning characters 17 to 19 matches a cursor at 17, 18 or 19.
  for (const Range& r : m.ranges)
    if (r.start_line == m.line && r.start_character <= m.character && m.character <= r.end_character) return r;
  return std::nullopt;
}

// One fixture for the per-kind references and rename test.
struct KindCase {
  // Label used only in SCOPED_TRACE, to tell which fixture failed.
  const char* kind;
  // Fixture text with the cursor and range marks still in it.
  const char* marked;
};

// One fixture per symbol kind; the cursor is on one use or on the
// declaration, and the marks are every reference and the declaration.
const KindCase KIND_CASES[] = {
    {"function",
     "(module\n"
     "  (func [$f] (export \"f\") (call [$f]))\n"
     "  (func $g (call [$|f]))\n"
     "  (func $h (drop (ref.func [$f])))\n"
     "  (start [$f])\n"
     "  (elem declare func [$f]))"},
    {"global",
     "(module (global [$g] (mut i32) (i32.const 0)) (export \"g\" (global [$g]))\n"
     "  (func (global.set [$|g] (i32.add (global.get [$g]) (i32.const 1)))))"},
    {"local",
     "(module\n"
     "  (func (param i32) (local [$x] i32) (local.set [$|x] (local.get 0)) (drop (local.get [1])))\n"
     "  (func (local $x i32) (drop (local.get $x))))"},
    {"parameter",
     "(module\n"
     "  (func $f (param [$p] i32) (result i32) (local.get [0]) (local.get [$|p]) i32.add)\n"
     "  (func (param $p i32) (drop (call $f (local.get $p)))))"},
    {"label",
     "(module (func\n"
     "  block [$out]\n"
     "    loop $again\n"
     "      (br_if [$|out] (i32.const 0))\n"
     "      br [1]\n"
     "    end\n"
     "  end [$out]))"},
    {"table",
     "(module (type $t (func)) (table [$tab] 1 funcref) (export \"t\" (table [$tab]))\n"
     "  (func (call_indirect [$tab] (type $t) (i32.const 0)) (drop (table.size [$|tab]))))"},
    {"memory",
     "(module (memory [$m] 1) (data (memory [$m]) (i32.const 0) \"x\")\n"
     "  (func (drop (i32.load [$|m] (i32.const 0))) (drop (memory.size [$m]))))"},
    {"type",
     "(module (type [$sig] (func (param i32)))\n"
     "  (import \"m\" \"f\" (func (type [$sig])))\n"
     "  (table 1 funcref)\n"
     "  (func (type [$|sig]) (call_indirect (type [$sig]) (i32.const 0) (i32.const 0))))"},
    {"field",
     "(module\n"
     "  (type $point (struct (field [$x] (mut i32)) (field $y i32)))\n"
     "  (func (param (ref $point))\n"
     "    (struct.set $point [$x] (local.get 0) (struct.get $point [$|x] (local.get 0)))\n"
     "    (drop (struct.get $point [0] (local.get 0)))))"},
    {"tag",
     "(module (tag [$e] (param i32)) (export \"e\" (tag [$e]))\n"
     "  (func (result i32) (block $h (result i32) (try_table (catch [$e] $h) (throw [$|e] (i32.const 1))) (i32.const 0))))"},
    {"data",
     "(module (memory 1) (data [$d] \"abc\")\n"
     "  (func (memory.init [$|d] (i32.const 0) (i32.const 0) (i32.const 3)) (data.drop [$d])))"},
    {"elem",
     "(module (table 1 funcref) (func $h) (elem [$e] func $h)\n"
     "  (func (table.init [$e] (i32.const 0) (i32.const 0) (i32.const 1)) (elem.drop [$|e])))"},
};

// One session serves all fixtures; each is opened under a fresh URI. For each kind, three checks
// run at the same cursor: references with the declaration, prepareRename, and rename.
TEST(NavigateE2E, ReferencesAndRenameOfEachSymbolKind) {
  Session s;
  for (const KindCase& c : KIND_CASES) {
    SCOPED_TRACE(c.kind);
    MarkedText m = parse_marked(c.marked);
    std::string uri = s.open(m.text);

    json::object params = at(uri, m.line, m.character);
    // With includeDeclaration true, the declaration's mark is part of the expected list; without
    // it the first mark would be missing.
    params["context"] = json::object{{"includeDeclaration", true}};
    json::value references = s.result("textDocument/references", params);
    ASSERT_TRUE(references.is_array()) << json::serialize(references);
    // Numeric marks such as [0] and [1] in the local, parameter, label and field fixtures are
    // expected among the references, so uses by index count as references too.
    EXPECT_EQ(ranges_of_locations(references, uri), ranges_json(m.ranges));

    std::optional<Range> cursor_range = range_at_cursor(m);
    // An ASSERT inside the loop ends the whole test at the first fixture whose cursor lies in no
    // mark.
    ASSERT_TRUE(cursor_range);
    // prepareRename must answer the exact marked range under the cursor, for example the whole
    // "$f" rather than only the character after "$".
    EXPECT_EQ(s.result("textDocument/prepareRename", at(uri, m.line, m.character)), range_json(*cursor_range));

    json::object rename = at(uri, m.line, m.character);
    rename["newName"] = "$renamed";
    json::value edit = s.result("textDocument/rename", rename);
    ASSERT_TRUE(edit.is_object()) << json::serialize(edit);
    const json::object& changes = edit.at("changes").as_object();
    // Exactly one document may appear in the edit, the fixture itself.
    ASSERT_EQ(changes.size(), 1u);
    json::array edited;
    for (const json::value& e : changes.at(uri).as_array()) {
      EXPECT_EQ(e.at("newText"), "$renamed");
      edited.push_back(e.at("range"));
    }
    // Each marked range is rewritten to "$renamed", index references included. An index such as 0
    // is thus replaced by the new name, and the edits must follow mark order.
    EXPECT_EQ(edited, ranges_json(m.ranges));
  }
}

// One go-to-definition fixture; the cursor marks the use and at most one mark gives the answer.
struct DefinitionCase {
  const char* space;
  const char* marked;  // the expected definition marked, or no mark for null
};

// A named label resolves to its block, but a branch by depth is expected to answer null. An
// unknown name answers null as well.
const DefinitionCase DEFINITION_CASES[] = {
    {"function by name", "(module (func [$f]) (func (call $|f)))"},
    {"function by number", "(module (func [$f]) (func (call |0)))"},
    {"function in an export", "(module (func [$f]) (export \"f\" (func $|f)))"},
    {"global by name", "(module (global [$g] i32 (i32.const 0)) (func (drop (global.get $|g))))"},
    {"global by number", "(module (global [$g] i32 (i32.const 0)) (func (drop (global.get |0))))"},
    {"local by name", "(module (func (local [$x] i32) (drop (local.get $|x))))"},
    {"parameter by number", "(module (func (param [$p] i32) (local $x i32) (drop (local.get |0))))"},
    {"label by name", "(module (func (block [$b] (br $|b))))"},
    {"label by depth has none", "(module (func (block $b (br |0))))"},
    {"table by name", "(module (table [$t] 1 funcref) (func (drop (table.size $|t))))"},
    {"table by number", "(module (table [$t] 1 funcref) (func (drop (table.size |0))))"},
    {"memory by name", "(module (memory [$m] 1) (func (drop (memory.size $|m))))"},
    {"memory by number", "(module (memory [$m] 1) (func (drop (i32.load |0 (i32.const 0)))))"},
    {"type by name", "(module (type [$t] (func)) (func (type $|t)))"},
    {"type by number", "(module (type [$t] (func)) (func (type |0)))"},
    {"tag by name", "(module (tag [$e]) (func (throw $|e)))"},
    {"tag by number", "(module (tag [$e]) (func (throw |0)))"},
    {"data by name", "(module (memory 1) (data [$d] \"\") (func (data.drop $|d)))"},
    {"data by number", "(module (memory 1) (data [$d] \"\") (func (data.drop |0)))"},
    {"elem by name", "(module (elem [$e] func) (func (elem.drop $|e)))"},
    {"elem by number", "(module (elem [$e] func) (func (elem.drop |0)))"},
    {"field by name", "(module (type $p (struct (field [$x] i32)))\n"
                      "  (func (param (ref $p)) (drop (struct.get $p $|x (local.get 0)))))"},
    {"nothing of that name", "(module (func (call $|nowhere)))"},
};

// The expected answer is a single Location object, not an array, holding the fixture's URI and the
// first mark's range.
TEST(NavigateE2E, DefinitionFromEveryIndexSpace) {
  Session s;
  for (const DefinitionCase& c : DEFINITION_CASES) {
    SCOPED_TRACE(c.space);
    MarkedText m = parse_marked(c.marked);
    std::string uri = s.open(m.text);
    json::value definition = s.result("textDocument/definition", at(uri, m.line, m.character));
    // No mark means the server must answer JSON null; result() returns null on failures too, but
    // it records those separately.
    if (m.ranges.empty()) {
      EXPECT_EQ(definition, json::value(nullptr));
    } else {
      EXPECT_EQ(definition, (json::object{{"uri", uri}, {"range", range_json(m.ranges.front())}}));
    }
  }
}

// One rename that the server must refuse, with what it shows and what it answers.
struct RefusalCase {
  const char* what;
  const char* text;  // the cursor marked
  // Name sent in the rename request and echoed in the expected log line.
  const char* new_name;
  const char* message;  // the one message the rename shows
  const char* error;    // the message of the error the rename answers
};

// Unnamed symbols give an error-level message (1) that matches the error text. A position with no
// symbol gives a warning (2) whose wording differs from the error's "no symbol to rename here".
const RefusalCase REFUSAL_CASES[] = {
    {"an unnamed function", "(module (func) (func (call |0)))", "$f", "window/showMessage 1 Cannot rename unnamed symbol",
     "Cannot rename unnamed symbol"},
    {"an unnamed parameter", "(module (func (param i32) (drop (local.get |0))))", "$p",
     "window/showMessage 1 Cannot rename unnamed symbol", "Cannot rename unnamed symbol"},
    {"an unnamed block", "(module (func (block (br |0))))", "$b", "window/showMessage 1 Cannot rename unnamed symbol",
     "Cannot rename unnamed symbol"},
    {"no symbol", "(module (func (call $|nowhere)))", "$f", "window/showMessage 2 No symbol found at position",
     "no symbol to rename here"},
    {"a keyword", "(module (fu|nc))", "$f", "window/showMessage 2 No symbol found at position",
     "no symbol to rename here"},
};

// The error a rename answers instead of an edit; an editor shows its message.
std::string rename_error(Session& s, const json::object& params) {
  // Called directly on the client rather than through result(), because a refused rename answers
  // an error member and result() would flag that as a failure.
  auto response = s.client.call("textDocument/rename", params);
  if (!response || !response->contains("error")) {
    ADD_FAILURE() << "the rename did not answer an error: " << (response ? json::serialize(*response) : "nothing");
    return "";
  }
  // -32803 is the LSP RequestFailed code. A missing error returns an empty string, which then also
  // fails the caller's comparison.
  EXPECT_EQ(response->at("error").at("code"), -32803) << json::serialize(*response);
  return std::string(response->at("error").at("message").as_string());
}

// A rename that renames nothing answers an error that says why, never a
// result an editor would take for a rename made; prepareRename answers null.
TEST(NavigateE2E, PrepareRenameAndRenameRefusals) {
  // For each case, prepareRename must answer null, and the rename must answer an error and produce
  // exactly two window messages.
  Session s;
  for (const RefusalCase& c : REFUSAL_CASES) {
    SCOPED_TRACE(c.what);
    MarkedText m = parse_marked(c.text);
    std::string uri = s.open(m.text);
    // prepareRename answers JSON null, not an error, for these positions.
    EXPECT_EQ(s.result("textDocument/prepareRename", at(uri, m.line, m.character)), json::value(nullptr));
    // Drains earlier notifications so the check below sees only those caused by the rename.
    s.messages();
    json::object rename = at(uri, m.line, m.character);
    rename["newName"] = c.new_name;
    EXPECT_EQ(rename_error(s, rename), c.error);
    // The info-level log of the request comes first, then the case's shown message; the position
    // is logged as line:character, for example 0:27.
    std::vector<std::string> expected = {"window/logMessage 3 Rename requested at " + std::to_string(m.line) + ":" +
                                             std::to_string(m.character) + " to " + c.new_name,
                                         c.message};
    EXPECT_EQ(s.messages(), expected);
  }

  // A new name without "$": the error alone, before anything else.
  std::string uri = s.open("(module (func $f) (func (call $f)))");
  // In "(module (func $f) (func (call $f)))", character 26 falls inside the keyword "call".
  EXPECT_EQ(s.result("textDocument/prepareRename", at(uri, 0, 26)), nullptr);  // a keyword is no name
  s.messages();
  // Character 31 is the "f" of the "$f" in the call, a renamable name; only the new name is wrong
  // here.
  json::object rename = at(uri, 0, 31);
  rename["newName"] = "g";
  EXPECT_EQ(rename_error(s, rename), "Invalid name 'g': symbols must start with '$'");
  // A single message, with no "Rename requested" log before it, so the name is checked before the
  // request is logged.
  EXPECT_EQ(s.messages(), std::vector<std::string>{"window/showMessage 1 Invalid name 'g': symbols must start with '$'"});

  // A name that is not one identifier would break the text at every edit:
  // refused the same way.
  for (const char* name : {"$", "$a b", "$a)", "$x;;", "$\"\""}) {
    // The same request object is reused with only newName changed, so each name is tested at the
    // same valid position.
    rename["newName"] = name;
    // Each refusal must quote the rejected name verbatim, for example "Invalid name '$a b': not a
    // valid identifier".
    const std::string reason = fmt::format("Invalid name '{}': not a valid identifier", name);
    EXPECT_EQ(rename_error(s, rename), reason) << name;
    EXPECT_EQ(s.messages(), std::vector<std::string>{"window/showMessage 1 " + reason});
  }
  // Identifier characters beyond letters and digits, and a quoted name, are
  // fine.
  for (const char* name : {"$a.b/c!", "$\"my name\""}) {
    // These names are accepted; the rename edits both the declaration "$f" and the call's "$f",
    // hence two edits.
    rename["newName"] = name;
    json::value edit = s.result("textDocument/rename", rename);
    ASSERT_TRUE(edit.is_object()) << name;
    EXPECT_EQ(edit.at("changes").at(uri).as_array().size(), 2u) << name;
    // Drains the messages this rename produced, so they do not leak into later reads.
    s.messages();
  }
}

// The references handler logs the request position and the count of what it found, each at info
// level.
TEST(NavigateE2E, ReferencesLogTheirRequestAndCount) {
  Session s;
  // The call to function 0 by index is a reference to $f just as the named call is.
  std::string uri = s.open("(module (func $f) (func (call $f) (call 0)))");
  s.messages();
  // Character 30 is the "$" of the "$f" in the first call.
  json::object params = at(uri, 0, 30);
  // Without the declaration, two references remain: the named call and "(call 0)".
  params["context"] = json::object{{"includeDeclaration", false}};
  EXPECT_EQ(s.result("textDocument/references", params).as_array().size(), 2u);
  EXPECT_EQ(s.messages(),
            (std::vector<std::string>{"window/logMessage 3 References requested at 0:30",
                                      "window/logMessage 3 Found 2 references"}));
  // A position without a word: an empty list, still logged.
  params = at(uri, 0, 8);
  // Character 8 is the "(" before the first "func", where there is no word.
  params["context"] = json::object{{"includeDeclaration", true}};
  // The answer is an empty array, not null, and both log lines still appear.
  EXPECT_EQ(s.result("textDocument/references", params), json::array{});
  EXPECT_EQ(s.messages(), (std::vector<std::string>{"window/logMessage 3 References requested at 0:8",
                                                    "window/logMessage 3 Found 0 references"}));
}

// Characters outside the Basic Multilingual Plane before a name: positions
// come in, and ranges go out, in UTF-16 code units.
TEST(NavigateE2E, RangesInUtf16Units) {
  // The second line puts a four-byte, two-unit character before the call.
  Session s;
  // "(; 😀 ;)" takes 10 bytes and 8 UTF-16 units.
  const std::string text = "(module (func $f)\n(; \xF0\x9F\x98\x80 ;) (func (call $f)))";
  std::string uri = s.open(text);
  json::object params = at(uri, 1, 22);  // on "$f", 24 bytes into the line
  params["context"] = json::object{{"includeDeclaration", true}};
  EXPECT_EQ(s.result("textDocument/references", params),
            json::parse(R"([{"uri":")" + uri + R"(","range":{"start":{"line":0,"character":14},"end":{"line":0,"character":16}}},
                           {"uri":")" + uri + R"(","range":{"start":{"line":1,"character":21},"end":{"line":1,"character":23}}}])"));
  // The definition is the declaration, so its range is the same as the first reference.
  EXPECT_EQ(s.result("textDocument/definition", at(uri, 1, 22)).at("range"), range_json({0, 14, 0, 16}));
  // prepareRename answers the whole "$f" in units, 21 to 23, although the cursor sits on "f" at
  // 22.
  EXPECT_EQ(s.result("textDocument/prepareRename", at(uri, 1, 22)), range_json({1, 21, 1, 23}));
}

// Both modules define $f, so name resolution must stay within the module that holds the cursor.
TEST(NavigateE2E, TwoModuleDocument) {
  Session s;
  MarkedText m = parse_marked(
      "(module $first\n"             // 0
      "  (func $f (param $a i32)\n"   // 1
      "    (call $f (i32.const 1)))\n"  // 2
      "  (memory 1))\n"               // 3
      "(module $second\n"             // 4
      "  (func [$f]\n"                // 5
      "    (block $b\n"               // 6
      "      (call [$|f])))\n"         // 7
      "  (global $g (mut i64) (i64.const 0))\n"  // 8
      "  (; a block\n"                // 9
      "     comment ;))\n");          // 10
  // The marks are only the second module's $f and its call; the first module's $f and its
  // self-call are deliberately left unmarked.
  std::string uri = s.open(m.text);

  // Rename in the second module touches only the second module.
  json::object rename = at(uri, m.line, m.character);
  // The rename answer is assumed to be an edit object here, so an error answer throws out of at()
  // instead of being reported.
  rename["newName"] = "$g2";
  json::value edit = s.result("textDocument/rename", rename);
  json::array edited;
  for (const json::value& e : edit.at("changes").at(uri).as_array()) edited.push_back(e.at("range"));
  // An edit inside the first module would add a range the marks lack and fail this comparison.
  EXPECT_EQ(edited, ranges_json(m.ranges));

  // Functions fold in the first module only; blocks, fields and comments
  // in every module.
  EXPECT_EQ(s.result("textDocument/foldingRange", document(uri)), json::parse(R"json([
      {"startLine":1,"endLine":2,"kind":"region"},
      {"startLine":6,"endLine":7,"kind":"region"},
      {"startLine":9,"endLine":10,"kind":"comment"}])json"));

  // The outline: the first module's items, then the second's, in one list.
  // A function's range covers the whole function, so that its parameters
  // and labels lie inside it; every selection range is the name, or the
  // whole definition when there is none.
  json::value outline = s.result("textDocument/documentSymbol", document(uri));
  // Module names $first and $second give no entries; the unnamed memory is listed by index as
  // "(memory 0)" with its selectionRange equal to its range. A function's range starts at its "(",
  // while the block's range starts at the "block" keyword, character 5.
  EXPECT_EQ(outline, json::parse(R"json([
      {"name":"$f","detail":"($a i32)","kind":12,
       "range":{"start":{"line":1,"character":2},"end":{"line":2,"character":28}},
       "selectionRange":{"start":{"line":1,"character":8},"end":{"line":1,"character":10}},
       "children":[{"name":"$a","detail":"i32","kind":13,
                    "range":{"start":{"line":1,"character":11},"end":{"line":1,"character":25}},
                    "selectionRange":{"start":{"line":1,"character":18},"end":{"line":1,"character":20}}}]},
      {"name":"(memory 0)","detail":"1","kind":19,
       "range":{"start":{"line":3,"character":2},"end":{"line":3,"character":12}},
       "selectionRange":{"start":{"line":3,"character":2},"end":{"line":3,"character":12}}},
      {"name":"$f","detail":"()","kind":12,
       "range":{"start":{"line":5,"character":2},"end":{"line":7,"character":17}},
       "selectionRange":{"start":{"line":5,"character":8},"end":{"line":5,"character":10}},
       "children":[{"name":"$b","detail":"block","kind":20,
                    "range":{"start":{"line":6,"character":5},"end":{"line":7,"character":15}},
                    "selectionRange":{"start":{"line":6,"character":11},"end":{"line":6,"character":13}}}]},
      {"name":"$g","detail":"mut i64","kind":14,
       "range":{"start":{"line":8,"character":2},"end":{"line":8,"character":37}},
       "selectionRange":{"start":{"line":8,"character":10},"end":{"line":8,"character":12}}}])json"));

  // Unnamed parameters and locals have their own ranges, in UTF-16 units.
  std::string unnamed = s.open("(module (func (param i32 f64)\n  (; \xF0\x9F\x98\x80 ;) (local i64)))");
  // The children of the first outline entry, the only function: two parameters and one local, none
  // named.
  json::value children = s.result("textDocument/documentSymbol", document(unnamed)).at(0).at("children");
  json::array ranges;
  for (const json::value& child : children.as_array()) {
    // With no name to select, each child's selectionRange must equal its range.
    EXPECT_EQ(child.at("range"), child.at("selectionRange"));
    ranges.push_back(child.at("range"));
  }
  EXPECT_EQ(ranges, ranges_json({{0, 21, 0, 24}, {0, 25, 0, 28}, {1, 18, 1, 21}}));
}

}  // namespace
}  // namespace quarnel
