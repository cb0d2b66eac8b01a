/*
 * Runs the server as a child process joined by two pipes, writes framed JSON-RPC to its standard
 * input, and has a reader thread decode its standard output into a queue of parsed messages. The
 * reader and the waiting methods share messages_, stray_, output_closed_ and paused_ under mutex_.
 * arrived_ wakes the waits after each read and when output ends, and resumed_ wakes a paused
 * reader. A wait takes the first queued message that matches and removes it, so later messages
 * stay queued for other waits. The destructor resumes reading, closes input, reaps the process and
 * only then joins the reader.
 */
#include "support/lsp_test_client.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "native/lsp/framing.h"

extern char** environ;

namespace quarnel::testing {
namespace json = boost::json;

LspTestClient::LspTestClient(std::string server_path) {
  // With SIGPIPE ignored, a write to a server that has exited fails with an error in send_raw
  // instead of ending the test process.
  std::signal(SIGPIPE, SIG_IGN);
  int to_server[2];
  int from_server[2];
  // O_CLOEXEC keeps the parent's ends out of the child; the copies made by adddup2 lack the flag,
  // so the child holds only its standard input and output ends, and end of file reaches the reader
  // once the server exits.
  if (::pipe2(to_server, O_CLOEXEC) != 0 || ::pipe2(from_server, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe2 failed");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_server[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, from_server[1], STDOUT_FILENO);
  char* argv[] = {server_path.data(), nullptr};
  int rc = posix_spawn(&pid_, server_path.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(to_server[0]);
  ::close(from_server[1]);
  // posix_spawn returns the error number rather than setting errno, hence strerror(rc).
  if (rc != 0) {
    ::close(to_server[1]);
    ::close(from_server[0]);
    throw std::runtime_error("cannot start " + server_path + ": " + std::strerror(rc));
  }
  stdin_fd_ = to_server[1];
  stdout_fd_ = from_server[0];
  // Started only after stdout_fd_ is set, since the thread reads from it at once.
  reader_ = std::thread([this] { read_loop(); });
}

LspTestClient::~LspTestClient() {
  // A paused reader would block on resumed_ forever and the join would hang. After closing input
  // the server gets 2 s to exit, then SIGKILL and up to 5 s more.
  resume_reading();
  close_stdin();
  if (!wait_exit(2s)) {
    ::kill(pid_, SIGKILL);
    wait_exit(5s);
  }
  // Joined after the process is gone, so the read sees end of file; stdout_fd_ is closed only
  // after no thread reads it.
  if (reader_.joinable()) reader_.join();
  ::close(stdout_fd_);
}

void LspTestClient::send_raw(std::string_view bytes) {
  while (!bytes.empty() && stdin_fd_ >= 0) {
    // A partial write drops only what was written: 100 bytes with n = 60 leaves 40 for the next
    // turn.
    ssize_t n = ::write(stdin_fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the server is gone; the test sees it in its waits
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void LspTestClient::send(const json::value& message) { send_raw(lsp::encode_frame(json::serialize(message))); }

json::value LspTestClient::request(std::string_view method, json::value params) {
  // Ids are integers from 1, one more per request.
  json::value id = next_id_++;
  send(json::object{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}});
  return id;
}

void LspTestClient::notify(std::string_view method, json::value params) {
  send(json::object{{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
}

void LspTestClient::notify_together(std::string_view method, const std::vector<json::value>& params) {
  std::string bytes;
  for (const json::value& p : params)
    bytes += lsp::encode_frame(json::serialize(json::object{{"jsonrpc", "2.0"}, {"method", method}, {"params", p}}));
  send_raw(bytes);
}

std::optional<json::object> LspTestClient::wait_response(const json::value& id, std::chrono::milliseconds timeout) {
  std::optional<Received> received = wait_response_received(id, timeout);
  if (!received) return std::nullopt;
  return std::move(received->message);
}

std::optional<LspTestClient::Received> LspTestClient::wait_response_received(const json::value& id,
                                                                             std::chrono::milliseconds timeout) {
  return wait_for(
      [&](const json::object& message) {
        // A message that also carries "method" is a request from the server with its own id, not a
        // response, and is left queued.
        const json::value* got = message.if_contains("id");
        return got && *got == id && !message.contains("method") &&
               (message.contains("result") || message.contains("error"));
      },
      timeout);
}

std::optional<json::object> LspTestClient::call(std::string_view method, json::value params,
                                                 std::chrono::milliseconds timeout) {
  return wait_response(request(method, std::move(params)), timeout);
}

std::optional<json::object> LspTestClient::wait_notification(std::string_view method,
                                                             std::chrono::milliseconds timeout,
                                                             const std::function<bool(const json::object&)>& match) {
  std::optional<Received> received = wait_notification_received(method, timeout, match);
  if (!received) return std::nullopt;
  return std::move(received->message);
}

std::optional<LspTestClient::Received> LspTestClient::wait_notification_received(
    std::string_view method, std::chrono::milliseconds timeout, const std::function<bool(const json::object&)>& match) {
  return wait_for(
      [&](const json::object& message) {
        const json::value* got = message.if_contains("method");
        // A message with an id is a request from the server, not a notification, even when its
        // method matches.
        return got && got->is_string() && got->get_string() == method && !message.contains("id") &&
               (!match || match(message));
      },
      timeout);
}

std::vector<json::object> LspTestClient::pending_messages() {
  std::lock_guard lock(mutex_);
  std::vector<json::object> messages;
  // Copies only; the queue is left as it was.
  for (const Received& received : messages_) messages.push_back(received.message);
  return messages;
}

std::optional<json::object> LspTestClient::initialize(json::value params) {
  auto response = call("initialize", std::move(params));
  // "initialized" is sent even when the initialize wait timed out.
  notify("initialized");
  return response;
}

void LspTestClient::open_document(std::string_view uri, std::string_view text) {
  notify("textDocument/didOpen",
         json::object{{"textDocument", json::object{{"uri", uri}, {"languageId", "wat"}, {"version", 1}, {"text", text}}}});
}

void LspTestClient::close_stdin() {
  if (stdin_fd_ >= 0) {
    ::close(stdin_fd_);
    stdin_fd_ = -1;
  }
}

std::optional<int> LspTestClient::wait_exit(std::chrono::milliseconds timeout) {
  // A child already reaped cannot be waited for again, so the first status seen is kept.
  if (exit_status_) return exit_status_;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    rusage usage{};
    // With WNOHANG the call returns 0 while the server runs, so the loop polls every 5 ms until
    // the deadline; on reaping, usage holds the child's processor time.
    pid_t done = ::wait4(pid_, &status, WNOHANG, &usage);
    if (done == pid_) {
      // A server ended by SIGKILL (9) gives 137.
      exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      const auto micros = [](const timeval& t) { return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec); };
      exit_cpu_time_ =
          std::chrono::duration_cast<std::chrono::milliseconds>(micros(usage.ru_utime) + micros(usage.ru_stime));
      return exit_status_;
    }
    // Errors other than EINTR, such as no such child, end the wait with none.
    if (done < 0 && errno != EINTR) return std::nullopt;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(5ms);
  }
}

std::optional<std::chrono::milliseconds> LspTestClient::cpu_time() const {
  if (exit_status_) return exit_cpu_time_;
  // Fields 14 and 15 of /proc/<pid>/stat, in clock ticks; the second field
  // (the command name, in parentheses) may hold spaces.
  std::ifstream file("/proc/" + std::to_string(pid_) + "/stat");
  std::string stat;
  if (!std::getline(file, stat)) return std::nullopt;
  // The last ")" closes the command name, whatever it holds; skipping it and the space that
  // follows puts the state (field 3) first.
  const std::size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(name_end + 2));
  std::string field;
  long long user = 0;
  long long system = 0;
  // After the name come the state (field 3) and fields 4 to 13.
  for (int i = 3; i <= 13 && fields >> field; ++i) {
  }
  // After the eleven fields 3 to 13 are skipped, the next two are user and system time.
  if (!(fields >> user >> system)) return std::nullopt;
  const long ticks = ::sysconf(_SC_CLK_TCK);
  // Ticks to milliseconds: 250 ticks at 100 per second give 2500 ms.
  return std::chrono::milliseconds((user + system) * 1000 / ticks);
}

std::string LspTestClient::stray_output() {
  std::lock_guard lock(mutex_);
  return stray_;
}

void LspTestClient::pause_reading() {
  std::lock_guard lock(mutex_);
  paused_ = true;
}

void LspTestClient::resume_reading() {
  {
    std::lock_guard lock(mutex_);
    paused_ = false;
  }
  resumed_.notify_all();
}

void LspTestClient::read_loop() {
  lsp::FrameDecoder decoder;
  char buffer[65536];
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      // While paused nothing is read, so the pipe fills and the server's writes block.
      resumed_.wait(lock, [&] { return !paused_; });
    }
    ssize_t n = ::read(stdout_fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // End of file or any error other than EINTR ends reading.
    if (n <= 0) break;
    // All messages decoded from this read share one time; a frame split over reads gets the time
    // of the read that completed it.
    const Clock::time_point arrived = Clock::now();
    // Parsed before the lock is taken: a long message does not hold up the
    // waits meanwhile.
    std::vector<std::optional<json::object>> parsed;
    auto events = decoder.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    for (auto& event : events) {
      boost::system::error_code ec;
      // Events that are not bodies, bodies that fail to parse and bodies that are not objects
      // leave an empty slot, one slot per event, so indices match events below.
      json::value message = event.kind == lsp::FrameEvent::Kind::Body ? json::parse(event.text, ec) : json::value{};
      if (event.kind == lsp::FrameEvent::Kind::Body && !ec && message.is_object()) {
        parsed.emplace_back(std::move(message.get_object()));
      } else {
        parsed.emplace_back();
      }
    }
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < events.size(); ++i) {
      if (parsed[i]) {
        messages_.push_back({std::move(*parsed[i]), arrived});
      } else {
        // The text of each empty slot goes to stray_.
        stray_ += events[i].text;
      }
    }
    arrived_.notify_all();
  }
  std::lock_guard lock(mutex_);
  // With output closed, waits give up at once instead of sleeping until their deadline.
  output_closed_ = true;
  arrived_.notify_all();
}

std::optional<LspTestClient::Received> LspTestClient::wait_for(
    const std::function<bool(const json::object&)>& match, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Scanned in arrival order, so the oldest match is taken.
    for (auto it = messages_.begin(); it != messages_.end(); ++it) {
      if (match(it->message)) {
        Received found = std::move(*it);
        messages_.erase(it);
        return found;
      }
    }
    // The queue is scanned before the closed flag is checked, so messages read before the end of
    // output can still be taken after it.
    if (output_closed_ || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    // Waking early or spuriously only leads to another scan against the same deadline.
    arrived_.wait_until(lock, deadline);
  }
}

}  // namespace quarnel::testing
