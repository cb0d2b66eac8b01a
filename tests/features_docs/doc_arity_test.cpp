// The documented signatures against the instruction arity data and against
// the operand and result types the type checker derives for a bare mnemonic,
// wherever those give fixed counts.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics_core/arity.h"
#include "diagnostics_core/semantic_types.h"
#include "doc_row.h"
#include "features/hover_docs.h"
#include "parser/symbol_table.h"

namespace quarnel {
namespace {

// Rows whose real operand or result count differs from the arity data and the
// checker: br_on_cast and br_on_cast_fail leave their operand on the stack
// when they do not branch, while both count no result; the pre-standard names
// of the extending v128 loads take one address, while both read them as
// binary lane operations.
const std::set<std::string_view> KNOWN_DIFFERENCES = {
    "br_on_cast",       "br_on_cast_fail",  "i16x8.load8x8_s",  "i16x8.load8x8_u",
    "i32x4.load16x4_s", "i32x4.load16x4_u", "i64x2.load32x2_s", "i64x2.load32x2_u",
};

// A row with a typed signature whose operand count the arity data fixes
// (instructions that name what they pop, such as call, are left out).
struct FixedArityRow {
  std::string_view key;
  std::string_view signature;
  test::SignatureTypes types;
  std::size_t operands = 0;
  std::size_t results = 0;
};

std::vector<FixedArityRow> fixed_arity_rows() {
  std::vector<FixedArityRow> rows;
  for (const auto& e : KEYWORD_DOCS) {
    const auto parts = test::split_doc_row(e.markdown);
    if (!parts || !parts->signature || !parts->signature->starts_with("`")) continue;
    const auto types = test::parse_signature(*parts->signature);
    if (!types) continue;
    FixedArityRow row{e.key, *parts->signature, *types};
    if (const InstrArity* arity = lookup_instruction_arity(e.key)) {
      if (!arity->operands.is_fixed()) continue;
      row.operands = arity->operands.count;
      row.results = arity->results;
    } else if (const auto simd = simd_arity(e.key)) {
      row.operands = simd->first;
      row.results = simd->second;
    } else {
      continue;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

TEST(DocArity, SignatureCountsAgreeWithTheArityData) {
  const auto rows = fixed_arity_rows();
  EXPECT_GT(rows.size(), 500u);
  std::set<std::string_view> differing;
  for (const auto& row : rows) {
    if (row.types.params.size() != row.operands || row.types.results.size() != row.results) {
      differing.insert(row.key);
    }
  }
  EXPECT_EQ(differing, KNOWN_DIFFERENCES);
}

// Every concrete type of `derived` equals the signature's type at its place.
// Unknown stands for any type, and a documented type naming a "$" type is the
// one the instruction's immediate names, which a bare mnemonic lacks.
bool agrees(const std::vector<ValType>& derived, const std::vector<std::string>& documented) {
  if (derived.size() != documented.size()) return false;
  for (std::size_t i = 0; i < derived.size(); ++i) {
    if (derived[i].kind == ValType::Unknown || documented[i].find('$') != std::string::npos) continue;
    if (val_type_to_string(derived[i]) != documented[i]) return false;
  }
  return true;
}

std::string describe(const std::vector<ValType>& types) {
  std::string out;
  for (const ValType& t : types) out += (out.empty() ? "" : " ") + val_type_to_string(t);
  return "[" + out + "]";
}

TEST(DocArity, SignaturesAgreeWithTheCheckersTypes) {
  // The setting the signatures show: one 32-bit memory, one funcref table.
  SymbolTable table;
  push_memory(table, MemoryEntry{});
  TableEntry funcs;
  funcs.element_type = ValType::Funcref;
  push_table(table, funcs);
  const TypingContext ctx{"", table};
  std::set<std::string_view> differing;
  for (const auto& row : fixed_arity_rows()) {
    const auto operands = instruction_operands(ctx, TSNode{}, row.key);
    auto results = result_types(ctx, TSNode{}, row.key);
    // The checker pads the results to the arity's count with Unknown.
    while (results.size() < row.results) results.push_back(ValType::Unknown);
    if (agrees(operands, row.types.params) && agrees(results, row.types.results)) continue;
    differing.insert(row.key);
    if (!KNOWN_DIFFERENCES.contains(row.key)) {
      ADD_FAILURE() << row.key << ": documented " << row.signature << ", derived " << describe(operands) << " -> "
                    << describe(results);
    }
  }
  EXPECT_EQ(differing, KNOWN_DIFFERENCES);
}

TEST(DocArity, EveryTableMnemonicButRefExternIsDocumented) {
  for (const auto& row : INSTRUCTION_ARITY_TABLE.rows()) {
    EXPECT_EQ(lookup_doc(KEYWORD_DOCS, row.name).has_value(), row.name != "ref.extern") << row.name;
  }
}

}  // namespace
}  // namespace quarnel
