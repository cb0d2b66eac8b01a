// The delayed run publishes the last parse's syntax and semantic lists when
// its snapshot holds the very text, tree and symbol tables they came from,
// and computes them again otherwise.

#include <memory>
#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include "native/server/backend.h"
#include "native/server/delayed_diagnostics.h"
#include "native/server/documents.h"
#include "native/server/uri.h"

namespace quarnel {
namespace {

namespace asio = boost::asio;
namespace json = boost::json;

// A syntax error, a semantic error and (from the reference parser) a third.
const std::string TEXT = "(module\n  (func (result i32) (i64.const 1))\n  (func (oops))\n)\n";
const std::string URI = "file:///a.wat";

struct Server {
  asio::io_context io;
  asio::io_context background;
  std::vector<json::value> sent;
  std::shared_ptr<Backend> backend = make_backend(
      lsp::ClientHandle(std::make_shared<const lsp::MessageSink>([this](std::string body) {
        sent.push_back(json::parse(body));
      })),
      background.get_executor());

  void open() {
    asio::co_spawn(io, on_did_open(*backend, {URI, TEXT}), [](std::exception_ptr error) {
      if (error) std::rethrow_exception(error);
    });
    io.run();
  }
  // Runs the waiting delayed runs to their end.
  void run_delayed() {
    background.restart();
    background.run();
  }
  const json::array& diagnostics(std::size_t i) { return sent.at(i).at("params").at("diagnostics").as_array(); }
  bool published(std::size_t i, std::string_view message) {
    for (const json::value& d : diagnostics(i))
      if (d.at("message").as_string() == message) return true;
    return false;
  }

  // Replaces the stored lists of the last parse by a copy with one more
  // semantic diagnostic, with the text given, and schedules a new run.
  void mark_stored_lists(Text text) {
    const std::string key = uri_to_key(URI);
    ParseDiagnostics marked;
    {
      auto stored = backend->parse_diagnostics.get(key);
      ASSERT_TRUE(stored && *stored);
      marked = **stored;
    }
    marked.text = std::move(text);
    marked.semantic.push_back(lsp::Diagnostic{{{0, 0}, {0, 1}}, 1, std::nullopt, std::string("quarnel"), "marker"});
    backend->parse_diagnostics.insert(key, std::make_shared<const ParseDiagnostics>(std::move(marked)));
    schedule_diagnostics(*backend, key);
  }
};

TEST(DelayedReuse, PublishesTheSortedImmediateListsAndTheReferenceError) {
  Server s;
  s.open();
  s.run_delayed();
  ASSERT_EQ(s.sent.size(), 2u);
  const json::array& immediate = s.diagnostics(0);
  const json::array& delayed = s.diagnostics(1);
  ASSERT_GE(immediate.size(), 2u);
  ASSERT_EQ(delayed.size(), immediate.size() + 1);
  std::optional<lsp::Diagnostic> reference = reference_parser_diagnostic(TEXT);
  ASSERT_TRUE(reference);
  for (const json::value& d : immediate) {
    bool found = false;
    for (const json::value& e : delayed) found = found || e == d;
    EXPECT_TRUE(found) << json::serialize(d);
  }
  EXPECT_TRUE(s.published(1, reference->message));
}

TEST(DelayedReuse, OnlyWhenTheSnapshotHoldsTheSameParse) {
  {
    Server s;
    s.open();
    Text stored;
    if (auto guard = s.backend->documents.get(uri_to_key(URI))) stored = *guard;
    s.mark_stored_lists(stored);
    s.run_delayed();
    ASSERT_EQ(s.sent.size(), 2u);
    EXPECT_TRUE(s.published(1, "marker"));
  }
  {
    // An equal text, but not the stored one: computed again.
    Server s;
    s.open();
    s.mark_stored_lists(std::make_shared<const std::string>(TEXT));
    s.run_delayed();
    ASSERT_EQ(s.sent.size(), 2u);
    EXPECT_FALSE(s.published(1, "marker"));
    EXPECT_EQ(s.diagnostics(1).size(), s.diagnostics(0).size() + 1);
  }
}

}  // namespace
}  // namespace quarnel
