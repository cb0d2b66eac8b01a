// The documented signatures against the operand and result types that the
// type checker derives for a mnemonic without immediates, in a module with one
// 32-bit memory and one funcref table (the setting the signatures show).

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

// br_on_cast and br_on_cast_fail leave their operand on the stack when they
// do not branch, while the checker pushes nothing for them; the pre-standard
// names of the extending v128 loads take one address, while the checker types
// them by their lane-shape prefix as binary lane operations.
const std::set<std::string_view> KNOWN_DIFFERENCES = {
    "br_on_cast",       "br_on_cast_fail",  "i16x8.load8x8_s",  "i16x8.load8x8_u",
    "i32x4.load16x4_s", "i32x4.load16x4_u", "i64x2.load32x2_s", "i64x2.load32x2_u",
};

SymbolTable module_with_memory_and_table() {
  SymbolTable table;
  push_memory(table, MemoryEntry{});
  TableEntry funcs;
  funcs.element_type = ValType::Funcref;
  push_table(table, funcs);
  return table;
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

TEST(DocTypes, SignaturesAgreeWithTheCheckersTypes) {
  const SymbolTable table = module_with_memory_and_table();
  const TypingContext ctx{"", table};
  std::set<std::string_view> differing;
  std::size_t compared = 0;
  for (const auto& e : KEYWORD_DOCS) {
    const auto parts = test::split_doc_row(e.markdown);
    ASSERT_TRUE(parts.has_value()) << e.key;
    if (!parts->signature || !parts->signature->starts_with("`")) continue;
    const auto sig = test::parse_signature(*parts->signature);
    ASSERT_TRUE(sig.has_value()) << e.key;
    // Instructions whose operands depend on what they name are typed from
    // their immediates; only fixed counts are compared here.
    std::size_t result_count = 0;
    if (const InstrArity* row = lookup_instruction_arity(e.key)) {
      if (!row->operands.is_fixed()) continue;
      result_count = row->results;
    } else if (const auto simd = simd_arity(e.key)) {
      result_count = simd->second;
    } else {
      continue;
    }
    const auto operands = instruction_operands(ctx, TSNode{}, e.key);
    auto results = result_types(ctx, TSNode{}, e.key);
    // The checker pads the results to the arity's count with Unknown.
    while (results.size() < result_count) results.push_back(ValType::Unknown);
    ++compared;
    if (!agrees(operands, sig->params) || !agrees(results, sig->results)) {
      differing.insert(e.key);
      if (!KNOWN_DIFFERENCES.contains(e.key)) {
        ADD_FAILURE() << e.key << ": documented " << *parts->signature << ", derived " << describe(operands)
                      << " -> " << describe(results);
      }
    }
  }
  EXPECT_EQ(differing, KNOWN_DIFFERENCES);
  EXPECT_GT(compared, 500u);
}

}  // namespace
}  // namespace quarnel
