// Incremental changes and the delayed diagnostics, through the protocol.

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include <tree_sitter/api.h>

#include "native/server/syntax_tree.h"
#include "support/lsp_test_client.h"
#include "tree_sitter_bindings/parser.h"
#include "utils/utf8.h"

namespace quarnel {
namespace {

namespace json = boost::json;
using namespace std::chrono_literals;
using testing::LspTestClient;

// Long enough for a delayed run on a loaded machine; only failures wait it out.
constexpr std::chrono::milliseconds DELAYED_TIMEOUT = 10s;
// How long the tests watch for a publication that must not come: well past
// the 500 ms delay.
constexpr std::chrono::milliseconds QUIET_PERIOD = 1500ms;

bool is_for(const json::object& message, std::string_view uri) {
  const json::value& u = message.at("params").at("uri");
  return u.is_string() && u.as_string() == uri;
}

// The diagnostics of the next publication for `uri`, or none.
std::optional<json::array> next_publication(LspTestClient& client, std::string_view uri,
                                            std::chrono::milliseconds timeout = testing::DEFAULT_TIMEOUT) {
  auto message = client.wait_notification("textDocument/publishDiagnostics", timeout,
                                          [&](const json::object& m) { return is_for(m, uri); });
  if (!message) return std::nullopt;
  return message->at("params").at("diagnostics").as_array();
}

json::array published(LspTestClient& client, std::string_view uri,
                      std::chrono::milliseconds timeout = testing::DEFAULT_TIMEOUT) {
  std::optional<json::array> list = next_publication(client, uri, timeout);
  if (!list) {
    ADD_FAILURE() << "no diagnostics published for " << uri;
    return {};
  }
  return *list;
}

bool has_source(const json::array& list, std::string_view source) {
  return std::any_of(list.begin(), list.end(), [&](const json::value& d) {
    const json::value* s = d.as_object().if_contains("source");
    return s && s->is_string() && s->as_string() == source;
  });
}

json::value position(int line, int character) { return json::object{{"line", line}, {"character", character}}; }

json::value range(int start_line, int start_character, int end_line, int end_character) {
  return json::object{{"start", position(start_line, start_character)}, {"end", position(end_line, end_character)}};
}

json::value text_document(std::string_view uri) { return json::object{{"uri", uri}}; }

void change(LspTestClient& client, std::string_view uri, json::array changes) {
  client.notify("textDocument/didChange", json::object{{"textDocument", json::object{{"uri", uri}, {"version", 2}}},
                                                       {"contentChanges", std::move(changes)}});
}

json::object whole(std::string_view text) { return json::object{{"text", text}}; }

// ---------------------------------------------------------------------------
// The client's own copy of the document, kept in UTF-16 like an editor's, so
// that the server's handling of positions is checked against an independent
// implementation.

std::u16string to_utf16(std::string_view utf8) {
  std::u16string out;
  for (std::size_t i = 0; i < utf8.size();) {
    DecodedChar c = decode_utf8_at(utf8, i);
    if (c.code_point > 0xFFFF) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c.code_point - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c.code_point - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c.code_point));
    }
    i += c.length;
  }
  return out;
}

std::string to_utf8(std::u16string_view utf16) {
  std::string out;
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char32_t c = utf16[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < utf16.size()) {
      c = 0x10000 + ((c - 0xD800) << 10) + (utf16[++i] - 0xDC00);
    }
    append_utf8(out, c);
  }
  return out;
}

bool is_low_surrogate(char16_t c) { return c >= 0xDC00 && c < 0xE000; }

// The row and byte column just after a piece of UTF-8 text that starts a
// document.
TSPoint end_point(std::string_view utf8) {
  auto rows = static_cast<std::uint32_t>(std::count(utf8.begin(), utf8.end(), '\n'));
  std::size_t feed = utf8.rfind('\n');
  return {rows, static_cast<std::uint32_t>(feed == std::string_view::npos ? utf8.size() : utf8.size() - feed - 1)};
}

std::string tree_string(const TreeHandle& tree) {
  char* text = ts_node_string(tree.root_node());
  std::string result(text);
  std::free(text);
  return result;
}

TreeHandle parse(std::string_view utf8, const TreeHandle& old_tree) {
  TSParser* parser = create_parser();
  TreeHandle tree(ts_parser_parse_string(parser, old_tree.get(), utf8.data(), static_cast<std::uint32_t>(utf8.size())));
  ts_parser_delete(parser);
  return tree;
}

// The editor's side of a document: its text in UTF-16, and a syntax tree
// that follows the changes as the server's should, with edits worked out
// here from the UTF-16 text rather than by the server's code.
struct ClientDocument {
  std::u16string text;
  TreeHandle tree;

  explicit ClientDocument(std::string_view utf8) : text(to_utf16(utf8)) { reparse(); }

  struct Position {
    std::size_t line, character;
  };

  // Whether the unit at `i` ends its line: a "\n", or a "\r" not followed by
  // one (the "\r" of "\r\n" is part of its line).
  bool ends_line(std::size_t i) const {
    return text[i] == u'\n' || (text[i] == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n'));
  }

  std::size_t line_end(std::size_t start) const {
    while (start < text.size() && !ends_line(start)) ++start;
    return start;
  }

  // The index of a position: a line past the last gives the end, a
  // character past its line's end the line's end (before its line end, the
  // "\r" of a "\r\n" too), and a character inside a surrogate pair the
  // index after the pair.
  std::size_t index_of(Position p) const {
    std::size_t start = 0;
    for (std::size_t l = 0; l < p.line; ++l) {
      std::size_t end = line_end(start);
      if (end == text.size()) return text.size();
      start = end + 1;
    }
    std::size_t end = line_end(start);
    if (end > start && end < text.size() && text[end - 1] == u'\r') --end;
    std::size_t index = start + std::min(p.character, end - start);
    if (index < end && is_low_surrogate(text[index])) ++index;
    return index;
  }

  Position position_of(std::size_t index) const {
    std::size_t line = 0, start = 0;
    for (std::size_t i = 0; i < index; ++i) {
      if (ends_line(i)) {
        ++line;
        start = i + 1;
      }
    }
    return {line, index - start};
  }

  // A change whose end lies before its start replaces the span between them.
  void replace(Position from, Position to, std::string_view utf8) {
    std::size_t a = index_of(from), b = index_of(to);
    if (b < a) std::swap(a, b);
    const std::string before = to_utf8(text.substr(0, a));
    const std::string old_end = before + to_utf8(text.substr(a, b - a));
    const std::string new_end = before + std::string(utf8);
    text.replace(a, b - a, to_utf16(utf8));
    if (!tree) return;
    TSInputEdit edit{};
    edit.start_byte = static_cast<std::uint32_t>(before.size());
    edit.old_end_byte = static_cast<std::uint32_t>(old_end.size());
    edit.new_end_byte = static_cast<std::uint32_t>(new_end.size());
    edit.start_point = end_point(before);
    edit.old_end_point = end_point(old_end);
    edit.new_end_point = end_point(new_end);
    tree.edit(edit);
  }

  // A whole new text: the rest of the notification parses without a tree.
  void replace_all(std::string_view utf8) {
    text = to_utf16(utf8);
    tree = TreeHandle{};
  }

  // The parse after a notification: incremental when a tree survived it.
  void reparse() { tree = parse(to_utf8(text), tree); }

  // Whether the incremental tree is the one a parse from scratch gives. On
  // texts with syntax errors tree-sitter's error recovery may reuse old
  // tokens differently now and then; there the diagnostics may differ too.
  bool parses_as_fresh() const { return tree_string(tree) == tree_string(parse(to_utf8(text), TreeHandle{})); }
};

// Fragments that the random edits insert: tokens and pieces of tokens, the
// three line ends, and characters of two, three and four UTF-8 bytes.
const std::vector<std::string> FRAGMENTS = {
    "(",  ")",  " ",  "\n",  "\r\n",  "\r",  "nop ",  "(i32.const 1)",  "$x",  "\"",  ";;",  "(;",  ";)",
    "\xC3\xA9",  "\xE6\x97\xA5\xE6\x9C\xAC",  "\xF0\x9F\x98\x80",  "$\xC3\xA9t\xC3\xA9",
    ";; \xF0\x9D\x84\x9E comment\n",  "(func $f (param i32) (result i32) local.get 0)",  "local.get $x ",
    "i32.add",  "(local $l i32)",  "(memory 1)",  "\"\xF0\x9F\x98\x80\"",  "block end",  "(export \"\xC3\xA9\" (func 0))",
};

const std::vector<std::string> WHOLE_TEXTS = {
    "",
    "(module)",
    "(module\n  (func $\xC3\xA9 (param $x i32) (result i32)\n    local.get $x))\n",
    "(module (func (export \"\xF0\x9F\x98\x80\") nop)\r\n  (memory 1))",
    "(module\n  (func $a nop\n",
    "(module\r  (func $a (param $p i32) local.get $p)\r  ;; \xC3\xA9\r  (memory 1))\r",
};

const std::string START_TEXT =
    "(module\n"
    "  ;; \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E and \xF0\x9F\x98\x80\n"
    "  (memory 1)\n"
    "  (func $\"\xC3\xA9t\xC3\xA9\" (export \"\xF0\x9F\x98\x80\") (param $x i32) (result i32)\n"
    "    local.get $x\n"
    "    i32.const 1\n"
    "    i32.add)\n"
    "  (func $g (local $l i64) nop))\n";

class RandomEdits {
 public:
  explicit RandomEdits(unsigned seed) : rng_(seed) {}

  // Changes made so far, ranged and whole.
  std::size_t ranged_count = 0, whole_count = 0;

  // One notification's changes, each applied to `doc` as it is sent.
  json::array next(ClientDocument& doc) {
    json::array changes;
    std::size_t count = pick(3) == 0 ? 1 + pick(2) : 1;
    for (std::size_t i = 0; i < count; ++i) {
      if (pick(11) == 0) {
        const std::string& text = WHOLE_TEXTS[pick(WHOLE_TEXTS.size() - 1)];
        doc.replace_all(text);
        changes.push_back(whole(text));
        ++whole_count;
        continue;
      }
      changes.push_back(ranged(doc));
      ++ranged_count;
    }
    return changes;
  }

 private:
  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n)(rng_); }

  // An index that does not split a surrogate pair.
  std::size_t boundary(const ClientDocument& doc, std::size_t index) {
    index = std::min(index, doc.text.size());
    if (index < doc.text.size() && is_low_surrogate(doc.text[index])) ++index;
    return index;
  }

  json::object ranged(ClientDocument& doc) {
    std::size_t a = boundary(doc, pick(doc.text.size()));
    std::size_t b = pick(3) == 0 ? a : boundary(doc, a + pick(12));
    std::string inserted = pick(4) == 0 ? "" : FRAGMENTS[pick(FRAGMENTS.size() - 1)];
    ClientDocument::Position from = doc.position_of(a), to = doc.position_of(b);
    // Now and then a position past its line's end, on a later line (perhaps
    // inside a surrogate pair, or past the last line), or a range given end
    // first.
    switch (pick(19)) {
      case 0: to.character += 1 + pick(5); break;
      case 1: to.line += 1 + pick(2); break;
      case 2: std::swap(from, to); break;
      default: break;
    }
    doc.replace(from, to, inserted);
    return json::object{{"range", range(static_cast<int>(from.line), static_cast<int>(from.character),
                                        static_cast<int>(to.line), static_cast<int>(to.character))},
                        {"text", inserted}};
  }

  std::mt19937 rng_;
};

// The list a delayed run publishes: sorted, and with the reference parser's
// diagnostic when the text does not parse. One of these can come between a
// change and its immediate list when the machine stalls for half a second.
bool is_delayed_list(const json::array& list, const std::vector<json::array>& earlier) {
  if (has_source(list, "wast-validator")) return true;
  return std::find(earlier.begin(), earlier.end(), list) != earlier.end();
}

json::array sorted_by_start(json::array list) {
  std::stable_sort(list.begin(), list.end(), [](const json::value& a, const json::value& b) {
    const json::value& x = a.at("range").at("start");
    const json::value& y = b.at("range").at("start");
    auto key = [](const json::value& p) {
      return std::make_pair(p.at("line").to_number<int>(), p.at("character").to_number<int>());
    };
    return key(x) < key(y);
  });
  return list;
}

// How many seeds the random edits run: 8, or QUARNEL_SYNC_SEEDS for long
// runs offline.
constexpr int STEPS_PER_SEED = 40;

unsigned seed_count() {
  const char* value = std::getenv("QUARNEL_SYNC_SEEDS");
  unsigned long count = value ? std::strtoul(value, nullptr, 10) : 0;
  return count > 0 ? static_cast<unsigned>(count) : 8;
}

TEST(IncrementalSync, RandomEditsPublishWhatAFreshOpenPublishes) {
  LspTestClient client;
  ASSERT_TRUE(client.initialize());
  const std::string uri = "file:///edited.wat";
  std::size_t ranged = 0, whole_texts = 0, notifications = 0, recovered_otherwise = 0;
  const unsigned seeds = seed_count();
  for (unsigned seed = 1; seed <= seeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    RandomEdits edits(seed);
    ClientDocument doc(START_TEXT);
    client.open_document(uri, START_TEXT);
    std::vector<json::array> earlier = {sorted_by_start(published(client, uri))};
    int differing = 0;
    for (int step = 0; step < STEPS_PER_SEED; ++step) {
      if (HasFailure()) return;
      change(client, uri, edits.next(doc));
      doc.reparse();
      const std::string text = to_utf8(doc.text);
      const std::string fresh = "file:///fresh-" + std::to_string(seed) + "-" + std::to_string(step) + ".wat";
      client.open_document(fresh, text);
      json::array expected = published(client, fresh);
      client.notify("textDocument/didClose", json::object{{"textDocument", text_document(fresh)}});

      std::optional<json::array> got = next_publication(client, uri);
      while (got && *got != expected && is_delayed_list(*got, earlier)) got = next_publication(client, uri);
      ASSERT_TRUE(got) << "step " << step << ": no list for the change";
      if (doc.parses_as_fresh()) {
        EXPECT_EQ(*got, expected) << "step " << step << " text:\n" << text;
      } else {
        // Error recovery reused old tokens where a fresh parse reads others:
        // the lists may differ, but only for a text with syntax errors.
        EXPECT_TRUE(ts_node_has_error(doc.tree.root_node())) << "step " << step << " text:\n" << text;
        EXPECT_FALSE(got->empty()) << "step " << step << " text:\n" << text;
        ++recovered_otherwise;
      }
      earlier.push_back(sorted_by_start(*got));
      if (!expected.empty()) ++differing;
    }
    // The edits went through texts with and without errors.
    EXPECT_GT(differing, 0);
    ranged += edits.ranged_count;
    whole_texts += edits.whole_count;
    notifications += STEPS_PER_SEED;
  }
  std::cout << seeds << " seeds, " << notifications << " notifications: " << ranged << " ranged changes, "
            << whole_texts << " whole texts; " << recovered_otherwise
            << " incremental trees differed from a fresh parse\n";
}

// Texts whose reference-parser errors lie at different places.
const std::string TEXT_A = "(module (func i32.const 0x1_0000_0000 drop))";
const std::string TEXT_B = "(module\n  (func i32.const 0x1_0000_0000 drop))";

// The start line of the reference parser's diagnostic in a list.
std::optional<std::int64_t> reference_line(const json::array& list) {
  for (const json::value& d : list) {
    const json::value* s = d.as_object().if_contains("source");
    if (s && s->is_string() && s->as_string() == "wast-validator") {
      return d.at("range").at("start").at("line").to_number<std::int64_t>();
    }
  }
  return std::nullopt;
}

TEST(DelayedDiagnostics, TwoQuickChangesPublishOnlyTheLastDelayedList) {
  LspTestClient client;
  ASSERT_TRUE(client.initialize());
  const std::string uri = "file:///quick.wat";
  client.open_document(uri, "(module)");
  published(client, uri);                   // at once
  published(client, uri, DELAYED_TIMEOUT);  // the open's delayed list
  change(client, uri, json::array{whole(TEXT_A)});
  change(client, uri, json::array{whole(TEXT_B)});
  // The immediate lists: the second change's, perhaps after the first's
  // (dropped when the second came right behind it); no delayed list between.
  int immediate = 0;
  json::array delayed = published(client, uri, DELAYED_TIMEOUT);
  while (!has_source(delayed, "wast-validator") && immediate < 3) {
    ++immediate;
    delayed = published(client, uri, DELAYED_TIMEOUT);
  }
  EXPECT_GE(immediate, 1);
  EXPECT_LE(immediate, 2);
  EXPECT_EQ(reference_line(delayed), std::optional<std::int64_t>(1)) << json::serialize(delayed);
  EXPECT_FALSE(next_publication(client, uri, QUIET_PERIOD));
}

TEST(DelayedDiagnostics, CloseDuringTheWaitIsTheLastPublication) {
  LspTestClient client;
  ASSERT_TRUE(client.initialize());
  const std::string uri = "file:///closed.wat";
  // A text with an immediate finding, so that the open's list is not empty.
  client.open_document(uri, "(module (func (call $missing)))");
  client.notify("textDocument/didClose", json::object{{"textDocument", text_document(uri)}});
  // The open's list may come first, or be dropped for the close right
  // behind it; the close's empty list comes last.
  json::array first = published(client, uri);
  if (!first.empty()) EXPECT_EQ(published(client, uri), json::array{});
  EXPECT_FALSE(next_publication(client, uri, QUIET_PERIOD));
}

TEST(DelayedDiagnostics, AChangeAfterTheDelayLeavesTheEarlierListPublished) {
  LspTestClient client;
  ASSERT_TRUE(client.initialize());
  const std::string uri = "file:///late.wat";
  client.open_document(uri, TEXT_A);
  published(client, uri);
  EXPECT_EQ(reference_line(published(client, uri, DELAYED_TIMEOUT)), std::optional<std::int64_t>(0));
  change(client, uri, json::array{whole(TEXT_B)});
  EXPECT_FALSE(has_source(published(client, uri), "wast-validator"));
  EXPECT_EQ(reference_line(published(client, uri, DELAYED_TIMEOUT)), std::optional<std::int64_t>(1));
  EXPECT_FALSE(next_publication(client, uri, QUIET_PERIOD));
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif

// A valid module of `bytes` bytes or more without any finding.
std::string large_valid_module(std::size_t bytes) {
  std::string text = "(module\n";
  for (int i = 0; text.size() < bytes; ++i) {
    text += "  (func $f" + std::to_string(i) + " (param $a i32) (result i32)\n";
    text += "    (i32.add (local.get $a) (i32.const 1)))\n";
  }
  return text + ")\n";
}

TEST(DelayedDiagnostics, AChangeReadDuringTheWaitDropsTheEarlierList) {
  LspTestClient client;
  ASSERT_TRUE(client.initialize());
  const std::string uri = "file:///replaced.wat";
  const std::string text = large_valid_module(SANITIZED ? 1 << 20 : 3 << 20);
  client.open_document(uri, text);
  published(client, uri, 600s);
  published(client, uri, 600s);
  // A constant out of range in a body, which only the reference parser
  // reports: its delayed list has one finding more than its immediate one.
  const auto line = static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(text.size() / 2), '\n')) | 1;
  const int character = static_cast<int>(std::string_view("    (i32.add (local.get $a) (i32.const ").size());
  change(client, uri, json::array{json::object{{"range", range(line + 1, character, line + 1, character + 1)}, {"text", "0x1_0000_0000"}}});
  EXPECT_FALSE(has_source(published(client, uri, 600s), "wast-validator"));
  // At once, a function inserted at the top, which the whole text is
  // analysed again for, longer than the delay on most machines: the first
  // list after it is its own immediate one, not the delayed list of the
  // text before it.
  change(client, uri, json::array{json::object{{"range", range(1, 0, 1, 0)}, {"text", "  (func $new)\n"}}});
  EXPECT_FALSE(has_source(published(client, uri, 600s), "wast-validator"));
  EXPECT_EQ(reference_line(published(client, uri, 600s)), std::optional<std::int64_t>(line + 2));
  EXPECT_FALSE(next_publication(client, uri, QUIET_PERIOD));
}

TEST(DelayedDiagnostics, TheListIsSortedByStartAndCountsUtf16Units) {
  LspTestClient client;
  ASSERT_TRUE(client.initialize());
  const std::string uri = "file:///sorted.wat";
  // The reference parser stops at the constant on line 0 ("😀" before it
  // counts two units, so byte column 32 is character 30); the syntax error
  // lies on line 2.
  const std::string text = "(module (func $\"\xF0\x9F\x98\x80\" i32.const 0x1_0000_0000 drop)\n\n  (func (oops)";
  client.open_document(uri, text);
  json::array immediate = published(client, uri);
  ASSERT_FALSE(immediate.empty());
  EXPECT_FALSE(has_source(immediate, "wast-validator"));
  json::array delayed = published(client, uri, DELAYED_TIMEOUT);
  ASSERT_EQ(delayed.size(), immediate.size() + 1) << json::serialize(delayed);
  EXPECT_EQ(delayed.front().at("source"), "wast-validator");
  EXPECT_EQ(delayed.front().at("range"), range(0, 30, 0, 31)) << json::serialize(delayed);
  EXPECT_EQ(json::array(delayed.begin() + 1, delayed.end()), sorted_by_start(immediate));
}

TEST(DelayedDiagnostics, ValidTextsGetNoReferenceDiagnostic) {
  LspTestClient client;
  ASSERT_TRUE(client.initialize());
  const std::vector<std::string> texts = {
      " \n\t\n",
      "(module (func (export \"f\") (result i32) i32.const 1))\n"
      "(assert_return (invoke \"f\") (i32.const 1))\n",
  };
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::string uri = "file:///valid-" + std::to_string(i) + ".wat";
    client.open_document(uri, texts[i]);
    published(client, uri);
    EXPECT_FALSE(has_source(published(client, uri, DELAYED_TIMEOUT), "wast-validator")) << texts[i];
  }
}

}  // namespace
}  // namespace quarnel
