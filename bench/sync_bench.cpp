// Scheduling the delayed diagnostics of one document while 1 or 100
// documents are open, and the store's part of one change: the cost must not
// grow with the number of open documents.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "native/server/backend.h"
#include "native/server/delayed_diagnostics.h"
#include "native/server/parse_pipeline.h"

namespace {

using namespace quarnel;

const std::string DOCUMENT =
    "(module\n  (memory 1)\n  (func $add (param $a i32) (param $b i32) (result i32)\n"
    "    local.get $a\n    local.get $b\n    i32.add))\n";

// An analysed state of the document under `key`.
DocumentHandle analysed(Backend& backend, const std::string& key) {
  DocumentState state{.uri = key,
                      .key = key,
                      .generation = next_generation(backend),
                      .text = std::make_shared<const std::string>(DOCUMENT)};
  parse_document(state, nullptr);
  return std::make_shared<const DocumentState>(std::move(state));
}

std::shared_ptr<Backend> backend_with_documents(boost::asio::io_context& background, int count) {
  auto backend = make_backend(lsp::ClientHandle{}, background.get_executor());
  for (int i = 0; i < count; ++i) {
    const std::string key = "file:///doc" + std::to_string(i) + ".wat";
    store_state(*backend, analysed(*backend, key), false);
  }
  return backend;
}

void BM_ScheduleDiagnostics(benchmark::State& state) {
  boost::asio::io_context background;
  auto backend = backend_with_documents(background, static_cast<int>(state.range(0)));
  DocumentHandle document = current_state(*backend, "file:///doc0.wat");
  for (auto _ : state) {
    schedule_diagnostics(*backend, *document);
    // Lets the task just cancelled end, so that tasks do not pile up.
    background.poll();
  }
}
BENCHMARK(BM_ScheduleDiagnostics)->Arg(1)->Arg(100);

// The store's part of one change: the state's one write, then the schedule.
// The analysis is left out (the state is built outside the timing).
void BM_StoreAndSchedule(benchmark::State& state) {
  boost::asio::io_context background;
  auto backend = backend_with_documents(background, static_cast<int>(state.range(0)));
  const std::string key = "file:///doc0.wat";
  DocumentHandle document = analysed(*backend, key);
  for (auto _ : state) {
    store_state(*backend, document, true);
    schedule_diagnostics(*backend, *document);
    background.poll();
  }
}
BENCHMARK(BM_StoreAndSchedule)->Arg(1)->Arg(100);

}  // namespace
