#include "native/lsp/json_rpc.h"

#include <string>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include "native/lsp/json_scan.h"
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
      // Not JSON: the id read before the text went wrong, if any.
      {R"({"jsonrpc":"2.0","id":1,"method":"m")", Kind::Invalid, ErrorCode::ParseError, "1"},
      {R"({"jsonrpc":"2.0","id":"a\"b","method":)", Kind::Invalid, ErrorCode::ParseError, R"("a\"b")"},
      {R"({"jsonrpc":"2.0","method":"m","params":{"x":[}},"id":3})", Kind::Invalid, ErrorCode::ParseError, "null"},
      {R"({"jsonrpc":"2.0","params":{"id":4},"method":)", Kind::Invalid, ErrorCode::ParseError, "null"},
      {R"({"jsonrpc":"2.0","id":1.5,"method":)", Kind::Invalid, ErrorCode::ParseError, "1.5"},
      {R"({"jsonrpc":"2.0","id":18446744073709551616,"method":)", Kind::Invalid, ErrorCode::ParseError,
       "18446744073709551616"},
      {R"({"jsonrpc":"2.0","id":12)", Kind::Invalid, ErrorCode::ParseError, "null"},  // the number may go on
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
      // Any number is an id, echoed as it was written.
      {R"({"jsonrpc":"2.0","id":1.5,"method":"m"})", Kind::Request, none, "1.5"},
      {R"({"jsonrpc":"2.0","id":18446744073709551616,"method":"m"})", Kind::Request, none, "18446744073709551616"},
      {R"({"jsonrpc":"2.0","id":-9223372036854775809,"method":"m"})", Kind::Request, none, "-9223372036854775809"},
      {R"({"jsonrpc":"2.0","id":18446744073709551615,"method":"m"})", Kind::Request, none, "18446744073709551615"},
      {R"({"jsonrpc":"2.0","method":"m","id":1.0e+2})", Kind::Request, none, "1.0e+2"},
      {R"({"jsonrpc":"2.0","id":-0,"method":"m"})", Kind::Request, none, "-0"},
      {R"({"jsonrpc":"2.0","id":123456789012345678901234567890,"result":null})", Kind::Response, none,
       "123456789012345678901234567890"},
      {R"({"jsonrpc":"2.0","id":1e999,"method":5})", Kind::Invalid, ErrorCode::InvalidRequest, "1e999"},
      {R"({"jsonrpc":"2.0","id":2,"method":"m","params":"x"})", Kind::Invalid, ErrorCode::InvalidRequest, "2"},
  };
  for (const Case& c : cases) {
    IncomingMessage message = parse_message(c.body);
    EXPECT_EQ(message.kind, c.kind) << c.body;
    if (c.kind == Kind::Invalid) {
      EXPECT_EQ(message.error, c.error) << c.body;
    }
    EXPECT_EQ(message.id.json(), c.id) << c.body;
  }
}

// Arrays and objects are kept to MAX_VALUE_DEPTH, whatever the depth of
// the text: a deeper one is read as null, a text cut off inside the depth
// is not JSON.
TEST(JsonRpcTest, DeepValuesAreReadToAnyDepth) {
  auto message = [](std::size_t depth, std::size_t closed) {
    return R"({"jsonrpc":"2.0","id":9,"method":"m","params":{"deep":)" + std::string(depth, '[') +
           std::string(closed, ']') + R"(,"near":[1]}})";
  };
  // "params" is at depth 2: its arrays start at depth 3.
  constexpr std::size_t KEPT = MAX_VALUE_DEPTH - 2;
  const std::string kept_whole = std::string(KEPT, '[') + std::string(KEPT, ']');
  const std::string cut = std::string(KEPT, '[') + "null" + std::string(KEPT, ']');
  struct Case {
    std::size_t depth;
    std::string deep;  // the "deep" member read
  };
  const Case cases[] = {{33, std::string(33, '[') + std::string(33, ']')},
                        {KEPT, kept_whole},
                        {KEPT + 1, cut},
                        {10'000'000, cut}};
  for (const Case& c : cases) {
    IncomingMessage read = parse_message(message(c.depth, c.depth));
    ASSERT_EQ(read.kind, Kind::Request) << c.depth;
    EXPECT_EQ(read.id.json(), "9") << c.depth;
    EXPECT_EQ(json::serialize(read.params.at("deep")), c.deep) << c.depth;
    EXPECT_EQ(json::serialize(read.params.at("near")), "[1]") << c.depth;
  }
  // Unclosed: not JSON, answered with its id.
  IncomingMessage unclosed = parse_message(message(10'000'000, 9'999'999));
  EXPECT_EQ(unclosed.kind, Kind::Invalid);
  EXPECT_EQ(unclosed.error, ErrorCode::ParseError);
  EXPECT_EQ(unclosed.id.json(), "9");
}

// The reading without recursion takes exactly what the value parser takes.
TEST(JsonRpcTest, ScanAgreesWithTheValueParser) {
  const char* texts[] = {
      "", " ", "1", "-0", "-", "01", "1.", "1.5e+3", "2E-0", "1e", ".5", "-a", "true", "nul", "null x", "true false",
      "\"a\"", "\"\\\"\\/\\b\\f\\n\\r\\t\\u00e9\"", "\"\\x\"", "\"\\u12G4\"", "\"\\u12\"", "\"a\nb\"", "\"open",
      "[]", "[1,2]", "[1,]", "[,1]", "[1 2]", "[", "]", "[[]", "[[]]]", "{}", " { } ", "{}x", R"({"a":1,})",
      R"({"a" 1})", R"({1:2})", R"({"a":})", R"({"a":1 "b":2})", R"({"a":{"b":[true,false,null,{"c":-1.0e2}]}})",
      R"({"a"})", R"([{"a":[]},{}])", "[1]\t\r\n", "{\"a\":1}}",
  };
  for (const char* text : texts) {
    boost::system::error_code ec;
    json::value parsed = json::parse(text, ec);
    const JsonScan scan = scan_json(text, 64);
    EXPECT_EQ(scan.well_formed, !ec) << text;
    if (scan.well_formed) {
      EXPECT_EQ(scan.kept, text);
    }
  }
  // Deeper containers are replaced whole, nothing else.
  EXPECT_EQ(scan_json(R"({"a":[1,{"b":[2]},[]],"c":{}})", 2).kept, R"({"a":[1,null,null],"c":{}})");
  EXPECT_EQ(scan_json("[[[]],[[1,[2]]]]", 1).kept, "[null,null]");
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
