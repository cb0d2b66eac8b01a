// The edit benchmark's kinds of edit: each finds its place in every shape of
// generated module, its didChange edits (in LSP positions) turn the text
// into the one the benchmark goes on with, and the reference parser accepts
// the text after every step that should be valid and rejects it after the
// one that should not.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <variant>

#include "driver/edit_kinds.h"
#include "generator/shapes.h"
#include "generator/wat_generator.h"
#include "wast/parser.h"

namespace quarnel {
namespace {

using bench::EditStep;

// The text with the edit applied, its positions read as an editor's.
void apply(std::string& text, const bench::Edit& edit) {
  auto offset = [&](bench::Position p) {
    std::size_t at = 0;
    for (std::uint32_t line = 0; line < p.line; ++line) at = text.find('\n', at) + 1;
    return at + p.character;
  };
  const std::size_t begin = offset(edit.start);
  text.replace(begin, offset(edit.end) - begin, edit.text);
}

bool valid(const std::string& text) {
  auto buffer = wast::make_parse_buffer(text);
  return std::holds_alternative<wast::ParseBuffer>(buffer) &&
         !wast::parse_module(std::get<wast::ParseBuffer>(buffer)).has_value();
}

TEST(EditKinds, EveryKindEditsEveryShapeAsItSays) {
  const std::vector<std::pair<std::string_view, std::string>> shapes = {
      {"generated", bench::generate_wat_module(48 * 1024)},
      {"fields-and-huge-function", bench::generate_shape(bench::Shape::FieldsAndHugeFunction, 48 * 1024)},
      {"types-and-imports", bench::generate_shape(bench::Shape::TypesAndImports, 48 * 1024)}};
  for (const auto& [shape, original] : shapes) {
    std::string text = original;
    const bench::NameUses uses = bench::name_uses(original);
    for (const bench::EditKindInfo& kind : bench::EDIT_KINDS) {
      for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(fmt::format("{}, {}, sample {}", shape, kind.name, i));
        std::string replayed = text;
        const std::optional<std::vector<EditStep>> steps = bench::edit_sample(kind.kind, text, i, uses);
        ASSERT_TRUE(steps);
        ASSERT_TRUE(steps->front().measured);
        for (const EditStep& step : *steps) {
          for (const bench::Edit& edit : step.edits) apply(replayed, edit);
          EXPECT_EQ(valid(replayed), step.valid);
        }
        EXPECT_EQ(replayed, text);
      }
    }
    EXPECT_NE(text, original);
  }
}

}  // namespace
}  // namespace quarnel
