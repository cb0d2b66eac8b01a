// The document store: states, snapshots and the document notifications, in
// process.

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include "native/server/documents.h"
#include "native/server/parse_pipeline.h"
#include "native/server/uri.h"
#include "parser/symbol_table.h"
#include "support/memory_backend.h"

namespace quarnel {
namespace {

namespace asio = boost::asio;
namespace json = boost::json;

// Fixture over the in-memory backend whose helpers drive the document handlers to completion and
// read the store by key; a one-hour delay keeps any delayed diagnostics run from becoming due
// while a test runs.
struct Store : test_support::MemoryBackend {
  // These tests see the immediate publications only.
  Store() { backend->diagnostics_delay = std::chrono::hours(1); }

  // Runs the task until it completes (the waiting delayed runs stay).
  void run(asio::awaitable<void> task) {
    // Both are set by the co_spawn completion handler, which runs on this thread inside run_one,
    // so plain locals captured by reference are enough.
    bool done = false;
    std::exception_ptr error;
    asio::co_spawn(io, std::move(task), [&](std::exception_ptr e) {
      error = e;
      done = true;
    });
    // restart is needed because an earlier run that ran out of work leaves the context stopped,
    // and run_one would then return at once; running one handler at a time stops as soon as the
    // task ends and leaves queued timers unrun.
    io.restart();
    while (!done) io.run_one();
    // An exception thrown inside the coroutine reaches the test here, as a failure of the helper
    // call.
    if (error) std::rethrow_exception(error);
  }
  void open(const std::string& uri, const std::string& text) { run(on_did_open(*backend, {uri, text})); }
  void change(const std::string& uri, std::vector<lsp::ContentChange> changes,
              lsp::SupersededFlag superseded = nullptr) {
    run(on_did_change(*backend, {uri, std::move(changes)}, std::move(superseded)));
  }
  void close(const std::string& uri) { run(on_did_close(*backend, {uri})); }
  // Goes through uri_to_key, so any spelling that folds to the same key, such as an upper-case
  // scheme, finds the same state.
  DocumentHandle state(const std::string& uri) { return current_state(*backend, uri_to_key(uri)); }
  std::optional<std::string> text(const std::string& uri) {
    DocumentHandle stored = state(uri);
    // A document that is not stored gives nullopt, which the change cases use to show that edits
    // to an unknown document create nothing.
    if (!stored) return std::nullopt;
    return *stored->text;
  }
};

// current_state depends only on whether a state is stored, while document_snapshot needs all three
// flags; the analysis-skipped case, for example, has a stored state but no snapshot.
TEST(StoreTest, SnapshotIsAnAnalysedStateWithATree) {
  struct Case {
    const char* name;
    bool stored, analysed, tree;
  };
  const Case cases[] = {{"analysed", true, true, true},
                        {"not open", false, false, false},
                        {"analysis skipped", true, false, true},
                        {"parse gave no tree", true, true, false}};
  for (const Case& c : cases) {
    Store s;
    const std::string key = "file:///a.wat";
    DocumentState state{.uri = key,
                        .key = key,
                        .generation = next_generation(*s.backend),
                        .text = std::make_shared<const std::string>("(module)")};
    // A parse with a null second argument gives the state its tree; leaving the parse out models a
    // parse that produced none.
    if (c.tree) parse_document(state, nullptr);
    state.analysed = c.analysed;
    if (c.stored) store_state(*s.backend, std::make_shared<const DocumentState>(std::move(state)), false);
    DocumentHandle snapshot = document_snapshot(*s.backend, key);
    EXPECT_EQ(snapshot != nullptr, c.stored && c.analysed && c.tree) << c.name;
    EXPECT_EQ(current_state(*s.backend, key) != nullptr, c.stored) << c.name;
  }
  Store s;
  EXPECT_TRUE(s.sent.empty());  // storing without publishing sends nothing
}

TEST(StoreTest, OpenParsesStoresAndPublishesAndReopenReplacesIt) {
  Store s;
  s.open("file:///a.wat", "(module)");
  DocumentHandle opened = document_snapshot(*s.backend, uri_to_key("file:///a.wat"));
  ASSERT_TRUE(opened);
  EXPECT_EQ(*opened->text, "(module)");
  EXPECT_EQ(opened->modules->size(), 1u);
  EXPECT_EQ(opened->uri, "file:///a.wat");
  ASSERT_EQ(s.sent.size(), 1u);
  EXPECT_EQ(s.sent[0].at("params"), json::parse(R"({"uri":"file:///a.wat","diagnostics":[]})"));

  s.open("FILE:///a.wat", "(module $m)");
  EXPECT_EQ(s.text("file:///a.wat"), std::optional<std::string>("(module $m)"));
  EXPECT_EQ(s.backend->documents.size(), 1u);
  // Publications go to the URI as the re-open wrote it.
  EXPECT_EQ(s.sent.back().at("params").at("uri"), "FILE:///a.wat");
  // The first state is a value of its own: the re-open changed none of it.
  EXPECT_EQ(*opened->text, "(module)");
  EXPECT_GT(s.state("file:///a.wat")->generation, opened->generation);
}

// In the ranged case on "a", the range from column 1 to 2 reaches past the end, and the expected
// text shows "xy" inserted there to give "axy"; the next change deletes column 0 to 1, leaving
// "xy". The whole-text-then-range case turns "bc" into "bX".
TEST(StoreTest, ChangesReplaceTheTextOfOpenDocumentsOnly) {
  struct Case {
    const char* name;
    bool open_first;
    std::vector<lsp::ContentChange> changes;
    std::optional<std::string> text;
  };
  const lsp::Range range{{0, 1}, {0, 2}};
  const std::vector<Case> cases = {
      {"whole text", true, {{std::nullopt, "b"}}, "b"},
      {"last whole text wins", true, {{std::nullopt, "b"}, {std::nullopt, "c"}}, "c"},
      {"no changes keep the text", true, {}, "a"},
      {"ranged changes apply in order", true, {{range, "xy"}, {lsp::Range{{0, 0}, {0, 1}}, ""}}, "xy"},
      {"a ranged change after a whole text edits the new text", true, {{std::nullopt, "bc"}, {range, "X"}}, "bX"},
      // A document that is not open stays so.
      {"unknown document, whole texts", false, {{std::nullopt, "b"}, {std::nullopt, "c"}}, std::nullopt},
      {"unknown document, ranged change", false, {{range, "x"}}, std::nullopt},
      {"unknown document, no changes", false, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    Store s;
    if (c.open_first) s.open("file:///a.wat", "a");
    s.change("file:///a.wat", c.changes);
    EXPECT_EQ(s.text("file:///a.wat"), c.text) << c.name;
  }
}

// The smallest node that spans the bytes of `part` in `text`.
TSNode node_spanning(const TreeHandle& tree, const std::string& text, const std::string& part) {
  // Takes the first occurrence of part as a byte range and asks tree-sitter for the smallest
  // descendant of the root that covers it.
  auto start = static_cast<std::uint32_t>(text.find(part));
  return ts_node_descendant_for_byte_range(tree.root_node(), start, start + static_cast<std::uint32_t>(part.size()));
}

TEST(StoreTest, ChangeReparsesAnEditedCopyOfTheStoredTree) {
  Store s;
  const std::string uri = "file:///a.wat";
  const std::string before = "(module\n  (func $a nop)\n  (func $b nop))\n";
  const std::string after = "(module\n  (func $a nop)\n  (func $b i32.const 1 drop))\n";
  s.open(uri, before);
  // What a request would hold: the stored state itself.
  DocumentHandle old_state = s.state(uri);
  const TreeHandle& stored = old_state->tree;
  TSNode first = node_spanning(stored, before, "(func $a nop)");
  ASSERT_EQ(ts_node_end_byte(first) - ts_node_start_byte(first), 13u);

  s.change(uri, {{lsp::Range{{2, 11}, {2, 14}}, "i32.const 1 drop"}});
  DocumentHandle current = s.state(uri);
  ASSERT_EQ(*current->text, after);
  // The untouched function is the old tree's node, reused by the re-parse.
  EXPECT_EQ(node_spanning(current->tree, after, "(func $a nop)").id, first.id);
  EXPECT_FALSE(ts_node_has_error(current->tree.root_node()));
  EXPECT_EQ(ts_node_end_byte(current->tree.root_node()), after.size());
  // A parse from scratch shares nothing, so the check above means something.
  s.open("file:///b.wat", after);
  EXPECT_NE(node_spanning(s.state("file:///b.wat")->tree, after, "(func $a nop)").id, first.id);
  // The edits went into a private copy: the old state is as it was parsed.
  EXPECT_FALSE(ts_node_has_changes(stored.root_node()));
  EXPECT_EQ(ts_node_end_byte(stored.root_node()), before.size());
  EXPECT_EQ(*old_state->text, before);
}

TEST(StoreTest, ASupersededChangeOnlyCarriesItsEditsToTheNextParse) {
  Store s;
  const std::string uri = "file:///a.wat";
  s.open(uri, "(module\n  (func $a nop))\n");
  s.sent.clear();
  auto superseded = std::make_shared<std::atomic<std::size_t>>(1);
  s.change(uri, {{lsp::Range{{1, 10}, {1, 10}}, "b"}}, superseded);
  DocumentHandle skipped = s.state(uri);
  EXPECT_FALSE(skipped->analysed);
  EXPECT_EQ(*skipped->text, "(module\n  (func $ab nop))\n");
  EXPECT_FALSE(document_snapshot(*s.backend, uri_to_key(uri)));
  EXPECT_TRUE(s.sent.empty());  // nothing published for it
  s.change(uri, {{lsp::Range{{1, 15}, {1, 15}}, " nop"}});
  DocumentHandle analysed = document_snapshot(*s.backend, uri_to_key(uri));
  ASSERT_TRUE(analysed);
  const std::string text = "(module\n  (func $ab nop nop))\n";
  EXPECT_EQ(*analysed->text, text);
  // Both edits went into the incremental parse: the tree is the fresh one.
  DocumentState fresh{uri, uri, std::nullopt, 0, std::make_shared<const std::string>(text)};
  parse_document(fresh, nullptr);
  // ts_node_string returns a malloc'd S-expression of the tree, so both strings are freed with
  // std::free after the comparison.
  char* got = ts_node_string(analysed->tree.root_node());
  char* expected = ts_node_string(fresh.tree.root_node());
  EXPECT_STREQ(got, expected);
  std::free(got);
  std::free(expected);
  ASSERT_EQ(s.sent.size(), 1u);
  EXPECT_EQ(s.sent[0].at("params").at("diagnostics"), json::array{});
}

// Closing under another spelling of the key clears diagnostics at both the stored URI and the
// close's own URI, and leaves no documents and no cancel signals behind.
TEST(StoreTest, ClosePublishesEmptyListsAndForgetsTheDocument) {
  Store s;
  s.open("file:///a.wat", "(module)");
  s.sent.clear();  // the publication of the open
  s.close("FILE:///a.wat");
  // The URI the document was opened under, then the close's own spelling.
  ASSERT_EQ(s.sent.size(), 2u);
  EXPECT_EQ(s.sent[0].at("params"), json::parse(R"({"uri":"file:///a.wat","diagnostics":[]})"));
  EXPECT_EQ(s.sent[1].at("params"), json::parse(R"({"uri":"FILE:///a.wat","diagnostics":[]})"));
  EXPECT_EQ(s.backend->documents.size(), 0u);
  EXPECT_EQ(s.backend->cancel_signals.size(), 0u);
  EXPECT_FALSE(document_snapshot(*s.backend, uri_to_key("file:///a.wat")));
}

// Closing a key that was never opened publishes an empty list for that URI and leaves the text of
// other documents alone.
TEST(StoreTest, CloseOfUnknownDocumentStillPublishes) {
  Store s;
  s.open("file:///b.wat", "(module)");
  s.sent.clear();
  s.close("file:///never.wat");
  ASSERT_EQ(s.sent.size(), 1u);
  EXPECT_EQ(s.sent[0].at("params").at("uri"), "file:///never.wat");
  EXPECT_EQ(s.text("file:///b.wat"), std::optional<std::string>("(module)"));
}

}  // namespace
}  // namespace quarnel
