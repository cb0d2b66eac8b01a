// The request frame in process: the module chosen at a position and what the
// frame hands to a feature.

#include <memory>
#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include "native/server/parse_pipeline.h"
#include "native/server/request_frame.h"
#include "native/server/request_handlers.h"
#include "parser/module_symbols.h"
#include "tree_sitter_bindings/parser.h"
#include "support/memory_backend.h"

namespace quarnel {
namespace {

namespace asio = boost::asio;
namespace json = boost::json;

ModuleSymbols module_in(Range range) { return ModuleSymbols{new_symbol_table(), range}; }

TEST(ModuleAtPosition, FirstModuleHoldingThePositionElseTheFirst) {
  // Module 0 spans 1:2 to 3:5, module 1 spans 3:8 to 6:1 (byte columns).
  const std::vector<ModuleSymbols> modules = {module_in({1, 2, 3, 5}), module_in({3, 8, 6, 1})};
  struct Case {
    std::uint32_t line, column;
    std::size_t chosen;
  };
  const Case cases[] = {
      {1, 2, 0},  // exactly at the start
      {3, 5, 0},  // exactly at the end
      {2, 0, 0},  {3, 8, 1}, {6, 1, 1}, {4, 99, 1},
      {3, 6, 0},  // between the two: the first, not the nearer
      {0, 0, 0},  // before every module
      {9, 0, 0},  // after every module
      {1, 1, 0},  {6, 2, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(module_at_position(modules, c.line, c.column), &modules[c.chosen]) << c.line << ":" << c.column;
  }
  // Overlapping ranges: the first that holds the position.
  const std::vector<ModuleSymbols> nested = {module_in({0, 0, 9, 0}), module_in({2, 0, 3, 0})};
  EXPECT_EQ(module_at_position(nested, 2, 4), &nested[0]);
  EXPECT_EQ(module_at_position({}, 0, 0), nullptr);
}

// A backend whose messages to the editor are collected.
struct Server : test_support::MemoryBackend {
  // Stores a document as an update would: its analysed state, with the
  // symbol tables replaced when a list is given.
  void store(const std::string& uri, const std::string& text,
             std::optional<std::vector<ModuleSymbols>> modules = std::nullopt) {
    DocumentState state{.uri = uri,
                        .key = uri_to_key(uri),
                        .generation = next_generation(*backend),
                        .text = std::make_shared<const std::string>(text)};
    parse_document(state, nullptr);
    if (modules) state.modules = std::make_shared<const std::vector<ModuleSymbols>>(std::move(*modules));
    store_state(*backend, std::make_shared<const DocumentState>(std::move(state)), false);
  }

  json::value run(asio::awaitable<json::value> request) {
    json::value answer;
    asio::co_spawn(io, std::move(request), [&](std::exception_ptr error, json::value result) {
      if (error) std::rethrow_exception(error);
      answer = std::move(result);
    });
    io.restart();
    io.run();
    return answer;
  }
};

TEST(RequestFrame, ChoosesTheModuleByTheCursorsByteColumn) {
  Server s;
  // The emoji takes 4 bytes and 2 UTF-16 units: character 14 is the "m" of
  // the second module (byte 16), while byte 14 still lies in the first.
  s.store("file:///two.wat", "(module $\xF0\x9F\x98\x80) (module $b)");
  auto chosen = [&](std::uint32_t character) {
    return with_module_at(*s.backend, "file:///two.wat", {0, character}, [](const RequestView& view) {
      return static_cast<int>(view.context.module - view.context.modules.data());
    });
  };
  EXPECT_EQ(chosen(14), 1);
  EXPECT_EQ(chosen(10), 0);
  // The view carries the cursor in bytes and the whole document.
  auto seen = with_module_at(*s.backend, "FILE:///two.wat", {0, 14}, [](const RequestView& view) {
    const Cursor& cursor = view.context.cursor;
    return std::make_tuple(view.state.key, view.context.text.size(), cursor.line, cursor.column, cursor.offset,
                           view.context.modules.size(), view.context.tree != nullptr);
  });
  ASSERT_TRUE(seen);
  EXPECT_EQ(*seen,
            std::make_tuple(std::string("file:///two.wat"), std::size_t{26}, 0u, 16u, 16ul, std::size_t{2}, true));
}

TEST(RequestFrame, MissingDocumentOrModuleAnswersNone) {
  Server s;
  s.store("file:///a.wat", "(module)");
  auto compute = [](const RequestView&) { return 1; };
  EXPECT_EQ(with_module_at(*s.backend, "file:///a.wat", {0, 0}, compute), 1);
  EXPECT_EQ(with_module_at(*s.backend, "file:///b.wat", {0, 0}, compute), std::nullopt);
  EXPECT_EQ(with_document(*s.backend, "file:///b.wat", compute), std::nullopt);

  // A document whose module list is empty has no module at any position.
  s.store("file:///a.wat", "(module)", std::vector<ModuleSymbols>{});
  EXPECT_EQ(with_module_at(*s.backend, "file:///a.wat", {0, 0}, compute), std::nullopt);
  EXPECT_EQ(with_document(*s.backend, "file:///a.wat", compute), 1);
}

TEST(RequestFrame, AFrameReadsOneStateWhileTheStoreMovesOn) {
  Server s;
  s.store("file:///a.wat", "(module $first)");
  auto seen = with_document(*s.backend, "FILE:///a.wat", [&](const RequestView& document) {
    // A change stored meanwhile replaces the state without touching this one.
    s.store("file:///a.wat", "(module $again)");
    return std::make_tuple(std::string(document.context.text), document.state.uri,
                           ts_node_end_byte(ts_tree_root_node(document.context.tree)));
  });
  EXPECT_EQ(seen, std::make_tuple(std::string("(module $first)"), std::string("file:///a.wat"), 15u));
  EXPECT_EQ(*document_snapshot(*s.backend, "file:///a.wat")->text, "(module $again)");
}

TEST(RequestFrame, ReferencesWarnsWhenNoDocumentOrModule) {
  Server s;
  s.store("file:///empty.wat", "(module)", std::vector<ModuleSymbols>{});
  for (const char* uri : {"file:///never.wat", "file:///empty.wat"}) {
    s.sent.clear();
    EXPECT_EQ(s.run(on_references(*s.backend, {uri, {0, 0}, true})), json::value(nullptr)) << uri;
    // The request's own log line first, then the warning.
    ASSERT_EQ(s.sent.size(), 2u) << uri;
    EXPECT_EQ(s.sent[0].at("params"), json::parse(R"({"type":3,"message":"References requested at 0:0"})"));
    EXPECT_EQ(s.sent[1].at("method"), "window/logMessage");
    EXPECT_EQ(s.sent[1].at("params"), json::parse(R"({"type":2,"message":"No document/symbols/tree found"})"));
  }
  // The other requests answer null silently.
  s.sent.clear();
  EXPECT_EQ(s.run(on_hover(*s.backend, {"file:///never.wat", {0, 0}})), json::value(nullptr));
  EXPECT_EQ(s.run(on_definition(*s.backend, {"file:///empty.wat", {0, 0}})), json::value(nullptr));
  EXPECT_EQ(s.run(on_folding_range(*s.backend, {"file:///never.wat"})), json::value(nullptr));
  EXPECT_TRUE(s.sent.empty());
}

}  // namespace
}  // namespace quarnel
