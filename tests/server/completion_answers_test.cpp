// Signature help as sent: the parameters' label offsets in UTF-16 code units.

#include "native/server/completion_answers.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

namespace quarnel {
namespace {

namespace json = boost::json;

TEST(SignatureHelpToJson, LabelOffsetsCountUtf16Units) {
  // "é" is two bytes and one UTF-16 unit, the emoji four bytes and two units.
  SignatureInformation signature;
  signature.label = "(func $\xC3\xA9\xF0\x9F\x98\x80 (param $a i32) (param i64))";
  signature.parameters = {{14, 28, std::nullopt}, {29, 40, "second"}};
  SignatureHelp help{{signature}, 0, 1};
  const json::object answer = signature_help_to_json(help).as_object();
  const json::array& parameters = answer.at("signatures").as_array().at(0).at("parameters").as_array();
  ASSERT_EQ(parameters.size(), 2u);
  EXPECT_EQ(parameters[0], (json::object{{"label", json::array{11, 25}}}));
  EXPECT_EQ(parameters[1], (json::object{{"label", json::array{26, 37}}, {"documentation", "second"}}));
  EXPECT_EQ(answer.at("activeParameter"), 1);
}

}  // namespace
}  // namespace quarnel
