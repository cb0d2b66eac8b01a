#pragma once

// Content-Length framing of the protocol's byte streams.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarnel::lsp {

// Largest body accepted; a larger Content-Length is refused as oversized.
inline constexpr std::size_t MAX_BODY_SIZE = std::size_t{64} << 20;
// Largest header block (all header lines of one message).
inline constexpr std::size_t MAX_HEADER_SIZE = 8192;

struct FrameEvent {
  enum class Kind { Body, HeaderError };
  Kind kind = Kind::Body;
  // The message body, or for a header error the reason, for the log.
  std::string text;
};

// Splits an incoming byte stream into message bodies. Bytes are fed in
// arbitrary pieces; complete bodies come out in order. A header that cannot be
// read (no or bad Content-Length, a line without a colon, a header block
// beyond its limit) gives one HeaderError and the decoder skips ahead to the
// next "Content-Length" (in any case), wherever it stands: bodies carry no
// line break, so the header of the next message usually follows the previous
// body on the same line. A body larger than MAX_BODY_SIZE gives one
// HeaderError when its header is read, and exactly its Content-Length bytes
// are then passed over as they arrive (never held), whatever they hold.
class FrameDecoder {
 public:
  // Appends bytes and returns the events they complete.
  std::vector<FrameEvent> feed(std::string_view bytes);
  // Called at the end of the stream: the reason to report when it ended
  // inside a message (a header without its blank line, a body shorter than
  // its Content-Length); none when nothing was cut off.
  std::optional<std::string> finish() const;
  // Bytes held that do not yet form a complete message.
  std::size_t pending() const { return buffer_.size() - start_; }
  // Frees the room kept for long bodies when no byte is held.
  void release_room() {
    if (pending() > 0) return;
    buffer_.clear();
    buffer_.shrink_to_fit();
    start_ = 0;
  }

 private:
  enum class State { Header, Body, Resync, Skip };
  bool step(std::vector<FrameEvent>& events);
  bool read_header(std::vector<FrameEvent>& events);
  bool resync();
  bool skip();
  void fail(std::vector<FrameEvent>& events, std::string reason, std::size_t resume);
  void compact();

  std::string buffer_;
  std::size_t start_ = 0;  // first unconsumed byte of buffer_
  State state_ = State::Header;
  std::size_t body_size_ = 0;
  std::uint64_t skip_left_ = 0;  // State::Skip: bytes of an oversized body still to pass over
};

// The bytes of one framed message.
std::string encode_frame(std::string_view body);
// The header that goes before a body of `body_size` bytes.
std::string frame_header(std::size_t body_size);

}  // namespace quarnel::lsp
