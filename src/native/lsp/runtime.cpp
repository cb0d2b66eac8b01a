#include "native/lsp/runtime.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <malloc.h>

namespace quarnel::lsp {

namespace {

// The trim thresholds: the free end of a heap beyond this is given back.
// While keeping, each arena keeps up to a key typed into a 10 MB
// document's worth of blocks, and no more: every worker thread has an
// arena, and the changes go to any of them.
constexpr int KEEPING_THRESHOLD = 32 * 1024 * 1024;
constexpr int GIVING_THRESHOLD = 1024 * 1024;
// Freeing a block of this size makes the allocator trim the free end of the
// freeing thread's arena (to the threshold).
constexpr std::size_t TRIM_PROBE = 128 * 1024;
// How long the threads of a pool wait for one another to take a part of a
// trimming wave each.
constexpr std::chrono::milliseconds WAVE_WAIT{20};

std::mutex memory_mutex;
std::size_t large_documents = 0;
Runtime* registered = nullptr;

void trim_this_arena() {
  char* block = static_cast<char*>(std::malloc(TRIM_PROBE));
  if (block) *static_cast<volatile char*>(block) = 0;
  std::free(block);
}

// Makes each thread of `pool` trim its arena: the threads that are idle wait
// for one another briefly, so that each takes one part of the wave.
void trim_arenas_of(boost::asio::thread_pool& pool, std::size_t threads) {
  struct Wave {
    std::mutex mutex;
    std::condition_variable all_in;
    std::size_t arrived = 0;
  };
  auto wave = std::make_shared<Wave>();
  for (std::size_t i = 0; i < threads; ++i) {
    boost::asio::post(pool, [wave, threads] {
      trim_this_arena();
      std::unique_lock lock(wave->mutex);
      if (++wave->arrived == threads) wave->all_in.notify_all();
      wave->all_in.wait_for(lock, WAVE_WAIT, [&] { return wave->arrived >= threads; });
    });
  }
}

}  // namespace

Runtime::Runtime()
    : workers(std::max(1u, std::thread::hardware_concurrency())),
      request_threads(std::clamp(std::thread::hardware_concurrency(), 4u, 8u)),
      requests(request_threads),
      main(1) {
  std::lock_guard lock(memory_mutex);
  registered = this;
}

Runtime::~Runtime() {
  {
    std::lock_guard lock(memory_mutex);
    if (registered == this) registered = nullptr;
  }
  requests.stop();
  requests.join();
  workers.stop();
  workers.join();
}

int block_on(Runtime& runtime, boost::asio::awaitable<int> task) {
  int status = 1;
  std::exception_ptr failure;
  boost::asio::co_spawn(runtime.main, std::move(task), [&](std::exception_ptr error, int result) {
    failure = error;
    status = result;
    runtime.main.stop();
  });
  runtime.main.run();
  if (failure) std::rethrow_exception(failure);
  return status;
}

void give_back_free_memory() {
  trim_this_arena();
  malloc_trim(0);
}

void large_document_opened() {
  std::lock_guard lock(memory_mutex);
  if (large_documents++ == 0) mallopt(M_TRIM_THRESHOLD, KEEPING_THRESHOLD);
}

void large_document_closed() {
  std::lock_guard lock(memory_mutex);
  if (large_documents == 0 || --large_documents > 0) return;
  mallopt(M_TRIM_THRESHOLD, GIVING_THRESHOLD);
  // The arenas of threads that will free nothing more keep what they hold
  // at their ends unless they are made to trim now.
  if (registered) {
    trim_arenas_of(registered->workers, std::max(1u, std::thread::hardware_concurrency()));
    trim_arenas_of(registered->requests, registered->request_threads);
  }
}

}  // namespace quarnel::lsp
