// The document store: snapshots and the document notifications, in process.

#include <memory>
#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include "native/server/backend.h"
#include "native/server/documents.h"
#include "native/server/uri.h"
#include "parser/symbol_table.h"

namespace quarnel {
namespace {

namespace asio = boost::asio;
namespace json = boost::json;

struct Store {
  asio::io_context io;
  // Delayed diagnostics runs are spawned here and never run: these tests see
  // the immediate publications only.
  asio::io_context background;
  std::vector<json::value> sent;
  std::shared_ptr<Backend> backend = make_backend(
      lsp::ClientHandle(std::make_shared<const lsp::MessageSink>([this](std::string body) {
        sent.push_back(json::parse(body));
      })),
      background.get_executor());

  void run(asio::awaitable<void> task) {
    asio::co_spawn(io, std::move(task), [](std::exception_ptr error) {
      if (error) std::rethrow_exception(error);
    });
    io.restart();
    io.run();
  }
  void open(const std::string& uri, const std::string& text) { run(on_did_open(*backend, {uri, text})); }
  void change(const std::string& uri, std::vector<lsp::ContentChange> changes) {
    run(on_did_change(*backend, {uri, std::move(changes)}));
  }
  void close(const std::string& uri) { run(on_did_close(*backend, {uri})); }
  std::optional<std::string> text(const std::string& uri) {
    auto stored = backend->documents.get(uri_to_key(uri));
    if (!stored) return std::nullopt;
    return **stored;
  }
};

TEST(StoreTest, SnapshotNeedsTextSymbolsAndTree) {
  struct Case {
    bool text, symbols, tree;
  };
  const Case cases[] = {{true, true, true},  {false, true, true}, {true, false, true},
                        {true, true, false}, {true, false, false}, {false, false, false}};
  for (const Case& c : cases) {
    Store s;
    const std::string key = "file:///a.wat";
    if (c.text) s.backend->documents.insert(key, std::make_shared<const std::string>("(module)"));
    if (c.symbols) s.backend->symbols.insert(key, ModuleList{});
    if (c.tree) s.backend->trees.insert(key, TreeHandle{});
    auto snapshot = document_snapshot(*s.backend, key);
    EXPECT_EQ(snapshot.has_value(), c.text && c.symbols && c.tree) << c.text << c.symbols << c.tree;
    if (snapshot) {
      EXPECT_EQ(snapshot->document_text(), "(module)");
    }
  }
}

TEST(StoreTest, SnapshotSharesTheStoredText) {
  Store s;
  auto text = std::make_shared<const std::string>("(module)");
  s.backend->documents.insert("k", text);
  s.backend->symbols.insert("k", ModuleList{});
  s.backend->trees.insert("k", TreeHandle{});
  auto snapshot = document_snapshot(*s.backend, "k");
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(&snapshot->document_text(), text.get());
  snapshot.reset();
  // Copying the map copies handles, not texts.
  EXPECT_EQ(s.backend->documents.copy().at("k").get(), text.get());
}

TEST(StoreTest, OpenParsesStoresAndPublishesAndReopenReplacesIt) {
  Store s;
  s.open("file:///a.wat", "(module)");
  EXPECT_EQ(s.text("file:///a.wat"), std::optional<std::string>("(module)"));
  // The parse stores the tree and the symbol tables and publishes at once.
  auto snapshot = document_snapshot(*s.backend, uri_to_key("file:///a.wat"));
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->module_list().size(), 1u);
  snapshot.reset();
  ASSERT_EQ(s.sent.size(), 1u);
  EXPECT_EQ(s.sent[0].at("params"), json::parse(R"({"uri":"file:///a.wat","diagnostics":[]})"));
  s.open("FILE:///a.wat", "(module $m)");
  EXPECT_EQ(s.text("file:///a.wat"), std::optional<std::string>("(module $m)"));
  EXPECT_EQ(s.backend->documents.size(), 1u);
}

TEST(StoreTest, ChangesReplaceOrOpenTheDocument) {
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
      {"unknown document opens with the first change", false, {{std::nullopt, "b"}, {std::nullopt, "c"}}, "b"},
      {"unknown document, ranged first change", false, {{range, "x"}}, "x"},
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
  auto start = static_cast<std::uint32_t>(text.find(part));
  return ts_node_descendant_for_byte_range(tree.root_node(), start, start + static_cast<std::uint32_t>(part.size()));
}

TEST(StoreTest, ChangeReparsesAnEditedCopyOfTheStoredTree) {
  Store s;
  const std::string uri = "file:///a.wat";
  const std::string before = "(module\n  (func $a nop)\n  (func $b nop))\n";
  const std::string after = "(module\n  (func $a nop)\n  (func $b i32.const 1 drop))\n";
  s.open(uri, before);
  // What a delayed run would hold: the stored tree itself, not a copy.
  auto trees = s.backend->trees.snapshot();
  const TreeHandle& stored = *trees.find(uri_to_key(uri));
  TSNode first = node_spanning(stored, before, "(func $a nop)");
  ASSERT_EQ(ts_node_end_byte(first) - ts_node_start_byte(first), 13u);

  s.change(uri, {{lsp::Range{{2, 11}, {2, 14}}, "i32.const 1 drop"}});
  ASSERT_EQ(s.text(uri), std::optional<std::string>(after));
  auto current = s.backend->trees.get(uri_to_key(uri));
  ASSERT_TRUE(current);
  // The untouched function is the old tree's node, reused by the re-parse.
  EXPECT_EQ(node_spanning(*current, after, "(func $a nop)").id, first.id);
  EXPECT_FALSE(ts_node_has_error(current->root_node()));
  EXPECT_EQ(ts_node_end_byte(current->root_node()), after.size());
  current.release();
  // A parse from scratch shares nothing, so the check above means something.
  s.open("file:///b.wat", after);
  auto fresh = s.backend->trees.get(uri_to_key("file:///b.wat"));
  EXPECT_NE(node_spanning(*fresh, after, "(func $a nop)").id, first.id);
  // The edits went into a private copy: the stored tree is as it was parsed.
  EXPECT_FALSE(ts_node_has_changes(stored.root_node()));
  EXPECT_EQ(ts_node_end_byte(stored.root_node()), before.size());
}

TEST(StoreTest, ClosePublishesEmptyListAndForgetsTheDocument) {
  Store s;
  s.open("file:///a.wat", "(module)");
  s.backend->symbols.insert(uri_to_key("file:///a.wat"), ModuleList{});
  s.backend->trees.insert(uri_to_key("file:///a.wat"), TreeHandle{});
  auto [sender, receiver] = make_cancel_signal();
  s.backend->cancel_signals.insert(uri_to_key("file:///a.wat"), std::move(sender));

  s.sent.clear();  // the publication of the open
  s.close("FILE:///a.wat");
  ASSERT_EQ(s.sent.size(), 1u);
  EXPECT_EQ(s.sent[0].at("method"), "textDocument/publishDiagnostics");
  // The URI goes back exactly as the editor sent it, with an empty list and no version.
  EXPECT_EQ(s.sent[0].at("params"), json::parse(R"({"uri":"FILE:///a.wat","diagnostics":[]})"));
  EXPECT_EQ(s.backend->documents.size(), 0u);
  EXPECT_EQ(s.backend->symbols.size(), 0u);
  EXPECT_EQ(s.backend->trees.size(), 0u);
  EXPECT_EQ(s.backend->cancel_signals.size(), 0u);
  EXPECT_FALSE(document_snapshot(*s.backend, uri_to_key("file:///a.wat")));
}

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
