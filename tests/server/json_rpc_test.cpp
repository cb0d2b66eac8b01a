#include "native/lsp/json_rpc.h"

#include <string>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include "native/lsp/json_text.h"

namespace quarnel::lsp {
namespace {

namespace json = boost::json;
using Kind = IncomingMessage::Kind;

TEST(JsonRpcTest, BodiesAreClassified) {
  struct Case {
    const char* body;
    Kind kind;
    ErrorCode error;  // for Invalid
    const char* id;   // serialized
  };
  const auto none = ErrorCode::InvalidRequest;
  const Case cases[] = {
      {R"({"jsonrpc":"2.0","id":1,"method":"m","params":{}})", Kind::Request, none, "1"},
      {R"({"jsonrpc":"2.0","id":"a","method":"m"})", Kind::Request, none, "\"a\""},
      {R"({"jsonrpc":"2.0","method":"m","params":[1]})", Kind::Notification, none, "null"},
      {R"({"jsonrpc":"2.0","id":7,"result":null})", Kind::Response, none, "7"},
      {R"({"jsonrpc":"2.0","id":7,"error":{"code":1,"message":"x"}})", Kind::Response, none, "7"},
      {R"({"jsonrpc":"2.0","id":1,"method":"m")", Kind::Invalid, ErrorCode::ParseError, "null"},
      {"", Kind::Invalid, ErrorCode::ParseError, "null"},
      {"not json", Kind::Invalid, ErrorCode::ParseError, "null"},
      {"[]", Kind::Invalid, ErrorCode::InvalidRequest, "null"},
      {R"([{"jsonrpc":"2.0","id":1,"method":"m"}])", Kind::Invalid, ErrorCode::InvalidRequest, "null"},
      {"42", Kind::Invalid, ErrorCode::InvalidRequest, "null"},
      {R"({"id":1,"method":"m"})", Kind::Invalid, ErrorCode::InvalidRequest, "1"},
      {R"({"jsonrpc":"1.0","id":1,"method":"m"})", Kind::Invalid, ErrorCode::InvalidRequest, "1"},
      {R"({"jsonrpc":"2.0","id":1,"method":5})", Kind::Invalid, ErrorCode::InvalidRequest, "1"},
      {R"({"jsonrpc":"2.0","id":1})", Kind::Invalid, ErrorCode::InvalidRequest, "1"},
      {R"({"jsonrpc":"2.0","id":{},"method":"m"})", Kind::Invalid, ErrorCode::InvalidRequest, "null"},
      {R"({"jsonrpc":"2.0","id":1.5,"method":"m"})", Kind::Invalid, ErrorCode::InvalidRequest, "null"},
      {R"({"jsonrpc":"2.0","id":2,"method":"m","params":"x"})", Kind::Invalid, ErrorCode::InvalidRequest, "2"},
  };
  for (const Case& c : cases) {
    IncomingMessage message = parse_message(c.body);
    EXPECT_EQ(message.kind, c.kind) << c.body;
    if (c.kind == Kind::Invalid) {
      EXPECT_EQ(message.error, c.error) << c.body;
    }
    EXPECT_EQ(json::serialize(message.id), c.id) << c.body;
  }
}

TEST(JsonRpcTest, RequestKeepsMethodAndParams) {
  IncomingMessage message = parse_message(R"({"jsonrpc":"2.0","id":3,"method":"textDocument/hover","params":{"a":1}})");
  EXPECT_EQ(message.method, "textDocument/hover");
  EXPECT_EQ(json::serialize(message.params), R"({"a":1})");
}

TEST(JsonRpcTest, IllFormedTextInStringsBecomesReplacementCharacters) {
  struct Case {
    std::string text;      // inside the params' "t" string, as sent
    std::string expected;  // the string read, in UTF-8
  };
  const Case cases[] = {
      {R"(a\ud800b)", "a\xEF\xBF\xBD" "b"},                        // lone high surrogate
      {R"(\udc00)", "\xEF\xBF\xBD"},                              // lone low surrogate
      {R"(\ud800\u0041)", "\xEF\xBF\xBD" "A"},                    // high surrogate before a non-surrogate
      {R"(\udc00\ud800)", "\xEF\xBF\xBD\xEF\xBF\xBD"},          // reversed pair
      {R"(\\ud800\ud83d\ude00)", "\\ud800\xF0\x9F\x98\x80"},  // an escaped backslash; a true pair
      {"a\xFF\xC3(", "a\xEF\xBF\xBD\xEF\xBF\xBD("},             // ill-formed UTF-8 bytes
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // an encoded surrogate
  };
  for (const Case& c : cases) {
    IncomingMessage message = parse_message(R"({"jsonrpc":"2.0","method":"m","params":{"t":")" + c.text + "\"}}");
    ASSERT_EQ(message.kind, Kind::Notification) << c.text;
    EXPECT_EQ(std::string(message.params.at("t").as_string()), c.expected) << c.text;
  }
  // Mending never turns what is not JSON into JSON.
  EXPECT_EQ(parse_message("{\"jsonrpc\":\"2.0\",\"method\":\"m\"\xFF}").kind, Kind::Invalid);
}

TEST(JsonRpcTest, OutgoingMessagesAreWhole) {
  EXPECT_EQ(serialize_response(1, nullptr), R"({"jsonrpc":"2.0","id":1,"result":null})");
  EXPECT_EQ(serialize_error(nullptr, ErrorCode::ParseError),
            R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})");
  EXPECT_EQ(serialize_error("x", ErrorCode::ServerNotInitialized),
            R"({"jsonrpc":"2.0","id":"x","error":{"code":-32002,"message":"Server not initialized"}})");
  EXPECT_EQ(serialize_notification("m", json::object{{"a", 1}}), R"({"jsonrpc":"2.0","method":"m","params":{"a":1}})");
}

// An answer written straight to JSON text goes out exactly as the same
// answer built as a value: every byte value in a string, numbers at their
// limits, and the response around it.
TEST(JsonRpcTest, AnswersWrittenAsTextEqualTheirValues) {
  std::string every_byte;
  for (int c = 0; c < 256; ++c) every_byte.push_back(static_cast<char>(c));
  for (const std::string& s : {std::string(), std::string("plain"), std::string("$\"q\\\"\n"), every_byte}) {
    std::string text;
    append_json_string(text, s);
    EXPECT_EQ(text, json::serialize(json::string(s)));
  }
  const Range range{{0, UINT32_MAX}, {4294967295u, 7}};
  std::string text = "[";
  append_json(text, range);
  text += ",";
  append_json_number(text, UINT64_MAX);
  text += "]";
  const json::value value = json::array{to_json(range), UINT64_MAX};
  EXPECT_EQ(text, json::serialize(value));
  EXPECT_EQ(serialize_response("id", Answer::from_text(text)), serialize_response("id", value));
}

}  // namespace
}  // namespace quarnel::lsp
