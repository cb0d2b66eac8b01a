#pragma once

// The protocol records that the server reads and writes, with their JSON
// forms. Decoders read only the fields the server uses and throw
// InvalidParams when one of those is missing or of the wrong type; all other
// fields are ignored.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/json/value.hpp>

namespace quarnel::lsp {

struct InvalidParams : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Line and character, counted from 0; the character in UTF-16 code units.
struct Position {
  std::uint32_t line = 0;
  std::uint32_t character = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

struct Range {
  Position start;
  Position end;
  friend bool operator==(const Range&, const Range&) = default;
};

enum class MessageType : int { Error = 1, Warning = 2, Info = 3, Log = 4 };

struct Diagnostic {
  Range range;
  std::optional<int> severity;
  std::optional<std::string> code;
  std::optional<std::string> source;
  std::string message;
};

struct DidOpenParams {
  std::string uri;
  std::string text;
  std::optional<std::int64_t> version;  // when the editor sent an integer
};

struct ContentChange {
  std::optional<Range> range;  // absent: `text` replaces the whole document
  std::string text;
};

struct DidChangeParams {
  std::string uri;
  std::vector<ContentChange> content_changes;
  std::optional<std::int64_t> version;  // when the editor sent an integer
};

struct DidCloseParams {
  std::string uri;
};

// Parameters of the requests made at a position (hover, completion,
// signature help, definition, prepare rename).
struct TextDocumentPositionParams {
  std::string uri;
  Position position;
};

struct ReferenceParams {
  std::string uri;
  Position position;
  bool include_declaration = false;
};

struct RenameParams {
  std::string uri;
  Position position;
  std::string new_name;
};

// Parameters of the requests about a whole document (document symbols,
// folding ranges).
struct TextDocumentParams {
  std::string uri;
};

DidOpenParams decode_did_open(const boost::json::value& params);
DidChangeParams decode_did_change(const boost::json::value& params);
DidCloseParams decode_did_close(const boost::json::value& params);
TextDocumentPositionParams decode_position_params(const boost::json::value& params);
ReferenceParams decode_reference_params(const boost::json::value& params);
RenameParams decode_rename_params(const boost::json::value& params);
TextDocumentParams decode_document_params(const boost::json::value& params);
Position decode_position(const boost::json::value& value);
Range decode_range(const boost::json::value& value);

boost::json::value to_json(const Position& position);
boost::json::value to_json(const Range& range);
boost::json::value to_json(const Diagnostic& diagnostic);

}  // namespace quarnel::lsp
