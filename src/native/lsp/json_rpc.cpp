#include "native/lsp/json_rpc.h"

#include <cmath>

#include <boost/json/object.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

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
  }
  return "Internal error";
}

namespace {

// Ids are strings and integers; a null id is tolerated as the protocol's
// "no id known".
bool valid_id(const json::value& id) {
  if (id.is_string() || id.is_int64() || id.is_uint64() || id.is_null()) return true;
  if (id.is_double()) {
    double d = id.get_double();
    return std::isfinite(d) && d == std::trunc(d);
  }
  return false;
}

IncomingMessage invalid(ErrorCode code, json::value id = nullptr) {
  IncomingMessage message;
  message.kind = IncomingMessage::Kind::Invalid;
  message.error = code;
  message.id = std::move(id);
  return message;
}

}  // namespace

IncomingMessage parse_message(std::string_view body) {
  boost::system::error_code ec;
  json::value root = json::parse(body, ec);
  if (ec) return invalid(ErrorCode::ParseError);
  if (!root.is_object()) return invalid(ErrorCode::InvalidRequest);
  json::object& object = root.get_object();

  json::value id = nullptr;
  const json::value* id_field = object.if_contains("id");
  if (id_field) {
    if (!valid_id(*id_field)) return invalid(ErrorCode::InvalidRequest);
    id = *id_field;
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

std::string serialize_response(const json::value& id, const json::value& result) {
  return json::serialize(json::object{{"jsonrpc", "2.0"}, {"id", id}, {"result", result}});
}

std::string serialize_error(const json::value& id, ErrorCode code) {
  json::object error{{"code", static_cast<int>(code)}, {"message", error_message(code)}};
  return json::serialize(json::object{{"jsonrpc", "2.0"}, {"id", id}, {"error", std::move(error)}});
}

std::string serialize_notification(std::string_view method, const json::value& params) {
  return json::serialize(json::object{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
}

}  // namespace quarnel::lsp
