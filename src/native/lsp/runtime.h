#pragma once

// The asynchronous runtime: the main thread's executor, which runs the
// message loop and every handler, a pool of worker threads (one per logical
// processor) for the analyses of documents, and a pool of its own for the
// computations of requests, so that a request never queues behind an
// analysis.

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>

#include <cstddef>

namespace quarnel::lsp {

// One runtime at a time: the last one built is the one whose threads trim
// their arenas (large_document_closed).
struct Runtime {
  Runtime();
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Destroying a runtime is safe only once no work is queued on any of its
  // executors: a job waiting for a worker holds the main executor it returns
  // to, and the other way round, so in either order one could be freed while
  // the other still uses it. The server therefore stops its runtime at exit and never
  // destroys it (main.cpp).
  boost::asio::thread_pool workers;
  // One per logical processor, but at least four, however few the
  // processors (a request's computation is short, and one waiting for a
  // thread would wait for a long one), and at most eight (each answer being
  // computed may be long, and adds to the output before the loop can hold
  // requests back).
  const std::size_t request_threads;
  boost::asio::thread_pool requests;
  boost::asio::io_context main;
};

// Runs `task` on the runtime's main executor, on the calling thread, until it
// completes; returns its result. Work still pending then is dropped.
int block_on(Runtime& runtime, boost::asio::awaitable<int> task);

// Gives the memory that the allocator holds free back to the system, the
// free blocks between used ones included (and the free end of the calling
// thread's arena, as far as the trim threshold allows). It walks the heaps:
// called after work that freed much at once (a large document closed, a
// burst of messages read or answers written), not after every message.
void give_back_free_memory();

// While a large document is open, each change of it allocates and frees
// blocks of its size (the text, its line starts, the symbol tables): the
// allocator keeps what is freed at the ends of its heaps for the next
// change, since fresh memory costs a page fault per page. Otherwise it gives
// such memory back at once: the heaps of the threads' own arenas have no
// other way back (malloc_trim does not reach their ends), and every worker
// has an arena. Called as large documents open and close; the close that
// leaves none open gives back from then on, so the memory freed by the close
// itself goes back, and makes every thread of the runtime's pools trim what
// its arena kept.
void large_document_opened();
void large_document_closed();

}  // namespace quarnel::lsp
