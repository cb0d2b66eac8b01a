// The edit benchmark's kinds of edit: each finds its place in every shape of
// generated module, its didChange edits (in LSP positions) turn the text
// into the one the benchmark goes on with, and the reference parser accepts
// the text after every step that should be valid and rejects it after the
// one that leaves a parenthesis unclosed. The expression typed key by key
// and the first key after an open are made by the benchmark from their
// places, which every shape has too.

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
  // The shapes of a single kind of field each: their kinds find their places.
  const std::vector<std::pair<bench::Shape, std::vector<bench::EditKind>>> single = {
      {bench::Shape::LongFunction,
       {bench::EditKind::BodyKeystroke, bench::EditKind::LongHeader, bench::EditKind::PastedUnclosed}},
      {bench::Shape::OneLineGlobals, {bench::EditKind::GlobalDigit}}};
  for (const auto& [shape, kinds] : single) {
    std::string text = bench::generate_shape(shape, 48 * 1024);
    ASSERT_TRUE(valid(text)) << bench::shape_name(shape);
    const bench::NameUses uses = bench::name_uses(text);
    for (bench::EditKind kind : kinds) {
      SCOPED_TRACE(fmt::format("{}, kind {}", bench::shape_name(shape), static_cast<int>(kind)));
      std::string replayed = text;
      const std::optional<std::vector<EditStep>> steps = bench::edit_sample(kind, text, 0, uses);
      ASSERT_TRUE(steps);
      for (const EditStep& step : *steps) {
        for (const bench::Edit& edit : step.edits) apply(replayed, edit);
        if (step.valid) {
          EXPECT_TRUE(valid(replayed));
        }
      }
      EXPECT_EQ(replayed, text);
    }
  }
  for (const auto& [shape, original] : shapes) {
    std::string text = original;
    const bench::NameUses uses = bench::name_uses(original);
    for (const bench::EditKindInfo& kind : bench::EDIT_KINDS) {
      if (kind.kind == bench::EditKind::TypedUnclosed) {
        SCOPED_TRACE(fmt::format("{}, {}", shape, kind.name));
        const std::optional<bench::TypingPlace> place = bench::typing_place(text);
        ASSERT_TRUE(place);
        std::string typed = text;
        typed.insert(place->at, place->typed);
        EXPECT_TRUE(valid(typed));
        // Typed but its last key, the expression is open.
        EXPECT_FALSE(valid(typed.erase(place->at + place->typed.size() - 1, 1)));
        continue;
      }
      if (kind.kind == bench::EditKind::FirstKeyAfterOpen) {
        SCOPED_TRACE(fmt::format("{}, {}", shape, kind.name));
        std::string keyed = text;
        const std::optional<bench::Edit> key = bench::key_in_longest_function(keyed);
        ASSERT_TRUE(key);
        std::string replayed = text;
        apply(replayed, *key);
        EXPECT_EQ(replayed, keyed);
        EXPECT_TRUE(valid(keyed));
        EXPECT_NE(keyed, text);
        continue;
      }
      for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(fmt::format("{}, {}, sample {}", shape, kind.name, i));
        std::string replayed = text;
        const std::optional<std::vector<EditStep>> steps = bench::edit_sample(kind.kind, text, i, uses);
        ASSERT_TRUE(steps);
        ASSERT_TRUE(steps->front().measured);
        for (const EditStep& step : *steps) {
          for (const bench::Edit& edit : step.edits) apply(replayed, edit);
          if (step.valid) {
            EXPECT_TRUE(valid(replayed));
          }
          if (step.broken) {
            EXPECT_FALSE(valid(replayed));
          }
        }
        EXPECT_EQ(replayed, text);
      }
    }
    EXPECT_NE(text, original);
  }
}

}  // namespace
}  // namespace quarnel
