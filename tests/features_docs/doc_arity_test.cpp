// The operand and result counts of the documented signatures against the
// instruction arity table and the SIMD arity rules, wherever those give fixed
// counts.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "diagnostics_core/arity.h"
#include "doc_row.h"
#include "features/hover_docs.h"

namespace quarnel {
namespace {

// Rows whose real operand or result count differs from the arity data:
// br_on_cast and br_on_cast_fail leave their operand on the stack when they
// do not branch, while the table counts no result; the pre-standard names of
// the extending v128 loads take one address, while the SIMD rules read them
// as binary lane operations.
const std::set<std::string_view> KNOWN_DIFFERENCES = {
    "br_on_cast",      "br_on_cast_fail",  "i16x8.load8x8_s",  "i16x8.load8x8_u",
    "i32x4.load16x4_s", "i32x4.load16x4_u", "i64x2.load32x2_s", "i64x2.load32x2_u",
};

TEST(DocArity, SignatureCountsAgreeWithTheArityData) {
  std::set<std::string_view> differing;
  std::size_t compared = 0;
  for (const auto& e : KEYWORD_DOCS) {
    const auto parts = test::split_doc_row(e.markdown);
    ASSERT_TRUE(parts.has_value()) << e.key;
    if (!parts->signature || !parts->signature->starts_with("`")) continue;
    const auto sig = test::parse_signature(*parts->signature);
    ASSERT_TRUE(sig.has_value()) << e.key;
    std::size_t operands = 0;
    std::size_t results = 0;
    if (const InstrArity* row = lookup_instruction_arity(e.key)) {
      if (!row->operands.is_fixed()) continue;
      operands = row->operands.count;
      results = row->results;
    } else if (const auto simd = simd_arity(e.key)) {
      operands = simd->first;
      results = simd->second;
    } else {
      continue;
    }
    ++compared;
    if (sig->params.size() != operands || sig->results.size() != results) differing.insert(e.key);
  }
  EXPECT_EQ(differing, KNOWN_DIFFERENCES);
  EXPECT_GT(compared, 500u);
}

TEST(DocArity, EveryTableMnemonicButRefExternIsDocumented) {
  for (const auto& row : INSTRUCTION_ARITY_TABLE.rows()) {
    EXPECT_EQ(lookup_doc(KEYWORD_DOCS, row.name).has_value(), row.name != "ref.extern") << row.name;
  }
}

}  // namespace
}  // namespace quarnel
