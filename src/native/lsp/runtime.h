#pragma once

// The asynchronous runtime: the main thread's executor, which runs the
// message loop and every handler, and a pool of worker threads (one per
// logical processor) for background tasks.

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>

namespace quarnel::lsp {

struct Runtime {
  Runtime();
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // The pool is declared first so that it outlives the main executor: work
  // that the main executor drops at shutdown may still hand completions to
  // the (stopped) pool.
  boost::asio::thread_pool workers;
  boost::asio::io_context main;
};

// Runs `task` on the runtime's main executor, on the calling thread, until it
// completes; returns its result. Work still pending then is dropped.
int block_on(Runtime& runtime, boost::asio::awaitable<int> task);

}  // namespace quarnel::lsp
