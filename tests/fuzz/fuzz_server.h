#pragma once

// The server in process, for the fuzz targets: a backend whose messages to
// the editor are checked and then dropped, and the checks that every input
// must pass. A failed check aborts, so that the fuzzer (or the replay test)
// reports the input.
//
// The loop's tasks and the worker pool's (analyses, request computations,
// delayed runs) run on two private contexts, one handler at a time, the
// next taken from one or the other as a schedule seeded by the input
// chooses: so the handlers interleave in the many orders the real threads
// allow. The delayed runs wait no time, so they run too.

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/json/value.hpp>

#include "native/lsp/client_handle.h"
#include "native/lsp/types.h"
#include "native/server/backend.h"

namespace quarnel::fuzz {

// Stops the process with a message: the fuzzer reports the input.
[[noreturn]] void fail(std::string_view what, std::string_view detail = {});

// Checks one message body that the server sends: valid JSON and valid UTF-8,
// never an internal error, and every range of published diagnostics inside
// the text of `document` when the message names that document's URI (the
// reference parser's diagnostic may also start at the line after the last).
struct SentMessageCheck {
  std::string uri;
  std::string text;
  void operator()(std::string_view body) const;
};

// Checks that every LSP range found anywhere in `answer` lies inside `text`
// (start not after end, lines and characters within the text's lines).
void check_ranges_inside(const boost::json::value& answer, std::string_view text, std::string_view what);

// A small deterministic generator of the choices a fuzz input leaves open
// (positions, names), seeded from the input's bytes.
class Choices {
 public:
  explicit Choices(std::uint64_t seed) : state_(seed) {}
  std::uint32_t next();
  std::uint32_t below(std::uint32_t bound) { return bound == 0 ? 0 : next() % bound; }

 private:
  std::uint64_t state_;
};

class FuzzServer {
 public:
  FuzzServer();
  ~FuzzServer();

  Backend& backend() { return *backend_; }
  std::shared_ptr<Backend> backend_pointer() { return backend_; }
  // The loop's context.
  boost::asio::io_context& io() { return io_; }
  // Seeds the schedule that picks the context of each next handler.
  void set_schedule(std::uint64_t seed);
  // Runs at most `count` handlers that are ready; how many ran.
  std::size_t step(std::size_t count);
  lsp::ClientHandle client() const { return lsp::ClientHandle(sink_); }
  // What every message the server sends is checked against.
  SentMessageCheck& check() { return *check_; }

  // Runs `task` on the private io_context until it completes; an exception
  // that escapes it stops the process.
  template <typename T>
  T run(boost::asio::awaitable<T> task) {
    std::optional<T> result;
    std::exception_ptr error;
    boost::asio::co_spawn(io_, std::move(task), [&](std::exception_ptr e, T value) {
      error = e;
      result = std::move(value);
    });
    drain();
    finish(error, result.has_value());
    return std::move(*result);
  }
  void run(boost::asio::awaitable<void> task);

 private:
  void drain();
  bool step_one();
  static void finish(std::exception_ptr error, bool done);

  Choices schedule_{0};
  boost::asio::io_context pool_;
  boost::asio::io_context io_;
  std::shared_ptr<SentMessageCheck> check_;
  std::shared_ptr<const lsp::MessageSink> sink_;
  std::shared_ptr<Backend> backend_;
};

// An LSP position for `text`: mostly the position of a byte offset (its
// character counted in UTF-16 units), sometimes a raw byte column, a line or
// character past the end, or the largest values a position can hold.
lsp::Position pick_position(Choices& choices, std::string_view text);

// The LSP position of a byte offset of `text`.
lsp::Position position_of_offset(std::string_view text, std::size_t offset);

}  // namespace quarnel::fuzz
