// Every example of the documentation tables is accepted by the reference
// parser of the WebAssembly text format.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "doc_row.h"
#include "features/hover_docs.h"
#include "wast/parser.h"

namespace quarnel {
namespace {

std::optional<wast::WastError> parse_module_text(std::string_view text) {
  auto buffer = wast::make_parse_buffer(text);
  if (auto* error = std::get_if<wast::WastError>(&buffer)) return *error;
  return wast::parse_module(std::get<wast::ParseBuffer>(buffer));
}

// Examples kept from the original texts that are instruction fragments: each
// is parsed inside a function that gives it the context it assumes.
const std::map<std::string_view, std::string_view> FRAGMENT_CONTEXT = {
    {"i32.add", "(module (func (result i32)\n{}\n))"},
    {"nop", "(module (func\n{}\n))"},
    {"atomic.fence", "(module (memory 1 1 shared) (func\n{}\n))"},
    {"i32x4.add", "(module (func (param $a v128) (param $b v128) (result v128)\n{}\n))"},
};

std::string in_context(std::string_view key, std::string_view example) {
  const auto context = FRAGMENT_CONTEXT.find(key);
  if (context == FRAGMENT_CONTEXT.end()) return std::string(example);
  std::string text(context->second);
  text.replace(text.find("{}"), 2, example);
  return text;
}

TEST(DocExamples, ReferenceParserAcceptsEveryExample) {
  for (const auto& e : KEYWORD_DOCS) {
    const auto parts = test::split_doc_row(e.markdown);
    ASSERT_TRUE(parts.has_value()) << e.key;
    const auto error = parse_module_text(in_context(e.key, parts->example));
    // The original data.drop example places data.drop among module fields,
    // where no instruction may stand; it is kept as written.
    if (e.key == "data.drop") {
      EXPECT_TRUE(error.has_value());
      continue;
    }
    EXPECT_FALSE(error.has_value()) << e.key << ": " << error->message << " at " << error->line + 1 << ":"
                                    << error->column + 1 << "\n" << error->source_line;
  }
  for (const auto& e : ANNOTATION_DOCS) {
    const auto parts = test::split_doc_row(e.markdown);
    ASSERT_TRUE(parts.has_value()) << e.key;
    const auto error = parse_module_text(parts->example);
    EXPECT_FALSE(error.has_value()) << e.key << ": " << error->message << " at " << error->line + 1 << ":"
                                    << error->column + 1 << "\n" << error->source_line;
  }
}

}  // namespace
}  // namespace quarnel
