/*
 * Checks that the lexer's instruction word lists and the two sources of operand and result counts
 * agree. Each lexer word must get counts from the table lookup or from simd_arity, never from
 * both. The words with no counts must be exactly those in UNCOVERED. Every table row must name a
 * lexer word, and structured control words get counts from neither source.
 */
#include <gtest/gtest.h>

#include <set>
#include <span>
#include <string_view>

#include "diagnostics_core/arity.h"
#include "lexical_mnemonics.h"

namespace quarnel {
namespace {

using namespace lexical_mnemonics;

// Words the lexer knows that neither the table nor simd_arity answers for:
// the pre-standard "func.bind" and "let", and the pre-standard spellings of
// the splatting vector loads (now "v128.loadN_splat").
const std::set<std::string_view> UNCOVERED = {
    "func.bind", "let", "v8x16.load_splat", "v16x8.load_splat", "v32x4.load_splat",
    "v64x2.load_splat"};

// The exact sizes pin each list, so a word added to or dropped from the lexer fails here even when
// the coverage checks below still pass.
TEST(MnemonicCoverage, ListsAreTheLexersWordCounts) {
  EXPECT_EQ(std::size(OWN_SHAPE_MNEMONICS), 58u);
  EXPECT_EQ(std::size(OP_NULLARY), 385u);
  EXPECT_EQ(std::size(OP_INDEX), 11u);
  EXPECT_EQ(std::size(OP_INDEX_OPT), 2u);
  EXPECT_EQ(std::size(OP_INDEX_OPT_OFFSET_OPT_ALIGN_OPT), 23u);
  EXPECT_EQ(std::size(OP_SIMD_OFFSET_OPT_ALIGN_OPT), 65u);
  EXPECT_EQ(std::size(OP_SIMD_LANE_MEMARG), 8u);
}

// Uncovered words are collected into a set and compared whole with UNCOVERED. That fails both on a
// newly uncovered word and on a listed word that has since gained counts.
TEST(MnemonicCoverage, EveryInstructionWordHasCountsFromExactlyOneSource) {
  std::set<std::string_view> uncovered;
  for (auto list : INSTRUCTION_LISTS) {
    for (std::string_view m : list) {
      bool in_table = lookup_instruction_arity(m) != nullptr;
      bool simd = simd_arity(m).has_value();
      EXPECT_FALSE(in_table && simd) << m << " is answered twice";
      if (!in_table && !simd) uncovered.insert(m);
    }
  }
  EXPECT_EQ(uncovered, UNCOVERED);
}

// This is the converse of the check above: a row whose name the lexer never produces could never
// be looked up.
TEST(MnemonicCoverage, EveryRowIsAWordOfTheLexer) {
  std::set<std::string_view> words;
  for (auto list : INSTRUCTION_LISTS) words.insert(list.begin(), list.end());
  for (const ArityRow& row : INSTRUCTION_ARITY_TABLE.rows()) {
    EXPECT_TRUE(words.contains(row.name)) << row.name;
  }
}

// None of the STRUCTURED_CONTROL words may be answered by either the table or simd_arity.
TEST(MnemonicCoverage, StructuredControlHasNoCounts) {
  for (std::string_view m : STRUCTURED_CONTROL) {
    EXPECT_EQ(lookup_instruction_arity(m), nullptr) << m;
    EXPECT_FALSE(simd_arity(m).has_value()) << m;
  }
}

}  // namespace
}  // namespace quarnel
