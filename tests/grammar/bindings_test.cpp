// Parser set-up: the language record's version check.

#include <gtest/gtest.h>

#include "grammar/support.h"
#include "tree_sitter_bindings/parser.h"

namespace quarnel::grammar_test {
namespace {

TEST(Bindings, CreateParserGivesAParserForTheWatGrammar) {
  TSParser* parser = create_parser();
  ASSERT_NE(parser, nullptr);
  // The parser must be bound to the same language record that tree_sitter_wat returns, and it is
  // freed with ts_parser_delete.
  EXPECT_EQ(ts_parser_language(parser), tree_sitter_wat());
  ts_parser_delete(parser);

  // parse_tree's result is reached through get(), and its root kind is the grammar's top rule.
  Tree tree = parse_tree("(module)");
  EXPECT_STREQ(ts_node_type(ts_tree_root_node(tree.get())), "ROOT");
}

TEST(Bindings, AcceptedVersionsPassTheCheck) {
  // Versions 13 to 15 must return normally; any exit would fail the test.
  for (uint32_t version : {13u, 14u, 15u}) require_grammar_abi_version(version);
}

TEST(BindingsDeathTest, OtherVersionsStopTheProcess) {
  // Each call must exit with EXIT_FAILURE and a message that names the refused version; 12 and 16
  // sit just outside the accepted range.
  EXPECT_EXIT(require_grammar_abi_version(12), testing::ExitedWithCode(EXIT_FAILURE),
              "Failed to load WAT grammar.*12");
  EXPECT_EXIT(require_grammar_abi_version(16), testing::ExitedWithCode(EXIT_FAILURE),
              "Failed to load WAT grammar.*16");
}

}  // namespace
}  // namespace quarnel::grammar_test
