// The delayed run's own steps: the reference parser's diagnostic of a text
// and the order of the published list.

#include "native/server/delayed_diagnostics.h"

#include <optional>
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "diagnostics_core/validator.h"
#include "wast/parser.h"
#include "wast/script.h"

namespace quarnel {
namespace {

// The error that the script parse reports for a text.
std::string script_error(const std::string& text) {
  auto buffer = wast::make_parse_buffer(text);
  auto error = wast::parse_script(std::get<wast::ParseBuffer>(buffer));
  return error ? validator_error_to_diagnostic(*error, text).message : "";
}

TEST(ReferenceParserDiagnostic, ModuleThenScript) {
  for (const char* blank : {"", " \n\t\r\n  ", "\xE2\x80\x83\n"}) {
    EXPECT_FALSE(reference_parser_diagnostic(blank)) << blank;
  }
  EXPECT_FALSE(reference_parser_diagnostic("(module (func (export \"f\") (result i32) i32.const 1))"));
  EXPECT_FALSE(reference_parser_diagnostic("\xEF\xBB\xBF(module (func))"));  // a byte order mark first
  // Not a module, but a script whose commands all parse.
  EXPECT_FALSE(reference_parser_diagnostic(
      "(module (func (export \"f\") (result i32) i32.const 1))\n"
      "(assert_return (invoke \"f\") (i32.const 1))\n"
      "(assert_malformed (module quote \"(func\") \"unexpected end\")\n"));

  // A module followed by extra text: the script parse's error is reported.
  const std::string extra = "(module)\n(extra)";
  auto module_buffer = wast::make_parse_buffer(extra);
  auto module_error = wast::parse_module(std::get<wast::ParseBuffer>(module_buffer));
  ASSERT_TRUE(module_error);
  std::optional<lsp::Diagnostic> d = reference_parser_diagnostic(extra);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->message, script_error(extra));
  EXPECT_NE(d->message, validator_error_to_diagnostic(*module_error, extra).message);

  // A lexical error comes from the parse buffer.
  d = reference_parser_diagnostic("(module \"unterminated");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->source, std::optional<std::string>("wast-validator"));
}

TEST(ReferenceParserDiagnostic, RangeCountsUtf16Units) {
  // "😀" is 4 bytes and 2 units; the error lies after it on line 1.
  const std::string text = "(module\n  (func $\"\xF0\x9F\x98\x80\" (oops)))";
  std::optional<lsp::Diagnostic> d = reference_parser_diagnostic(text);
  ASSERT_TRUE(d);
  auto buffer = wast::make_parse_buffer(text);
  auto error = wast::parse_script(std::get<wast::ParseBuffer>(buffer));
  ASSERT_TRUE(error);
  ASSERT_EQ(error->line, 1u);
  ASSERT_GT(error->column, 15u);  // after the character
  EXPECT_EQ(d->range.start, (lsp::Position{1, error->column - 2}));
  EXPECT_EQ(d->range.end, (lsp::Position{1, error->column - 1}));
}

TEST(SortByStart, StableByLineThenCharacter) {
  auto at = [](std::uint32_t line, std::uint32_t character, const char* message) {
    lsp::Diagnostic d;
    d.range = {{line, character}, {line, character + 1}};
    d.message = message;
    return d;
  };
  std::vector<lsp::Diagnostic> list = {at(2, 0, "syntax"), at(0, 5, "semantic"), at(2, 0, "reference"),
                                       at(0, 1, "first")};
  sort_by_start(list);
  std::vector<std::string> order;
  for (const auto& d : list) order.push_back(d.message);
  EXPECT_EQ(order, (std::vector<std::string>{"first", "semantic", "syntax", "reference"}));
}

}  // namespace
}  // namespace quarnel
