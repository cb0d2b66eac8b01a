#include "native/lsp/transport.h"

#include <cerrno>
#include <chrono>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>

#include <fmt/format.h>

#include "native/lsp/framing.h"
#include "native/lsp/json_rpc.h"
#include "native/lsp/runtime.h"
#include "native/lsp/text_buffers.h"

namespace quarnel::lsp {
namespace {

// The writer gives memory back once it has written this many bytes and has
// nothing more to write.
constexpr std::size_t GIVE_BACK_AFTER_WRITING = std::size_t{16} << 20;
// A message shorter than this goes before the long ones still waiting: a
// hover's answer is not held up by outlines of megabytes.
constexpr std::size_t SHORT_MESSAGE = std::size_t{64} << 10;
// The reader keeps the room of a body from this size on until the input has
// been quiet for this long.
constexpr std::size_t LONG_BODY = std::size_t{1} << 20;
constexpr int ROOM_KEPT_MS = 1000;

}  // namespace

StreamWriter::StreamWriter(int fd) : fd_(fd), thread_([this] { run(); }) {}

StreamWriter::~StreamWriter() { close(); }

void StreamWriter::push(std::string body) {
  {
    std::lock_guard lock(mutex_);
    if (closing_) return;
    enqueue({{}, std::move(body)});
  }
  ready_.notify_one();
}

void StreamWriter::enqueue(Queued message) {
  unwritten_ += message.body.size();
  (message.body.size() < SHORT_MESSAGE ? queue_ : long_queue_).push_back(std::move(message));
}

void StreamWriter::push_replacing(std::string key, std::string body) {
  {
    std::lock_guard lock(mutex_);
    if (closing_) return;
    for (std::deque<Queued>* queue : {&queue_, &long_queue_}) {
      for (Queued& queued : *queue) {
        if (!queued.key.empty() && queued.key == key) {
          unwritten_ = unwritten_ - queued.body.size() + body.size();
          queued.body = std::move(body);
          return;
        }
      }
    }
    enqueue({std::move(key), std::move(body)});
  }
  ready_.notify_one();
}

void StreamWriter::close() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  ready_.notify_one();
  if (thread_.joinable()) thread_.join();
}

std::size_t StreamWriter::unwritten() {
  std::lock_guard lock(mutex_);
  return unwritten_;
}

void StreamWriter::watch(std::size_t limit, std::function<void()> on_room) {
  std::lock_guard lock(mutex_);
  limit_ = limit;
  on_room_ = std::move(on_room);
}

void StreamWriter::written(std::size_t bytes) {
  std::function<void()> on_room;
  bool give_back = false;
  {
    std::lock_guard lock(mutex_);
    const bool was_full = unwritten_ >= limit_;
    unwritten_ -= bytes;
    if (was_full && unwritten_ < limit_) on_room = on_room_;
    written_since_given_back_ += bytes;
    if (queue_.empty() && long_queue_.empty() && written_since_given_back_ >= GIVE_BACK_AFTER_WRITING) {
      written_since_given_back_ = 0;
      give_back = true;
    }
  }
  if (on_room) on_room();
  if (give_back) give_back_free_memory();
}

void StreamWriter::run() {
  bool broken = false;  // the reading side is gone: keep draining, write nothing
  for (;;) {
    std::string body;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [&] { return closing_ || !queue_.empty() || !long_queue_.empty(); });
      std::deque<Queued>& next = queue_.empty() ? long_queue_ : queue_;
      if (next.empty()) return;
      body = std::move(next.front().body);
      next.pop_front();
    }
    const std::size_t size = body.size();
    if (broken) {
      written(size);
      continue;
    }
    // The header and the body in one call, without copying the body behind
    // the header.
    const std::string header = frame_header(body.size());
    iovec pieces[2] = {{const_cast<char*>(header.data()), header.size()}, {body.data(), body.size()}};
    std::size_t first = 0;  // the first piece not yet written whole
    while (first < 2) {
      ssize_t n = ::writev(fd_, pieces + first, static_cast<int>(2 - first));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        broken = true;
        break;
      }
      auto written = static_cast<std::size_t>(n);
      while (first < 2 && written >= pieces[first].iov_len) written -= pieces[first++].iov_len;
      if (first < 2) {
        pieces[first].iov_base = static_cast<char*>(pieces[first].iov_base) + written;
        pieces[first].iov_len -= written;
      }
    }
    if (!broken) keep_text_buffer(std::move(body));
    written(size);
  }
}

StreamReader::StreamReader(int fd, std::function<void(InboundEvent)> deliver, std::size_t credits)
    : fd_(fd), deliver_(std::move(deliver)), credits_(credits) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
  wake_read_ = fds[0];
  wake_write_ = fds[1];
  thread_ = std::thread([this] { run(); });
}

StreamReader::~StreamReader() {
  stop();
  ::close(wake_read_);
  ::close(wake_write_);
}

void StreamReader::release() {
  {
    std::lock_guard lock(mutex_);
    ++credits_;
  }
  credit_ready_.notify_one();
}

void StreamReader::stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ && !thread_.joinable()) return;
    stopping_ = true;
  }
  credit_ready_.notify_one();
  char byte = 1;
  while (::write(wake_write_, &byte, 1) < 0 && errno == EINTR) {
  }
  if (thread_.joinable()) thread_.join();
}

bool StreamReader::take_credit() {
  std::unique_lock lock(mutex_);
  credit_ready_.wait(lock, [&] { return stopping_ || credits_ > 0; });
  if (stopping_) return false;
  --credits_;
  return true;
}

namespace {

// The message of a long body, parsed on a thread of its own while the
// reader goes on: a later "exit" or "shutdown" need not wait for it. The
// thread is not joined: once the reader has stopped (after "exit") nothing
// waits for its result.
class BodyParse {
 public:
  explicit BodyParse(std::string body) : state_(std::make_shared<State>()) {
    std::thread([state = state_, body = std::move(body)] {
      IncomingMessage message = parse_message(body);
      std::lock_guard lock(state->mutex);
      state->message = std::move(message);
    }).detach();
  }
  // The message once it has been parsed.
  std::optional<IncomingMessage> take() {
    std::lock_guard lock(state_->mutex);
    return std::exchange(state_->message, std::nullopt);
  }

 private:
  struct State {
    std::mutex mutex;
    std::optional<IncomingMessage> message;
  };
  std::shared_ptr<State> state_;
};

// How often the reader looks whether a long body's parse is done.
constexpr int PARSE_POLL_MS = 5;

bool ends_service(const IncomingMessage& message) {
  return message.kind == IncomingMessage::Kind::Notification ? message.method == "exit"
                                                              : message.kind == IncomingMessage::Kind::Request &&
                                                                    message.method == "shutdown";
}

}  // namespace

void StreamReader::run() {
  FrameDecoder decoder;
  std::string buffer(std::size_t{1} << 16, '\0');
  // A long body was read: the decoder keeps room for the next one until the
  // input has been quiet for a while.
  bool room_kept = false;
  // The events read and not yet delivered, in order; the first may wait for
  // its long body's parse, the others wait behind it.
  struct Waiting {
    InboundEvent event;
    std::optional<BodyParse> parse;
  };
  std::deque<Waiting> waiting;
  // Delivers the events at the front whose messages are parsed; with
  // `block`, waits for every parse. False once stopped.
  auto deliver_waiting = [&](bool block) {
    while (!waiting.empty()) {
      Waiting& next = waiting.front();
      if (next.parse) {
        std::optional<IncomingMessage> message = next.parse->take();
        while (!message && block) {
          {
            std::lock_guard lock(mutex_);
            if (stopping_) return false;
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(PARSE_POLL_MS));
          message = next.parse->take();
        }
        if (!message) return true;
        next.event.message = std::move(*message);
      }
      if (next.event.kind == InboundEvent::Kind::Message && !take_credit()) return false;
      deliver_(std::move(next.event));
      waiting.pop_front();
    }
    return true;
  };
  for (;;) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_read_, POLLIN, 0}};
    int ready = ::poll(fds, 2, !waiting.empty() ? PARSE_POLL_MS : room_kept ? ROOM_KEPT_MS : -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents != 0) return;  // stopped
    if (ready == 0) {
      if (!waiting.empty()) {
        if (!deliver_waiting(false)) return;
        continue;
      }
      decoder.release_room();
      room_kept = false;
      give_back_free_memory();
      continue;
    }
    ssize_t n = ::read(fd_, buffer.data(), buffer.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    for (FrameEvent& frame : decoder.feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)))) {
      Waiting next;
      if (frame.kind == FrameEvent::Kind::Body) {
        next.event.kind = InboundEvent::Kind::Message;
        next.event.bytes = frame.text.size();
        room_kept = room_kept || next.event.bytes >= LONG_BODY;
        if (next.event.bytes >= LONG_BODY) {
          next.parse.emplace(std::move(frame.text));
        } else {
          next.event.message = parse_message(frame.text);
        }
      } else {
        next.event.kind = InboundEvent::Kind::HeaderError;
        next.event.reason = std::move(frame.text);
      }
      if (!waiting.empty() && !next.parse && ends_service(next.event.message)) {
        // "exit" and "shutdown" go before the messages still being parsed;
        // after a shutdown those are served as they would have been before.
        for (Waiting& earlier : waiting) earlier.event.overtaken = true;
        if (!take_credit()) return;
        deliver_(std::move(next.event));
        continue;
      }
      waiting.push_back(std::move(next));
    }
    if (!deliver_waiting(false)) return;
  }
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
  }
  if (!deliver_waiting(true)) return;
  if (std::optional<std::string> cut = decoder.finish()) {
    deliver_(InboundEvent{InboundEvent::Kind::HeaderError, {}, std::move(*cut)});
  }
  deliver_(InboundEvent{InboundEvent::Kind::End, {}, {}});
}

}  // namespace quarnel::lsp
