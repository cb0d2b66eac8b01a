#pragma once

// JSON-RPC 2.0 messages: reading an incoming body, writing outgoing ones.

#include <concepts>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <boost/json/value.hpp>

namespace quarnel::lsp {

enum class ErrorCode : int {
  ParseError = -32700,
  InvalidRequest = -32600,
  MethodNotFound = -32601,
  InvalidParams = -32602,
  InternalError = -32603,
  ServerNotInitialized = -32002,
  RequestCancelled = -32800,
  // The request was understood but could not be carried out; the error's
  // message says why.
  RequestFailed = -32803,
};

// The fixed message text of each error code.
std::string_view error_message(ErrorCode code);

// A request's id as the client wrote it: the value it reads as, which a
// cancellation is matched against, and for a number whose value JSON would
// write otherwise (an integer beyond 64 bits, a fraction, an exponent) its
// text as sent. Every answer echoes the id as sent.
struct RequestId {
  RequestId() = default;
  template <typename T>
    requires std::constructible_from<boost::json::value, T>
  RequestId(T&& value) : value(std::forward<T>(value)) {}

  // The id's JSON text in an answer.
  std::string json() const;

  boost::json::value value;
  // When not empty: the number's text as sent, written in its place.
  std::string text;
};

struct IncomingMessage {
  enum class Kind {
    Request,       // method and id
    Notification,  // method, no id
    Response,      // an answer from the client; the server sends no requests
    Invalid,       // answered with `error` and `id`
  };
  Kind kind = Kind::Invalid;
  RequestId id;  // null when absent or unreadable
  std::string method;
  boost::json::value params;  // null when absent
  ErrorCode error = ErrorCode::InvalidRequest;
};

// Arrays and objects of a message are kept to this depth (the top-level
// object is at depth 1); any deeper one is read as null. Any depth is read,
// and none is ever walked recursively.
inline constexpr std::size_t MAX_VALUE_DEPTH = 64;

// Reads one message body. A body that is not JSON is answered with the id
// it gave before it went wrong, if any.
IncomingMessage parse_message(std::string_view body);

// An error answered to a request, with a message of its own.
struct ResponseError {
  ErrorCode code = ErrorCode::RequestFailed;
  std::string message;
};

// A request's answer: a JSON value, or the JSON text of one (an answer large
// enough to be written straight to text rather than built as a value), or an
// error.
struct Answer {
  Answer(boost::json::value value = nullptr) : value(std::move(value)) {}
  Answer(std::nullptr_t) {}
  static Answer from_text(std::string text) {
    Answer answer;
    answer.text = std::move(text);
    return answer;
  }
  static Answer failure(ErrorCode code, std::string message) {
    Answer answer;
    answer.error = ResponseError{code, std::move(message)};
    return answer;
  }

  boost::json::value value;
  // When not empty: the answer's JSON text, sent as it is; `value` is null.
  std::string text;
  // When set, the request is answered with this error instead.
  std::optional<ResponseError> error;
};

// A text answer is taken as the start of the message (the members before it
// are put in front of it, in place), so that a long text is not copied.
std::string serialize_response(const RequestId& id, Answer result);
std::string serialize_error(const RequestId& id, ErrorCode code);
std::string serialize_error(const RequestId& id, const ResponseError& error);
std::string serialize_notification(std::string_view method, const boost::json::value& params);

}  // namespace quarnel::lsp
