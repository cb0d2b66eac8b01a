// The language server's entry point: serves the protocol on standard input
// and output until the connection ends.

#include <malloc.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <unistd.h>

#include "native/lsp/runtime.h"
#include "native/lsp/service.h"
#include "native/server/backend.h"
#include "native/server/routes.h"

namespace {

boost::asio::awaitable<int> run_server(quarnel::lsp::Runtime& runtime) {
  auto background = runtime.workers.get_executor();
  co_return co_await quarnel::lsp::serve(STDIN_FILENO, STDOUT_FILENO, [background](quarnel::lsp::ClientHandle client) {
    return quarnel::make_router(quarnel::make_backend(std::move(client), background));
  });
}

}  // namespace

int main() {
  // A closed output stream must show up as a failed write, not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  // Every change of a large document allocates and frees blocks of its size
  // (the text, its line starts, the symbol tables). The allocator keeps them
  // for the next change instead of giving them back to the system after
  // each one, which costs a page fault per page when they are used again;
  // closing a large document still gives its memory back (release_document).
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);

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
  try {
    status = quarnel::lsp::block_on(*runtime, run_server(*runtime));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "quarnel: %s\n", error.what());
  }
  runtime->workers.stop();
  runtime->workers.join();
  return status;
}
