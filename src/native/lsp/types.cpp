/*
 * Decodes the parameters of document notifications and requests from JSON into plain records, and
 * encodes positions, ranges and diagnostics back to JSON. Each decoder walks its params object
 * through a few checking helpers: as_object, field and the typed field readers each throw
 * InvalidParams naming the field at fault, so a decoder either returns a full record or throws at
 * the first bad field it reaches. Only the named fields are read. The encoders write optional
 * diagnostic fields only when they are set.
 */
#include "native/lsp/types.h"

#include <limits>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

namespace quarnel::lsp {
namespace json = boost::json;

namespace {

const json::object& as_object(const json::value& value, const char* what) {
  if (!value.is_object()) throw InvalidParams(std::string(what) + " must be an object");
  return value.get_object();
}

const json::value& field(const json::object& object, const char* name) {
  const json::value* value = object.if_contains(name);
  if (!value) throw InvalidParams(std::string("missing field ") + name);
  return *value;
}

std::string string_field(const json::object& object, const char* name) {
  const json::value& value = field(object, name);
  if (!value.is_string()) throw InvalidParams(std::string(name) + " must be a string");
  return std::string(value.get_string());
}

// Accepts a JSON integer in either of its storage forms, within 0 to 4294967295. A double such as
// 3.0, a negative number or 4294967296 throws.
std::uint32_t uint32_field(const json::object& object, const char* name) {
  const json::value& value = field(object, name);
  constexpr auto max = std::numeric_limits<std::uint32_t>::max();
  if (value.is_int64() && value.get_int64() >= 0 && value.get_int64() <= max) {
    return static_cast<std::uint32_t>(value.get_int64());
  }
  if (value.is_uint64() && value.get_uint64() <= max) return static_cast<std::uint32_t>(value.get_uint64());
  throw InvalidParams(std::string(name) + " must be an unsigned 32-bit integer");
}

// Both "textDocument" and its "uri" must be present and well typed, or the error names the one at
// fault.
std::string document_uri(const json::object& params) {
  return string_field(as_object(field(params, "textDocument"), "textDocument"), "uri");
}

// A document's "version" when it is an integer; anything else (or nothing)
// is no version, and never refuses the notification.
std::optional<std::int64_t> document_version(const json::object& document) {
  // A version sent as a string, a double such as 3.0, or an unsigned number above the int64 range
  // gives nullopt rather than an error.
  const json::value* version = document.if_contains("version");
  if (version && version->is_int64()) return version->get_int64();
  return std::nullopt;
}

}  // namespace

Position decode_position(const json::value& value) {
  const json::object& object = as_object(value, "position");
  return Position{uint32_field(object, "line"), uint32_field(object, "character")};
}

Range decode_range(const json::value& value) {
  const json::object& object = as_object(value, "range");
  return Range{decode_position(field(object, "start")), decode_position(field(object, "end"))};
}

DidOpenParams decode_did_open(const json::value& params) {
  const json::object& document = as_object(field(as_object(params, "params"), "textDocument"), "textDocument");
  return DidOpenParams{string_field(document, "uri"), string_field(document, "text"), document_version(document)};
}

DidChangeParams decode_did_change(const json::value& params) {
  const json::object& object = as_object(params, "params");
  // document_uri has already checked that textDocument is an object, so reading the version from
  // it below cannot throw.
  DidChangeParams result{document_uri(object), {}, {}};
  result.version = document_version(as_object(field(object, "textDocument"), "textDocument"));
  const json::value& changes = field(object, "contentChanges");
  if (!changes.is_array()) throw InvalidParams("contentChanges must be an array");
  // Changes keep their array order, and the caller applies them in sequence. An empty array gives
  // a record with no changes.
  for (const json::value& change : changes.get_array()) {
    const json::object& change_object = as_object(change, "content change");
    ContentChange decoded;
    // A range that is absent or null leaves `range` empty, so the text replaces the whole
    // document. A range that is present but malformed throws.
    const json::value* range = change_object.if_contains("range");
    if (range && !range->is_null()) decoded.range = decode_range(*range);
    decoded.text = string_field(change_object, "text");
    result.content_changes.push_back(std::move(decoded));
  }
  return result;
}

DidCloseParams decode_did_close(const json::value& params) {
  return DidCloseParams{document_uri(as_object(params, "params"))};
}

TextDocumentPositionParams decode_position_params(const json::value& params) {
  const json::object& object = as_object(params, "params");
  return TextDocumentPositionParams{document_uri(object), decode_position(field(object, "position"))};
}

ReferenceParams decode_reference_params(const json::value& params) {
  const json::object& object = as_object(params, "params");
  const json::object& context = as_object(field(object, "context"), "context");
  const json::value& include = field(context, "includeDeclaration");
  // Only a JSON boolean is accepted; 0 or "true" throws.
  if (!include.is_bool()) throw InvalidParams("includeDeclaration must be a boolean");
  return ReferenceParams{document_uri(object), decode_position(field(object, "position")), include.get_bool()};
}

RenameParams decode_rename_params(const json::value& params) {
  const json::object& object = as_object(params, "params");
  return RenameParams{document_uri(object), decode_position(field(object, "position")),
                      string_field(object, "newName")};
}

TextDocumentParams decode_document_params(const json::value& params) {
  return TextDocumentParams{document_uri(as_object(params, "params"))};
}

json::value to_json(const Position& position) {
  return json::object{{"line", position.line}, {"character", position.character}};
}

json::value to_json(const Range& range) {
  return json::object{{"start", to_json(range.start)}, {"end", to_json(range.end)}};
}

json::value to_json(const Diagnostic& diagnostic) {
  // The keys are written in the order range, severity, code, source, message. Unset optional
  // fields are left out, while "message" is always written, even when it is empty.
  json::object object{{"range", to_json(diagnostic.range)}};
  if (diagnostic.severity) object["severity"] = *diagnostic.severity;
  if (diagnostic.code) object["code"] = *diagnostic.code;
  if (diagnostic.source) object["source"] = *diagnostic.source;
  object["message"] = diagnostic.message;
  return object;
}

}  // namespace quarnel::lsp
