// The benchmark modules are valid: the reference parser accepts them, the
// grammar parses them without error nodes, and the server's checks find no
// error in them. (wat2wasm --enable-all accepting them is checked by the
// benchmark itself.)

#include <gtest/gtest.h>

#include <variant>

#include "diagnostics_core/diagnostics.h"
#include "diagnostics_core/tree_sitter.h"
#include "generator/wat_generator.h"
#include "parser/module_symbols.h"
#include "tree_sitter_bindings/parser.h"
#include "wast/parser.h"

namespace quarnel {
namespace {

TEST(WatGenerator, ModulesAreValidForEveryChecker) {
  for (std::uint64_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    const std::string text = bench::generate_wat_module(64 * 1024, seed);
    auto buffer = wast::make_parse_buffer(text);
    ASSERT_TRUE(std::holds_alternative<wast::ParseBuffer>(buffer));
    std::optional<wast::WastError> error = wast::parse_module(std::get<wast::ParseBuffer>(buffer));
    EXPECT_FALSE(error) << error->message << " at line " << error->line + 1;

    TSParser* parser = create_parser();
    TSTree* tree = ts_parser_parse_string(parser, nullptr, text.data(), static_cast<std::uint32_t>(text.size()));
    EXPECT_TRUE(compute_syntax_diagnostics(tree, text).empty());
    std::vector<ModuleSymbols> modules = collect_module_symbols(tree, text);
    ASSERT_EQ(modules.size(), 1u);
    for (const DiagnosticRecord& d : compute_diagnostics(tree, text, modules.front())) {
      EXPECT_NE(d.severity, DiagnosticSeverity::Error) << "line " << d.range.start_line + 1 << ": " << d.message;
    }
    ts_tree_delete(tree);
    ts_parser_delete(parser);
  }
}

TEST(WatGenerator, SizeAndSeedDecideTheText) {
  const std::string text = bench::generate_wat_module(20000, 5);
  EXPECT_GE(text.size(), 20000u);
  EXPECT_LT(text.size(), 22000u);
  EXPECT_EQ(text, bench::generate_wat_module(20000, 5));
  EXPECT_NE(text, bench::generate_wat_module(20000, 6));
}

}  // namespace
}  // namespace quarnel
