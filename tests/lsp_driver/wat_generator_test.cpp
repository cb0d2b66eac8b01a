// The benchmark modules are valid: the reference parser accepts them, the
// grammar parses them without error nodes, and the server's checks find no
// error in them. (wat2wasm --enable-all accepting them is checked by the
// benchmark itself.) Modules merged from others keep each one's names apart.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <utility>
#include <variant>
#include <vector>

#include "diagnostics_core/diagnostics.h"
#include "diagnostics_core/tree_sitter.h"
#include "generator/merged_modules.h"
#include "generator/shapes.h"
#include "generator/wat_generator.h"
#include "parser/module_symbols.h"
#include "tree_sitter_bindings/parser.h"
#include "wast/parser.h"

namespace quarnel {
namespace {

// Runs three checkers over one text: the reference parser, the tree-sitter syntax diagnostics, and
// compute_diagnostics on its single module. Only Error severity fails; warnings and hints pass.
void expect_valid_for_every_checker(const std::string& text) {
  auto buffer = wast::make_parse_buffer(text);
  ASSERT_TRUE(std::holds_alternative<wast::ParseBuffer>(buffer));
  std::optional<wast::WastError> error = wast::parse_module(std::get<wast::ParseBuffer>(buffer));
  // gtest evaluates the streamed text only on failure, when error holds a value; line is printed
  // one-based.
  EXPECT_FALSE(error) << error->message << " at line " << error->line + 1;

  TSParser* parser = create_parser();
  TSTree* tree = ts_parser_parse_string(parser, nullptr, text.data(), static_cast<std::uint32_t>(text.size()));
  EXPECT_TRUE(compute_syntax_diagnostics(tree, text).empty());
  std::vector<ModuleSymbols> modules = collect_module_symbols(tree, text);
  // The text must hold exactly one module, since the semantic pass below reads modules.front().
  ASSERT_EQ(modules.size(), 1u);
  for (const DiagnosticRecord& d : compute_diagnostics(tree, text, modules.front())) {
    EXPECT_NE(d.severity, DiagnosticSeverity::Error) << "line " << d.range.start_line + 1 << ": " << d.message;
  }
  ts_tree_delete(tree);
  ts_parser_delete(parser);
}

TEST(WatGenerator, ModulesAreValidForEveryChecker) {
  std::vector<std::pair<std::string, std::string>> modules;
  // Three seeds of the general generator and the four shapes, each asked for 64 KiB.
  for (std::uint64_t seed : {1u, 2u, 3u}) modules.emplace_back(fmt::format("seed {}", seed), bench::generate_wat_module(64 * 1024, seed));
  for (bench::Shape shape : {bench::Shape::FieldsAndHugeFunction, bench::Shape::TypesAndImports,
                             bench::Shape::LongFunction, bench::Shape::OneLineGlobals})
    modules.emplace_back(std::string(bench::shape_name(shape)), bench::generate_shape(shape, 64 * 1024));
  for (const auto& [name, text] : modules) {
    SCOPED_TRACE(name);
    expect_valid_for_every_checker(text);
  }
}

// Two modules as wasm2wat prints them, one of them twice, and one with a
// memory, which is left out.
TEST(MergedModules, EachModuleKeepsItsNamesApart) {
  const std::string printed =
      "(module\n"
      "  (type $t0 (func (param i32) (result i32)))\n"
      "  (func $f (export \"f\") (type $t0) (param $p0 i32) (result i32)\n"
      "    (call $g$1 (local.get $p0)))\n"
      "  (func $g$1 (type $t0) (param $p0 i32) (result i32)\n"
      "    ;; $p0 plus one (\"$x\")\n"
      "    (i32.add (local.get $p0) (i32.const 1))))\n";
  const std::optional<std::string> fields = bench::mergeable_fields(printed);
  ASSERT_TRUE(fields);
  // The outer "(module" and its closing parenthesis are dropped. The funcs lose their "(type $t0)"
  // uses while the type definition stays. The comment is kept as written.
  EXPECT_EQ(*fields,
            "(type $t0 (func (param i32) (result i32)))\n"
            "  (func $f (export \"f\") (param $p0 i32) (result i32)\n"
            "    (call $g$1 (local.get $p0)))\n"
            "  (func $g$1 (param $p0 i32) (result i32)\n"
            "    ;; $p0 plus one (\"$x\")\n"
            "    (i32.add (local.get $p0) (i32.const 1)))\n");
  // The prefix goes after the "$" of identifiers and at the start of export names. Data strings,
  // block comments and line comments are untouched, so "$s" and "$c" stay.
  EXPECT_EQ(bench::with_prefix("(func $g$1 (export \"f\") (data \"$s\") (; $c ;) (call $h)) ;; $c", "m_"),
            "(func $m_g$1 (export \"m_f\") (data \"$s\") (; $c ;) (call $m_h)) ;; $c");
  // A module with a memory, and one with only a type, both give nullopt.
  EXPECT_FALSE(bench::mergeable_fields("(module (memory 1) (func (export \"f\")))"));
  EXPECT_FALSE(bench::mergeable_fields("(module (type $t (func)))"));

  const std::string second = "(module\n  (func $f (export \"g\") (result i64)\n    (i64.const 7)))\n";
  const std::vector<std::string> merged_fields = {*fields, *bench::mergeable_fields(second)};
  // The target is three times both sizes, so the field sets are repeated. The names expected below
  // carry the set's number, then the copy's: $m0_1_f is the second copy of the first set.
  const std::string merged = bench::merge_modules(merged_fields, 3 * (fields->size() + second.size()));
  for (std::string_view name : {"$m0_0_f ", "$m1_0_f ", "$m0_1_f ", "\"m0_1_f\"", "\"m1_0_g\""})
    EXPECT_NE(merged.find(name), std::string::npos) << name;
  expect_valid_for_every_checker(merged);
}

// Output is at least the asked size and under 22000 bytes; the same seed repeats the text and
// another seed changes it.
TEST(WatGenerator, SizeAndSeedDecideTheText) {
  const std::string text = bench::generate_wat_module(20000, 5);
  EXPECT_GE(text.size(), 20000u);
  EXPECT_LT(text.size(), 22000u);
  EXPECT_EQ(text, bench::generate_wat_module(20000, 5));
  EXPECT_NE(text, bench::generate_wat_module(20000, 6));
}

}  // namespace
}  // namespace quarnel
