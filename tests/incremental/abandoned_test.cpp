// Analyses abandoned on the way. A change whose analysis is stopped (a
// later change came to wait behind it, or the connection ended) is stored
// with the last analysis and the difference since, as a change whose
// analysis was skipped is; it publishes nothing, and every later analysis
// publishes what a full analysis of its text and tree publishes, byte for
// byte. The stop flag is raised from another thread after delays from none
// to longer than an analysis takes, so that analyses stop in the parse,
// among the units (on several threads when many are checked), before the
// lists are converted, or not at all; where each stopped is left to the
// timing, the outcome never is.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>

#include "generator/shapes.h"
#include "generator/wat_generator.h"
#include "incremental/edit_generator.h"
#include "native/server/documents.h"
#include "native/server/positions.h"
#include "native/server/uri.h"
#include "support/full_analysis.h"
#include "support/memory_backend.h"
#include "support/script_modules.h"
#include "utils/position.h"

namespace quarnel {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

const std::string URI = "file:///abandoned.wat";

// After this long the flag is raised; none: never.
const std::optional<std::chrono::microseconds> DELAYS[] = {0us, 20us, 100us, 400us, 1500us, 6ms, std::nullopt};

// Raises `stop` after `delay` on a thread of its own, for its lifetime.
struct Raiser {
  Raiser(const lsp::SupersededFlag& stop, std::optional<std::chrono::microseconds> delay) {
    if (!delay) return;
    if (*delay == 0us) {
      stop->store(1);
      return;
    }
    thread = std::thread([stop, delay] {
      std::this_thread::sleep_for(*delay);
      stop->store(1);
    });
  }
  ~Raiser() {
    if (thread.joinable()) thread.join();
  }
  std::thread thread;
};

struct Document : test_support::MemoryBackend {
  Document() { backend->diagnostics_delay = std::chrono::hours(1); }

  void run(asio::awaitable<void> task) {
    bool done = false;
    asio::co_spawn(io, std::move(task), [&](std::exception_ptr error) {
      if (error) std::rethrow_exception(error);
      done = true;
    });
    io.restart();
    while (!done) io.run_one();
  }
  DocumentHandle state() { return current_state(*backend, uri_to_key(URI)); }
};

struct Tally {
  std::size_t analysed = 0;
  std::size_t abandoned = 0;
};

// The document's state after a change (or open) whose flag was raised after
// `delay`: published as a full analysis when it was analysed; otherwise it
// published nothing and no request is answered from it.
void expect_exact(Document& d, const std::string& text, std::size_t sent_before, Tally& tally,
                  const std::string& where) {
  DocumentHandle state = d.state();
  ASSERT_TRUE(state) << where;
  ASSERT_EQ(*state->text, text) << where;
  if (!state->analysed) {
    ++tally.abandoned;
    EXPECT_EQ(d.sent.size(), sent_before) << where << ": an abandoned change published";
    EXPECT_FALSE(document_snapshot(*d.backend, uri_to_key(URI))) << where;
    return;
  }
  ++tally.analysed;
  ASSERT_TRUE(state->tree) << where;
  EXPECT_EQ(testing_support::published_body(URI, *state),
            testing_support::full_analysis_body(URI, state->tree.get(), text, state->tree.recovery()))
      << where;
}

void run_abandoned_edits(const std::string& name, const std::string& original, std::uint64_t seed,
                         std::size_t edits, Tally& tally) {
  Document d;
  std::string text = original;
  {
    auto stop = std::make_shared<std::atomic<std::size_t>>(0);
    const std::size_t sent = d.sent.size();
    {
      const Raiser raiser(stop, DELAYS[seed % std::size(DELAYS)]);
      d.run(on_did_open(*d.backend, lsp::DidOpenParams{URI, text, 1}, stop));
    }
    expect_exact(d, text, sent, tally, name + ", the open");
  }
  incremental::EditGenerator generator(seed);
  for (std::size_t i = 0; i <= edits; ++i) {
    // The last change is a change of nothing that no flag stops.
    const bool last = i == edits;
    const incremental::TextEdit edit = last ? incremental::TextEdit{} : generator.next(text);
    const TextPoint start = point_at_offset(text, edit.start);
    const TextPoint end = point_at_offset(text, edit.end);
    const lsp::Range range = range_to_lsp(text, Range{start.line, start.column, end.line, end.column});
    text.replace(edit.start, edit.end - edit.start, edit.text);
    auto stop = std::make_shared<std::atomic<std::size_t>>(0);
    const std::size_t sent = d.sent.size();
    {
      const Raiser raiser(stop, last ? std::nullopt : DELAYS[(i + seed) % std::size(DELAYS)]);
      d.run(on_did_change(*d.backend, lsp::DidChangeParams{URI, {lsp::ContentChange{range, edit.text}}, 2}, stop));
    }
    expect_exact(d, text, sent, tally, name + ", seed " + std::to_string(seed) + ", edit " + std::to_string(i));
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_TRUE(d.state()->analysed) << name << ": the last change";
}

TEST(AbandonedAnalysis, LaterChangesPublishTheFullAnalysis) {
  std::vector<std::pair<std::string, std::string>> modules;
  // Large enough for an open's units to be checked on several threads.
  modules.emplace_back("generated", bench::generate_wat_module(320 * 1024, 5));
  modules.emplace_back("long function", bench::generate_shape(bench::Shape::LongFunction, 48 * 1024));
  // Modules of the test suite, where it is at hand: the largest valid one
  // of each script.
  for (const char* file : {"func.wast", "type-rec.wast"}) {
    std::ifstream in(std::string(QUARNEL_CORPUS_DIR) + "/" + file);
    if (!in) continue;
    const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const test_support::ScriptModule* largest = nullptr;
    const std::vector<test_support::ScriptModule> all = test_support::script_modules(file, script);
    for (const test_support::ScriptModule& m : all)
      if (m.expectation == test_support::Expectation::Valid && (!largest || m.text.size() > largest->text.size()))
        largest = &m;
    if (largest) modules.emplace_back(file, largest->text);
  }
  Tally tally;
  for (const auto& [name, text] : modules) {
    for (std::uint64_t seed = 1; seed <= 3; ++seed) {
      run_abandoned_edits(name, text, seed, 24, tally);
      if (HasFailure()) return;
    }
  }
  std::cout << "[ abandoned ] " << tally.abandoned << " changes abandoned, " << tally.analysed << " analysed\n";
}

}  // namespace
}  // namespace quarnel
