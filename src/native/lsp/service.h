#pragma once

// The message loop: protocol state, routing of methods to handlers, default
// answers, the order of the messages about one document, and the limits on
// what runs at once.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/json/value.hpp>

#include "native/lsp/client_handle.h"
#include "native/lsp/json_rpc.h"

namespace quarnel::lsp {

enum class MethodKind { Request, Notification };

// How a call touches the document of its order key: a writer (open,
// change, close) changes it, a reader (a request) only reads it.
enum class Access { Reader, Writer };

// Set by the loop once a later writer of the same key waits right behind a
// writer (no reader between them): that writer's result will be replaced.
// Also set once the connection has ended: nobody waits for the result. A
// word, so that a parse in progress can watch it as its cancellation flag.
using SupersededFlag = std::shared_ptr<std::atomic<std::size_t>>;

// A handler bound to its decoded parameters, ready to run.
struct PreparedCall {
  // Calls that share an order key take effect in arrival order: a writer
  // starts when every earlier call of its key has completed, a reader when
  // every earlier writer of its key has (readers of one key run side by
  // side). Calls without a key, and calls of different keys, do not wait
  // for one another.
  std::optional<std::string> order_key;
  Access access = Access::Writer;
  // For writers: the flag the loop sets (see SupersededFlag); may be null.
  SupersededFlag superseded;
  // Runs the handler; a request's answer is its result (null for none).
  std::function<boost::asio::awaitable<Answer>()> run;
};

struct Route {
  MethodKind kind = MethodKind::Request;
  // Decodes the parameters and binds the handler to them; throws
  // InvalidParams when the parameters do not fit.
  std::function<PreparedCall(const boost::json::value& params)> prepare;
};

using Router = std::unordered_map<std::string, Route>;

// What a connection serves: the routes, and what to call once the
// connection has ended (the end of input or "exit" was read), so that the
// work nobody waits for any more is abandoned.
struct Service {
  Router routes;
  std::function<void()> on_end;
};

// What the transport delivers to the loop.
struct InboundEvent {
  enum class Kind { Message, HeaderError, End };
  Kind kind = Kind::End;
  IncomingMessage message;  // Kind::Message
  std::string reason;       // Kind::HeaderError: what could not be read, for the log
  std::size_t bytes = 0;    // Kind::Message: the length of its body
  // Kind::Message: read before a "shutdown" that was delivered ahead of it
  // (while its long body was still being parsed): it is served as a
  // message from before the shutdown.
  bool overtaken = false;
};

// At most this many writers (the opens, changes and closes of documents,
// whose analyses are long) run at once, across all documents.
inline constexpr std::size_t MAX_WRITERS_IN_PROGRESS = 4;
// Messages taken in and not completed, running or waiting, hold at most
// about this many bytes of bodies; further input waits to be read. A message
// is taken whatever its size when nothing else is pending.
inline constexpr std::size_t MAX_ACCEPTED_BYTES = std::size_t{64} << 20;
// While this many bytes of output wait to be written (an editor that does
// not read what it is sent), no input is taken and no request starts.
inline constexpr std::size_t MAX_UNWRITTEN_OUTPUT = std::size_t{16} << 20;
// Once this many bytes of messages have been taken in, the loop gives the
// memory they held back to the system when it next has nothing to do.
inline constexpr std::size_t GIVE_BACK_AFTER_BYTES = std::size_t{4} << 20;

// What runs at once. Readers (the requests, and the calls without an order
// key) have places of their own, so that a request never waits for the
// analysis of another document; the readers of one document never take
// every place.
struct LoopLimits {
  std::size_t writers = MAX_WRITERS_IN_PROGRESS;
  std::size_t readers = 4;
  std::size_t readers_per_key = 3;
  std::size_t accepted_bytes = MAX_ACCEPTED_BYTES;
  std::size_t unwritten_output = MAX_UNWRITTEN_OUTPUT;
};

// The reader places for `threads` threads that answer requests: one each,
// all but one for a single document.
LoopLimits limits_for_request_threads(std::size_t threads);

// One connection's loop. Lives on one single-threaded executor: push(),
// output_room() and run() are called there only.
class MessageLoop : public std::enable_shared_from_this<MessageLoop> {
 public:
  MessageLoop(boost::asio::any_io_executor executor, Router router, std::shared_ptr<const MessageSink> out,
              LoopLimits limits = {});

  // Called whenever the loop has taken an event off its queue.
  void set_on_consumed(std::function<void()> on_consumed) { on_consumed_ = std::move(on_consumed); }
  // Called once, when the end of input or "exit" is read.
  void set_on_end(std::function<void()> on_end) { on_end_ = std::move(on_end); }
  // How many bytes of output wait to be written (callable from the loop's
  // executor); without it the output is never full.
  void set_output_gauge(std::function<std::size_t()> unwritten) { unwritten_ = std::move(unwritten); }

  void push(InboundEvent event);
  // Called when the waiting output has fallen below the limit: the loop
  // takes input and starts requests again.
  void output_room();

  // Serves until the end of input or "exit"; returns the process exit status:
  // 0 at the end of input or on "exit" after "shutdown", 1 on an earlier "exit".
  // At the end of input the requests taken in are answered; the opens,
  // changes and closes not started never run, and those running are not
  // waited for (on_end abandons their work).
  boost::asio::awaitable<int> run();
  // Whether run() ended on "exit" (rather than at the end of input).
  bool exited() const { return exited_; }
  // Writers still running, whose work was abandoned, when run() ended.
  bool abandoned_work() const { return running_writers_ > 0; }

  // Calls running now.
  std::size_t in_progress() const { return running_writers_ + running_readers_; }
  // Calls taken in and not yet completed, running or waiting.
  std::size_t accepted() const { return jobs_.size(); }

 private:
  enum class State { Uninitialized, Initialized, ShutDown };
  enum class Phase { Waiting, Ready, Running };
  struct Job {
    RequestId id;  // requests only
    bool is_request = false;
    bool cancelled = false;  // answered with "cancelled"; a running handler's answer is dropped
    Phase phase = Phase::Waiting;
    std::size_t bytes = 0;  // of the message's body
    PreparedCall call;
  };

  boost::asio::awaitable<void> wait();
  void wake();
  bool output_full() const;
  bool input_full() const;
  void take_cancellations();
  void handle_message(InboundEvent& event);
  void handle_request(IncomingMessage& message, std::size_t bytes, bool overtaken);
  void handle_notification(IncomingMessage& message, std::size_t bytes, bool overtaken);
  void cancel_request(const boost::json::value& params);
  bool cancel_unread_request(const boost::json::value& id);
  void accept(Job job);
  void advance(const std::string& key);
  void make_ready(std::uint64_t number);
  void start_ready();
  void start(std::uint64_t number);
  void forget(std::uint64_t number);
  void finish(std::uint64_t number, std::exception_ptr error, Answer result);
  void send(std::string body) const;
  // At the end of input: the connection's work is abandoned, the writers
  // not started are dropped, and the readers they held back start.
  void end_service();

  boost::asio::any_io_executor executor_;
  Router router_;
  std::shared_ptr<const MessageSink> out_;
  LoopLimits limits_;
  std::function<void()> on_consumed_;
  std::function<void()> on_end_;
  std::function<std::size_t()> unwritten_;

  State state_ = State::Uninitialized;
  bool exited_ = false;
  // The end of input or "exit" was read: no writer starts, and none holds
  // back the readers of its key.
  bool ending_ = false;
  std::deque<InboundEvent> inbox_;
  boost::asio::steady_timer wakeup_;
  // Calls taken in and not completed, by arrival number, and their bytes.
  std::map<std::uint64_t, Job> jobs_;
  std::size_t accepted_bytes_ = 0;
  std::size_t accepted_since_given_back_ = 0;
  std::uint64_t next_number_ = 0;
  // Per order key, its calls not yet completed, in arrival order.
  std::map<std::string, std::deque<std::uint64_t>> keys_;
  // Calls free to start, waiting for a place of their kind.
  std::deque<std::uint64_t> ready_writers_;
  std::deque<std::uint64_t> ready_readers_;
  std::size_t running_writers_ = 0;
  std::size_t running_readers_ = 0;
};

// How serving ended.
struct ServeOutcome {
  int status = 0;  // the process exit status
  // Ended by "exit", or at the end of input with work still running (an
  // analysis that was abandoned): that work is not waited for.
  bool exited = false;
};

// Serves the protocol on two file descriptors: reads framed messages from
// `in_fd` on a reader thread, writes framed messages to `out_fd` on a writer
// thread, and runs the loop on the calling coroutine's executor, which must
// be single-threaded. `build_service` receives the connection's client
// handle and returns the service. Returns how the loop ended once every
// written message has been flushed.
boost::asio::awaitable<ServeOutcome> serve(int in_fd, int out_fd, std::function<Service(ClientHandle)> build_service,
                                           LoopLimits limits = {});

}  // namespace quarnel::lsp
