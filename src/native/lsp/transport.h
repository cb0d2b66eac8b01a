#pragma once

// Blocking reads and writes of the two byte streams, each on its own thread.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "native/lsp/client_handle.h"
#include "native/lsp/service.h"

namespace quarnel::lsp {

// Writes whole framed messages, one after another, on its own thread, so that
// two messages never interleave on the stream. A short message is written
// before the long ones still waiting. Once the queue has run empty after
// many megabytes, their memory goes back to the system. A message pushed with a key
// takes the place of the message of the same key still waiting in the
// queue, if there is one: when the reader of the stream falls behind, only
// the newest publication of each URI waits, however long the stall. The
// buffer of a long message written is kept for the next long answer
// (text_buffers.h).
class StreamWriter {
 public:
  explicit StreamWriter(int fd);
  ~StreamWriter();
  StreamWriter(const StreamWriter&) = delete;
  StreamWriter& operator=(const StreamWriter&) = delete;

  // Queues one message body; callable from any thread. Dropped after close().
  void push(std::string body);
  // The same, replacing in place a queued message pushed with the same key.
  void push_replacing(std::string key, std::string body);
  // Writes everything queued, then stops the thread.
  void close();

  // Bytes of bodies queued or being written.
  std::size_t unwritten();
  // Calls `on_room` (on the writer's thread) whenever a write brings the
  // unwritten bytes from `limit` or more to below it.
  void watch(std::size_t limit, std::function<void()> on_room);

 private:
  struct Queued {
    std::string key;  // empty: replaced by nothing
    std::string body;
  };

  void run();
  // Queues a message: a short one goes before the long ones that wait.
  void enqueue(Queued message);
  void written(std::size_t bytes);

  int fd_;
  std::mutex mutex_;
  std::condition_variable ready_;
  // The short messages waiting, and the long ones, each in order.
  std::deque<Queued> queue_;
  std::deque<Queued> long_queue_;
  std::size_t unwritten_ = 0;
  std::size_t written_since_given_back_ = 0;
  std::size_t limit_ = 0;
  std::function<void()> on_room_;
  bool closing_ = false;
  std::thread thread_;
};

// Reads the stream on its own thread, decodes frames and messages, and hands
// each event to `deliver` (called on the reader thread). At most `credits`
// delivered messages may be waiting to be consumed; the reader pauses until
// release() returns one.
class StreamReader {
 public:
  StreamReader(int fd, std::function<void(InboundEvent)> deliver, std::size_t credits = 16);
  ~StreamReader();
  StreamReader(const StreamReader&) = delete;
  StreamReader& operator=(const StreamReader&) = delete;

  void release();
  // Stops the thread, also while it waits for input.
  void stop();

 private:
  void run();
  bool take_credit();

  int fd_;
  std::function<void(InboundEvent)> deliver_;
  int wake_read_ = -1;
  int wake_write_ = -1;
  std::mutex mutex_;
  std::condition_variable credit_ready_;
  std::size_t credits_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace quarnel::lsp
