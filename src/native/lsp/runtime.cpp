#include "native/lsp/runtime.h"

#include <algorithm>
#include <exception>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <malloc.h>

namespace quarnel::lsp {

Runtime::Runtime()
    : workers(std::max(1u, std::thread::hardware_concurrency())),
      request_threads(std::clamp(std::thread::hardware_concurrency(), 4u, 8u)),
      requests(request_threads),
      main(1) {}

Runtime::~Runtime() {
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

void give_back_free_memory() { malloc_trim(0); }

}  // namespace quarnel::lsp
