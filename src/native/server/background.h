#pragma once

// Work handed from the message loop to the worker pool: the loop's task
// suspends while the pool computes, so the loop goes on reading and
// answering meanwhile, and resumes on its own executor with the result.

#include <exception>
#include <type_traits>
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "native/server/backend.h"
#include "utils/node.h"

namespace quarnel {

namespace detail {

template <typename F>
boost::asio::awaitable<std::invoke_result_t<F&>> run_on_this_thread(F compute) {
  // The thread's cursors go back to the system after each job, so that none
  // keeps a stack sized for the deepest document it has walked.
  struct TrimCursors {
    ~TrimCursors() { trim_cursor_pool(); }
  } trim;
  if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
    compute();
    co_return;
  } else {
    co_return compute();
  }
}

}  // namespace detail

// Runs `compute` (a callable taking nothing) on `executor` and returns its
// result; an exception it throws is thrown here.
//
// Callers make the awaitable outside the co_await expression (`auto work =
// in_background(...); co_await std::move(work);`) when `compute` holds
// anything with a destructor that matters: g++ 12 may destroy a temporary
// of a co_await expression twice.
template <typename F>
boost::asio::awaitable<std::invoke_result_t<F&>> on_executor(boost::asio::any_io_executor executor, F compute) {
  auto work = boost::asio::co_spawn(executor, detail::run_on_this_thread(std::move(compute)), boost::asio::use_awaitable);
  co_return co_await std::move(work);
}

// On the backend's worker pool: the analyses of documents.
template <typename F>
boost::asio::awaitable<std::invoke_result_t<F&>> in_background(Backend& backend, F compute) {
  return on_executor(backend.background, std::move(compute));
}

// On the backend's pool for requests.
template <typename F>
boost::asio::awaitable<std::invoke_result_t<F&>> in_request_pool(Backend& backend, F compute) {
  return on_executor(backend.requests, std::move(compute));
}

}  // namespace quarnel
