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
using SupersededFlag = std::shared_ptr<std::atomic<bool>>;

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

// What the transport delivers to the loop.
struct InboundEvent {
  enum class Kind { Message, HeaderError, End };
  Kind kind = Kind::End;
  IncomingMessage message;  // Kind::Message
  std::string reason;       // Kind::HeaderError: what could not be read, for the log
};

// At most this many calls run at once; a call waiting for the calls of its
// key before it does not count.
inline constexpr std::size_t MAX_MESSAGES_IN_PROGRESS = 4;
// At most this many calls are taken in, running or waiting; further input
// waits to be read (cancellations excepted).
inline constexpr std::size_t MAX_MESSAGES_ACCEPTED = 64;

// One connection's loop. Lives on one single-threaded executor: push() and
// run() are called there only.
class MessageLoop : public std::enable_shared_from_this<MessageLoop> {
 public:
  MessageLoop(boost::asio::any_io_executor executor, Router router, std::shared_ptr<const MessageSink> out,
              std::size_t max_in_progress = MAX_MESSAGES_IN_PROGRESS,
              std::size_t max_accepted = MAX_MESSAGES_ACCEPTED);

  // Called whenever the loop has taken an event off its queue.
  void set_on_consumed(std::function<void()> on_consumed) { on_consumed_ = std::move(on_consumed); }

  void push(InboundEvent event);

  // Serves until the end of input or "exit"; returns the process exit status:
  // 0 at the end of input or on "exit" after "shutdown", 1 on an earlier "exit".
  boost::asio::awaitable<int> run();

  // Calls running now.
  std::size_t in_progress() const { return running_; }
  // Calls taken in and not yet completed, running or waiting.
  std::size_t accepted() const { return jobs_.size(); }

 private:
  enum class State { Uninitialized, Initialized, ShutDown };
  enum class Phase { Waiting, Ready, Running };
  struct Job {
    boost::json::value id;  // requests only
    bool is_request = false;
    bool cancelled = false;  // answered with "cancelled"; a running handler's answer is dropped
    Phase phase = Phase::Waiting;
    PreparedCall call;
  };

  boost::asio::awaitable<void> wait();
  void wake();
  void take_cancellations();
  void handle_message(IncomingMessage message);
  void handle_request(IncomingMessage& message);
  void handle_notification(IncomingMessage& message);
  void cancel_request(const boost::json::value& params);
  bool cancel_unread_request(const boost::json::value& id);
  void accept(Job job);
  void advance(const std::string& key);
  void make_ready(std::uint64_t number);
  void start_ready();
  void forget(std::uint64_t number);
  void finish(std::uint64_t number, std::exception_ptr error, Answer result);
  void send(std::string body) const;

  boost::asio::any_io_executor executor_;
  Router router_;
  std::shared_ptr<const MessageSink> out_;
  std::size_t max_in_progress_;
  std::size_t max_accepted_;
  std::function<void()> on_consumed_;

  State state_ = State::Uninitialized;
  std::deque<InboundEvent> inbox_;
  boost::asio::steady_timer wakeup_;
  // Calls taken in and not completed, by arrival number.
  std::map<std::uint64_t, Job> jobs_;
  std::uint64_t next_number_ = 0;
  // Per order key, its calls not yet completed, in arrival order.
  std::map<std::string, std::deque<std::uint64_t>> keys_;
  // Calls free to start, waiting for one of the running places.
  std::deque<std::uint64_t> ready_;
  std::size_t running_ = 0;
};

// Serves the protocol on two file descriptors: reads framed messages from
// `in_fd` on a reader thread, writes framed messages to `out_fd` on a writer
// thread, and runs the loop on the calling coroutine's executor, which must
// be single-threaded. `build_service` receives the connection's client
// handle and returns the routes. Returns the exit status of the loop once
// every written message has been flushed.
boost::asio::awaitable<int> serve(int in_fd, int out_fd, std::function<Router(ClientHandle)> build_service);

}  // namespace quarnel::lsp
