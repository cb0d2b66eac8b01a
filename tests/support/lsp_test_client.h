#pragma once

// A client for end-to-end tests: starts the server binary as a child process
// and exchanges framed JSON-RPC messages with it over pipes. Every wait has a
// timeout, so a silent or hung server fails a test instead of blocking it.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <sys/types.h>

namespace quarnel::testing {

using namespace std::chrono_literals;

inline constexpr std::chrono::milliseconds DEFAULT_TIMEOUT = 5s;

class LspTestClient {
 public:
  using Clock = std::chrono::steady_clock;
  // A message and when its last byte was read, before it was parsed.
  struct Received {
    boost::json::object message;
    Clock::time_point arrived;
  };

  // Starts the server (by default the one this build made).
  explicit LspTestClient(std::string server_path = QUARNEL_SERVER_PATH);
  ~LspTestClient();
  LspTestClient(const LspTestClient&) = delete;
  LspTestClient& operator=(const LspTestClient&) = delete;

  // Writes bytes to the server's standard input as they are.
  void send_raw(std::string_view bytes);
  // Writes one framed message.
  void send(const boost::json::value& message);
  // Sends a request with a fresh integer id and returns the id.
  boost::json::value request(std::string_view method, boost::json::value params = boost::json::object{});
  void notify(std::string_view method, boost::json::value params = boost::json::object{});
  // Notifications of one method, one for each parameters, sent with a
  // single write (as an editor's messages may arrive in one read).
  void notify_together(std::string_view method, const std::vector<boost::json::value>& params);

  // The response to `id` (a message with that id and a result or an error).
  std::optional<boost::json::object> wait_response(const boost::json::value& id,
                                                   std::chrono::milliseconds timeout = DEFAULT_TIMEOUT);
  // The same with the time of its arrival.
  std::optional<Received> wait_response_received(const boost::json::value& id,
                                                 std::chrono::milliseconds timeout = DEFAULT_TIMEOUT);
  // Sends a request and waits for its response.
  std::optional<boost::json::object> call(std::string_view method, boost::json::value params = boost::json::object{},
                                          std::chrono::milliseconds timeout = DEFAULT_TIMEOUT);
  // The next notification of `method` not yet taken, optionally one that
  // satisfies `match`; taking it removes it from the received messages.
  std::optional<boost::json::object> wait_notification(
      std::string_view method, std::chrono::milliseconds timeout = DEFAULT_TIMEOUT,
      const std::function<bool(const boost::json::object&)>& match = {});
  // The same with the time of its arrival.
  std::optional<Received> wait_notification_received(
      std::string_view method, std::chrono::milliseconds timeout = DEFAULT_TIMEOUT,
      const std::function<bool(const boost::json::object&)>& match = {});
  // Every message received and not yet taken, in arrival order.
  std::vector<boost::json::object> pending_messages();

  // "initialize" with the given parameters, then "initialized"; returns the
  // initialize response.
  std::optional<boost::json::object> initialize(boost::json::value params = boost::json::object{{"capabilities",
                                                                                                  boost::json::object{}}});
  void open_document(std::string_view uri, std::string_view text);

  // Closes the server's standard input.
  void close_stdin();
  // The exit status once the server has exited (128 + signal number when a
  // signal ended it), or none when it is still running after `timeout`.
  std::optional<int> wait_exit(std::chrono::milliseconds timeout = DEFAULT_TIMEOUT);
  // Everything the server wrote that was not a well-framed message.
  std::string stray_output();
  // The server's process id.
  pid_t pid() const { return pid_; }
  // The processor time (user and system) the server has used so far, or in
  // all once wait_exit() has seen it exit; none when it cannot be read.
  std::optional<std::chrono::milliseconds> cpu_time() const;
  // Stops reading the server's output (as a stalled editor does) until
  // resumed; the server's writes then block once the pipe is full.
  void pause_reading();
  void resume_reading();

 private:
  void read_loop();
  std::optional<Received> wait_for(const std::function<bool(const boost::json::object&)>& match,
                                   std::chrono::milliseconds timeout);

  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  int stdout_fd_ = -1;
  std::optional<int> exit_status_;
  std::chrono::milliseconds exit_cpu_time_{0};
  std::int64_t next_id_ = 1;

  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<Received> messages_;
  std::string stray_;
  bool output_closed_ = false;
  bool paused_ = false;
  std::condition_variable resumed_;
  std::thread reader_;
};

}  // namespace quarnel::testing
