// The delayed run in process: it publishes the immediate lists of its state
// with the reference parser's diagnostic, sorted, and only while its state
// is still the document's current one.

#include <memory>
#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include "native/server/delayed_diagnostics.h"
#include "native/server/documents.h"
#include "native/server/uri.h"
#include "support/memory_backend.h"

namespace quarnel {
namespace {

namespace asio = boost::asio;
namespace json = boost::json;

// A syntax error, a semantic error and (from the reference parser, before
// the syntax error) a third.
const std::string TEXT =
    "(module\n  (func (result i32) (i64.const 1))\n  (func (drop (i32.const 4294967296)))\n  (func (oops))\n)\n";
const std::string URI = "file:///a.wat";

struct Server : test_support::MemoryBackend {
  Server() { backend->diagnostics_delay = std::chrono::milliseconds(0); }

  // Runs the handlers and the delayed runs they schedule to their end.
  void run(asio::awaitable<void> task) {
    asio::co_spawn(io, std::move(task), [](std::exception_ptr error) {
      if (error) std::rethrow_exception(error);
    });
    io.restart();
    io.run();
  }
  const json::array& diagnostics(std::size_t i) { return sent.at(i).at("params").at("diagnostics").as_array(); }
  bool published(std::size_t i, std::string_view message) {
    for (const json::value& d : diagnostics(i))
      if (d.at("message").as_string() == message) return true;
    return false;
  }
};

TEST(DelayedRun, PublishesTheSortedImmediateListsAndTheReferenceError) {
  Server s;
  s.run(on_did_open(*s.backend, {URI, TEXT}));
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

TEST(DelayedRun, LeavesOutAReferenceErrorInThePlaceOfASyntaxErrorBeforeIt) {
  // A function being typed: the reference parser meets its missing ")" only
  // at the next field, where the syntax error's place ends.
  Server s;
  s.run(on_did_open(*s.backend, {URI, "(module\n  (func $a\n    (drop (call $\n  (func $fac (param i32)))\n"}));
  ASSERT_EQ(s.sent.size(), 2u);
  ASSERT_TRUE(s.published(0, "Missing )"));
  EXPECT_EQ(s.diagnostics(1), s.diagnostics(0));
}

TEST(DelayedRun, PublishesOnlyWhileItsStateIsCurrent) {
  struct Case {
    const char* name;
    void (*after_schedule)(Backend&);
    std::size_t publications;  // after the immediate one
  };
  const Case cases[] = {
      {"still current", [](Backend&) {}, 1},
      // Another state stored without a run of its own: the first run drops its list.
      {"replaced", [](Backend& backend) {
         DocumentHandle current = current_state(backend, uri_to_key(URI));
         DocumentState next = *current;
         next.generation = next_generation(backend);
         store_state(backend, std::make_shared<const DocumentState>(std::move(next)), false);
       }, 0},
      // Closed: the empty list is the last word, even for a run that no cancel reached.
      {"closed", [](Backend& backend) {
         std::lock_guard lock(backend.publication_mutex);
         backend.documents.remove(uri_to_key(URI));
       }, 0},
  };
  for (const Case& c : cases) {
    Server s;
    // The delayed run is spawned on the context but not run before the case.
    asio::co_spawn(s.io, on_did_open(*s.backend, {URI, TEXT}), [](std::exception_ptr) {});
    while (s.sent.empty()) s.io.run_one();
    c.after_schedule(*s.backend);
    s.io.run();
    EXPECT_EQ(s.sent.size(), 1 + c.publications) << c.name;
  }
}

// The loop counts a document's notifications from their read to the end of
// their handlers: a run publishes only while none was read after its own.
TEST(DelayedRun, ANotificationReadEndsTheRunsOfEarlierStates) {
  struct Case {
    const char* name;
    int read_before;  // notifications of the document read before the open's handler runs
    bool read_after;  // one more read once the run is scheduled
    std::size_t publications;  // after the immediate one
  };
  const Case cases[] = {
      {"the open's own read", 1, false, 1},
      {"a change read while the open is analysed", 2, false, 0},
      {"a change read while the run waits", 1, true, 0},
  };
  for (const Case& c : cases) {
    Server s;
    const std::string key = uri_to_key(URI);
    for (int i = 0; i < c.read_before; ++i) note_notification_read(*s.backend, key);
    asio::co_spawn(s.io, on_did_open(*s.backend, {URI, TEXT}), [](std::exception_ptr) {});
    while (s.sent.empty()) s.io.run_one();
    if (c.read_after) note_notification_read(*s.backend, key);
    s.io.run();
    EXPECT_EQ(s.sent.size(), 1 + c.publications) << c.name;
  }
}

}  // namespace
}  // namespace quarnel
