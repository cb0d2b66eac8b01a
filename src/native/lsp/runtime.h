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

  boost::asio::io_context main;
  boost::asio::thread_pool workers;
};

// Runs `task` on the runtime's main executor, on the calling thread, until it
// completes; returns its result. Work still pending then is dropped.
int block_on(Runtime& runtime, boost::asio::awaitable<int> task);

}  // namespace quarnel::lsp
