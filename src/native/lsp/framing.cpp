#include "native/lsp/framing.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include <fmt/format.h>

#include "utils/utf8.h"

namespace quarnel::lsp {
namespace {

constexpr std::string_view CONTENT_LENGTH = "content-length";
// Room for a body from this size on is made at once, when its header is read.
constexpr std::size_t LARGE_BODY = std::size_t{1} << 16;

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The start of a header line or value as the log shows it: the stream's
// bytes may be anything, the log message must be UTF-8.
std::string excerpt(std::string_view text) { return utf8_lossy(text.substr(0, 80)); }

// A decimal length; none when it is no number or does not fit 64 bits.
std::optional<std::uint64_t> parse_length(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// Whether `rest` may be the beginning of a Content-Length header line.
// Returns nullopt while too few bytes are known to decide.
std::optional<bool> starts_header(std::string_view rest) {
  std::size_t n = std::min(rest.size(), CONTENT_LENGTH.size());
  if (!iequals(rest.substr(0, n), CONTENT_LENGTH.substr(0, n))) return false;
  if (n < CONTENT_LENGTH.size()) return std::nullopt;
  return true;
}

}  // namespace

std::vector<FrameEvent> FrameDecoder::feed(std::string_view bytes) {
  std::vector<FrameEvent> events;
  buffer_.append(bytes);
  while (step(events)) {
  }
  compact();
  return events;
}

bool FrameDecoder::step(std::vector<FrameEvent>& events) {
  switch (state_) {
    case State::Header:
      return read_header(events);
    case State::Resync:
      return resync();
    case State::Skip:
      return skip();
    case State::Body:
      if (pending() < body_size_) return false;
      events.push_back({FrameEvent::Kind::Body, buffer_.substr(start_, body_size_)});
      start_ += body_size_;
      state_ = State::Header;
      return true;
  }
  return false;
}

bool FrameDecoder::read_header(std::vector<FrameEvent>& events) {
  // Blank lines between messages are skipped.
  while (start_ < buffer_.size() && (buffer_[start_] == '\r' || buffer_[start_] == '\n')) {
    if (buffer_[start_] == '\r' && start_ + 1 == buffer_.size()) return false;
    if (buffer_[start_] == '\r' && buffer_[start_ + 1] != '\n') break;
    start_ += buffer_[start_] == '\r' ? 2 : 1;
  }
  std::optional<std::uint64_t> length;
  std::size_t pos = start_;
  for (;;) {
    std::size_t eol = buffer_.find('\n', pos);
    if (eol == std::string::npos) {
      if (buffer_.size() - start_ > MAX_HEADER_SIZE) {
        fail(events, "header block too large", start_ + 1);
        return true;
      }
      return false;
    }
    if (eol + 1 - start_ > MAX_HEADER_SIZE) {
      fail(events, "header block too large", eol + 1);
      return true;
    }
    std::string_view line(buffer_.data() + pos, eol - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t line_start = pos;
    pos = eol + 1;
    if (line.empty()) break;
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
      fail(events, fmt::format("header line without a colon: \"{}\"", excerpt(line)), pos);
      return true;
    }
    std::string_view name = trim(line.substr(0, colon));
    std::string_view value = trim(line.substr(colon + 1));
    if (!iequals(name, CONTENT_LENGTH)) continue;  // Content-Type and others are ignored
    auto parsed = parse_length(value);
    if (!parsed) {
      // The value may run into the header of a message that follows a
      // truncated one: look for it from the value on.
      fail(events, fmt::format("invalid Content-Length \"{}\"", excerpt(value)), line_start + colon + 1);
      return true;
    }
    if (length && *length != *parsed) {
      fail(events, "conflicting Content-Length headers", pos);
      return true;
    }
    length = parsed;
  }
  if (!length) {
    // The block may be the tail of a message whose body was cut short,
    // with the next message's header behind it on the same line.
    fail(events, "missing Content-Length header", start_ + 1);
    return true;
  }
  start_ = pos;
  if (*length > MAX_BODY_SIZE) {
    // What it holds is never read: a frame inside it is text of the
    // oversized message, not a message.
    events.push_back({FrameEvent::Kind::HeaderError,
                      fmt::format("message body of {} bytes skipped (larger than {} bytes)", *length, MAX_BODY_SIZE)});
    skip_left_ = *length;
    state_ = State::Skip;
    return true;
  }
  body_size_ = static_cast<std::size_t>(*length);
  state_ = State::Body;
  if (body_size_ >= LARGE_BODY && pending() < body_size_) {
    // A long body arrives in many pieces: room for all of it (and for a
    // read beyond it) at once, instead of the buffer growing step by step
    // and copied at every step. The buffer keeps its room for the next
    // long body, whose memory is then already in use.
    buffer_.erase(0, start_);
    start_ = 0;
    buffer_.reserve(body_size_ + LARGE_BODY);
  }
  return true;
}

void FrameDecoder::fail(std::vector<FrameEvent>& events, std::string reason, std::size_t resume) {
  events.push_back({FrameEvent::Kind::HeaderError, std::move(reason)});
  start_ = std::min(resume, buffer_.size());
  state_ = State::Resync;
}

bool FrameDecoder::resync() {
  std::string_view rest = std::string_view(buffer_).substr(start_);
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != 'c' && rest[i] != 'C') continue;
    auto verdict = starts_header(rest.substr(i));
    if (verdict && !*verdict) continue;
    start_ += i;
    if (!verdict) return false;  // a possible header cut off: wait for more bytes
    state_ = State::Header;
    return true;
  }
  start_ = buffer_.size();
  return false;
}

bool FrameDecoder::skip() {
  const std::uint64_t passed = std::min<std::uint64_t>(skip_left_, pending());
  start_ += static_cast<std::size_t>(passed);
  skip_left_ -= passed;
  if (skip_left_ > 0) return false;
  state_ = State::Header;
  return true;
}

std::optional<std::string> FrameDecoder::finish() const {
  switch (state_) {
    case State::Resync:
    case State::Skip:
      return std::nullopt;  // already reported
    case State::Body:
      return fmt::format("input ended after {} of the {} bytes of a message body", pending(), body_size_);
    case State::Header:
      break;
  }
  std::string_view rest = std::string_view(buffer_).substr(start_);
  if (rest.find_first_not_of("\r\n") == std::string_view::npos) return std::nullopt;
  return fmt::format("input ended inside a message header ({} bytes unread)", rest.size());
}

void FrameDecoder::compact() {
  if (start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  } else if (start_ > 65536 && start_ * 2 > buffer_.size()) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
}

std::string frame_header(std::size_t body_size) { return fmt::format("Content-Length: {}\r\n\r\n", body_size); }

std::string encode_frame(std::string_view body) {
  std::string frame = frame_header(body.size());
  frame.append(body);
  return frame;
}

}  // namespace quarnel::lsp
