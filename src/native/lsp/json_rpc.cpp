#include "native/lsp/json_rpc.h"

#include <algorithm>
#include <optional>

#include <boost/json/object.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "native/lsp/json_scan.h"
#include "utils/utf8.h"

namespace quarnel::lsp {
namespace json = boost::json;

std::string_view error_message(ErrorCode code) {
  switch (code) {
    case ErrorCode::ParseError: return "Parse error";
    case ErrorCode::InvalidRequest: return "Invalid Request";
    case ErrorCode::MethodNotFound: return "Method not found";
    case ErrorCode::InvalidParams: return "Invalid params";
    case ErrorCode::InternalError: return "Internal error";
    case ErrorCode::ServerNotInitialized: return "Server not initialized";
    case ErrorCode::RequestCancelled: return "Request cancelled";
    case ErrorCode::RequestFailed: return "Request failed";
  }
  return "Internal error";
}

namespace {

// Ids are strings and numbers; a null id is tolerated as the protocol's
// "no id known".
bool valid_id(const json::value& id) { return id.is_string() || id.is_number() || id.is_null(); }

// Whether JSON's written form of a number id may differ from its text: a
// double ("1.0", "1e2", an integer beyond 64 bits) or a zero ("-0").
bool rewritten_number(const json::value& id) {
  return id.is_double() || (id.is_int64() && id.get_int64() == 0);
}

// The id of a message's text, with the number's own text where JSON would
// write the value otherwise.
RequestId id_as_sent(json::value value, std::string_view body) {
  RequestId id(std::move(value));
  if (rewritten_number(id.value)) {
    if (std::optional<std::string_view> text = scan_json(body, MAX_VALUE_DEPTH).id) id.text = std::string(*text);
  }
  return id;
}

IncomingMessage invalid(ErrorCode code, RequestId id = nullptr) {
  IncomingMessage message;
  message.kind = IncomingMessage::Kind::Invalid;
  message.error = code;
  message.id = std::move(id);
  return message;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The UTF-16 unit of the escape "\uXXXX" at `at`, or -1 when none is there.
long escaped_unit(std::string_view text, std::size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
  long unit = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    int digit = hex_digit(text[i]);
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

bool is_high_surrogate(long unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(long unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The body with what a strict JSON reader refuses but an editor may well
// send mended: ill-formed UTF-8 and lone surrogate escapes (which JavaScript
// strings can hold) each become U+FFFD, so that one character stays one
// UTF-16 unit. None when there is nothing to mend.
std::optional<std::string> mend_strings(std::string_view body) {
  std::string text = utf8_lossy(body);
  bool changed = text != body;
  std::string out;
  out.reserve(text.size());
  bool in_string = false;
  for (std::size_t i = 0; i < text.size();) {
    char c = text[i];
    if (!in_string || c != '\\') {
      if (c == '"') in_string = !in_string;
      out.push_back(c);
      ++i;
      continue;
    }
    long unit = escaped_unit(text, i);
    if (is_high_surrogate(unit) && is_low_surrogate(escaped_unit(text, i + 6))) {
      out.append(text, i, 12);
      i += 12;
    } else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
      out += "\\uFFFD";
      i += 6;
      changed = true;
    } else {
      out.append(text, i, std::min<std::size_t>(2, text.size() - i));  // any other escape
      i += 2;
    }
  }
  if (!changed) return std::nullopt;
  return out;
}

// The value of a JSON text, mended when it needs it, with no array or object
// nested deeper than MAX_VALUE_DEPTH (a deeper one is an error).
json::value read_json(std::string_view text, boost::system::error_code& ec) {
  json::parse_options options;
  options.max_depth = MAX_VALUE_DEPTH;
  json::value root = json::parse(text, ec, {}, options);
  if (ec) {
    if (std::optional<std::string> mended = mend_strings(text)) root = json::parse(*mended, ec, {}, options);
  }
  return root;
}

// The id a message refused as unreadable is answered with: the one its text
// gave before it went wrong, if any.
RequestId id_before_error(const JsonScan& scan) {
  if (!scan.id) return nullptr;
  boost::system::error_code ec;
  RequestId id = read_json(*scan.id, ec);
  if (ec || !valid_id(id.value)) return nullptr;
  if (rewritten_number(id.value)) id.text = std::string(*scan.id);
  return id;
}

}  // namespace

std::string RequestId::json() const { return text.empty() ? json::serialize(value) : text; }

IncomingMessage parse_message(std::string_view body) {
  boost::system::error_code ec;
  json::value root = read_json(body, ec);
  if (ec) {
    // Deeper than the values are built, or not JSON at all: read once more
    // without recursion. Whatever lies deeper than MAX_VALUE_DEPTH is read
    // as null, and nothing the protocol defines lies that deep.
    JsonScan scan = scan_json(body, MAX_VALUE_DEPTH);
    if (scan.well_formed) root = read_json(scan.kept, ec);
    if (ec) return invalid(ErrorCode::ParseError, id_before_error(scan));
  }
  if (!root.is_object()) return invalid(ErrorCode::InvalidRequest);
  json::object& object = root.get_object();

  RequestId id = nullptr;
  const json::value* id_field = object.if_contains("id");
  if (id_field) {
    if (!valid_id(*id_field)) return invalid(ErrorCode::InvalidRequest);
    id = id_as_sent(*id_field, body);
  }
  const json::value* version = object.if_contains("jsonrpc");
  if (!version || !version->is_string() || version->get_string() != "2.0") {
    return invalid(ErrorCode::InvalidRequest, id);
  }

  const json::value* method = object.if_contains("method");
  if (!method) {
    if (id_field && (object.contains("result") || object.contains("error"))) {
      IncomingMessage message;
      message.kind = IncomingMessage::Kind::Response;
      message.id = std::move(id);
      return message;
    }
    return invalid(ErrorCode::InvalidRequest, id);
  }
  if (!method->is_string()) return invalid(ErrorCode::InvalidRequest, id);

  IncomingMessage message;
  message.kind = id_field ? IncomingMessage::Kind::Request : IncomingMessage::Kind::Notification;
  message.id = std::move(id);
  message.method = std::string(method->get_string());
  if (json::value* params = object.if_contains("params")) {
    if (!params->is_object() && !params->is_array() && !params->is_null()) {
      return invalid(ErrorCode::InvalidRequest, message.id);
    }
    message.params = std::move(*params);
  }
  return message;
}

namespace {

// An answer: the id as sent, then `member` ("result" or "error") with its
// JSON text.
std::string answer_text(const RequestId& id, std::string_view member, std::string value) {
  const std::string head = R"({"jsonrpc":"2.0","id":)" + id.json() + ",\"" + std::string(member) + "\":";
  // The value's text is taken as the start of the message (the members
  // before it are put in front of it, in place), so that a long text is not
  // copied.
  value.reserve(head.size() + value.size() + 1);
  value.insert(0, head);
  value += '}';
  return value;
}

}  // namespace

std::string serialize_response(const RequestId& id, Answer result) {
  if (result.error) return serialize_error(id, *result.error);
  if (result.text.empty()) return answer_text(id, "result", json::serialize(result.value));
  return answer_text(id, "result", std::move(result.text));
}

std::string serialize_error(const RequestId& id, ErrorCode code) {
  return serialize_error(id, ResponseError{code, std::string(error_message(code))});
}

std::string serialize_error(const RequestId& id, const ResponseError& error) {
  return answer_text(id, "error",
                     json::serialize(json::object{{"code", static_cast<int>(error.code)}, {"message", error.message}}));
}

std::string serialize_notification(std::string_view method, const json::value& params) {
  return json::serialize(json::object{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
}

}  // namespace quarnel::lsp
