// The field layout read from the text alone agrees with the parser on every
// valid module of the test suite: the same modules, the same fields with
// the same spans, nothing stray, nothing unclosed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser/field_layout.h"
#include "parser/parentheses_index.h"
#include "recovery/corpus_functions.h"
#include "support/script_modules.h"
#include "utils/node.h"

namespace quarnel {
namespace {

TEST(FieldLayout, ValidModulesAreLaidOutAsTheParserReadsThem) {
  std::size_t compared = 0;
  recovery_test::for_each_error_free_module([&](const test_support::ScriptModule& module, TSNode root) {
    std::vector<ByteSpan> parsed;
    for_each_child(root, [&](TSNode child) {
      if (node_kind(child) != "module") return;
      for_each_child(child, [&](TSNode field) {
        if (node_kind(field) == "module_field") parsed.push_back(ByteSpan{ts_node_start_byte(field), ts_node_end_byte(field)});
      });
    });
    const FieldLayout layout = read_field_layout(module.text, parentheses_balance(index_parentheses(module.text)));
    std::vector<ByteSpan> laid_out;
    for (const LayoutModule& m : layout.modules) {
      EXPECT_TRUE(m.closed && m.wrapped) << module.file << ":" << module.line;
      for (const LayoutField& field : m.fields) {
        EXPECT_FALSE(field.unclosed()) << module.file << ":" << module.line;
        laid_out.push_back(ByteSpan{field.start, field.end});
      }
    }
    EXPECT_EQ(laid_out, parsed) << module.file << ":" << module.line;
    EXPECT_TRUE(layout.strays.empty()) << module.file << ":" << module.line;
    ++compared;
  });
  EXPECT_GT(compared, 1000u);
}

}  // namespace
}  // namespace quarnel
