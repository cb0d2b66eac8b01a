// The language server's entry point: serves the protocol on standard input
// and output until the connection ends.

#include <malloc.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <unistd.h>

#include "native/lsp/runtime.h"
#include "native/lsp/service.h"
#include "native/server/backend.h"
#include "native/server/routes.h"

namespace {

// Serves until the connection ends; `exited` tells whether it ended on
// "exit" or with work still in progress, which is abandoned.
boost::asio::awaitable<int> run_server(quarnel::lsp::Runtime& runtime, bool& exited) {
  auto background = runtime.workers.get_executor();
  auto requests = runtime.requests.get_executor();
  std::shared_ptr<quarnel::Backend> backend;
  quarnel::lsp::ServeOutcome outcome = co_await quarnel::lsp::serve(
      STDIN_FILENO, STDOUT_FILENO,
      [background, requests, &backend](quarnel::lsp::ClientHandle client) {
        backend = quarnel::make_backend(std::move(client), background, requests);
        return quarnel::make_service(backend);
      },
      quarnel::lsp::limits_for_request_threads(runtime.request_threads));
  exited = outcome.exited || (backend && quarnel::work_in_progress(*backend));
  co_return outcome.status;
}

}  // namespace

int main() {
  // A closed output stream must show up as a failed write, not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  // Blocks up to 32 MB (a large document's text, its line starts, its
  // symbol tables) come from the allocator's heaps, not from a mapping of
  // their own each, which costs a page fault per page at every change. The
  // free ends of the heaps go back to the system beyond 1 MB, and are kept
  // while large documents are open (lsp::large_document_opened).
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 1024 * 1024);

  // The runtime is stopped at exit but never destroyed: work still queued
  // on either of its executors may hold the other one (a job waiting for a
  // worker holds the main executor that it returns to, and the other way
  // round), so destroying them in either order frees one under the other.
  static quarnel::lsp::Runtime* runtime = nullptr;
  try {
    runtime = new quarnel::lsp::Runtime();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "Failed building the Runtime: %s\n", error.what());
    return 1;
  }
  int status = 1;
  bool exited = false;
  try {
    status = quarnel::lsp::block_on(*runtime, run_server(*runtime, exited));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "quarnel: %s\n", error.what());
  }
  if (exited) {
    // "exit" (or the end of input while an analysis or a delayed run still
    // computes) stops the process at once: the work still running on a
    // worker is abandoned, not waited for (what it would send is dropped
    // anyway). Everything written has been flushed.
    std::fflush(nullptr);
    std::_Exit(status);
  }
  runtime->requests.stop();
  runtime->requests.join();
  runtime->workers.stop();
  runtime->workers.join();
  return status;
}
