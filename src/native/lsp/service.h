#pragma once

// The message loop: protocol state, routing of methods to handlers, default
// answers, and the limits on what runs at once.

#include <cstddef>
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

// A handler bound to its decoded parameters, ready to run.
struct PreparedCall {
  // Calls that share a sequence key run one after another in arrival order,
  // each starting when the one before it has completed.
  std::optional<std::string> sequence_key;
  // Runs the handler; a request's answer is its result (null for none).
  std::function<boost::asio::awaitable<boost::json::value>()> run;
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

inline constexpr std::size_t MAX_MESSAGES_IN_PROGRESS = 4;

// One connection's loop. Lives on one single-threaded executor: push() and
// run() are called there only.
class MessageLoop : public std::enable_shared_from_this<MessageLoop> {
 public:
  MessageLoop(boost::asio::any_io_executor executor, Router router, std::shared_ptr<const MessageSink> out,
              std::size_t max_in_progress = MAX_MESSAGES_IN_PROGRESS);

  // Called whenever the loop has taken an event off its queue.
  void set_on_consumed(std::function<void()> on_consumed) { on_consumed_ = std::move(on_consumed); }

  void push(InboundEvent event);

  // Serves until the end of input or "exit"; returns the process exit status:
  // 0 at the end of input or on "exit" after "shutdown", 1 on an earlier "exit".
  boost::asio::awaitable<int> run();

  std::size_t in_progress() const { return in_progress_; }

 private:
  enum class State { Uninitialized, Initialized, ShutDown };
  struct Job {
    boost::json::value id;  // requests only
    bool is_request = false;
    PreparedCall call;
  };

  boost::asio::awaitable<void> wait();
  void wake();
  static bool needs_slot(const IncomingMessage& message);
  void take_cancellations();
  void handle_message(IncomingMessage message);
  void handle_request(IncomingMessage& message);
  void handle_notification(IncomingMessage& message);
  void cancel_request(const boost::json::value& params);
  void start(Job job);
  void spawn(Job job);
  void finish(const Job& job, std::exception_ptr error, boost::json::value result);
  void send(std::string body) const;

  boost::asio::any_io_executor executor_;
  Router router_;
  std::shared_ptr<const MessageSink> out_;
  std::size_t max_in_progress_;
  std::function<void()> on_consumed_;

  State state_ = State::Uninitialized;
  std::deque<InboundEvent> inbox_;
  boost::asio::steady_timer wakeup_;
  std::size_t in_progress_ = 0;
  // Per sequence key, the calls waiting behind the running one.
  std::map<std::string, std::deque<Job>> sequences_;
  // Requests in progress by serialized id, and whether they were cancelled.
  std::unordered_map<std::string, bool> requests_;
};

// Serves the protocol on two file descriptors: reads framed messages from
// `in_fd` on a reader thread, writes framed messages to `out_fd` on a writer
// thread, and runs the loop on the calling coroutine's executor, which must
// be single-threaded. `build_service` receives the connection's client
// handle and returns the routes. Returns the exit status of the loop once
// every written message has been flushed.
boost::asio::awaitable<int> serve(int in_fd, int out_fd, std::function<Router(ClientHandle)> build_service);

}  // namespace quarnel::lsp
