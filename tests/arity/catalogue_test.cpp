// The instruction catalogue against the lexer's words and against itself.

#include <gtest/gtest.h>

#include <set>
#include <span>
#include <string>
#include <string_view>

#include "lexical_mnemonics.h"
#include "utils/instruction_catalogue.h"

namespace quarnel {
namespace {

using namespace lexical_mnemonics;

// The words the lexer reads as instructions, with the lane and shuffle
// mnemonics it assembles from pieces; the pre-standard "func.bind" and "let"
// have no row.
std::set<std::string_view> lexer_instructions() {
  std::set<std::string_view> words;
  for (auto list : INSTRUCTION_LISTS) words.insert(list.begin(), list.end());
  words.erase("func.bind");
  words.erase("let");
  static const std::set<std::string> assembled = [] {
    std::set<std::string> out{"i8x16.shuffle", "i8x16.extract_lane_s", "i8x16.extract_lane_u",
                              "i16x8.extract_lane_s", "i16x8.extract_lane_u"};
    for (std::string shape : {"i32x4", "i64x2", "f32x4", "f64x2"}) out.insert(shape + ".extract_lane");
    for (std::string shape : {"i8x16", "i16x8", "i32x4", "i64x2", "f32x4", "f64x2"}) out.insert(shape + ".replace_lane");
    return out;
  }();
  words.insert(assembled.begin(), assembled.end());
  return words;
}

TEST(Catalogue, OneRowForEveryInstructionTheLexerReads) {
  const std::set<std::string_view> words = lexer_instructions();
  for (std::string_view word : words) {
    const InstructionFacts* facts = find_instruction(word);
    ASSERT_NE(facts, nullptr) << word;
    EXPECT_EQ(facts->mnemonic, word);
    EXPECT_EQ(&instruction_at(instruction_id(*facts)), facts) << word;
  }
  // The rows beyond those are relaxed SIMD mnemonics, which the lexer matches by pattern.
  for (const InstructionFacts& facts : instruction_catalogue())
    if (!words.contains(facts.mnemonic))
      EXPECT_NE(facts.mnemonic.find(".relaxed_"), std::string_view::npos) << facts.mnemonic;
  for (std::string_view miss : {"", "i32.ad", "i32.addx", " i32.add", "block", "end", "func.bind", "i8x16.relaxed_",
                                "i32x4.relaxed_x y", "v128.relaxed_madd", "i32.relaxed_madd"})
    EXPECT_EQ(find_instruction(miss), nullptr) << "'" << miss << "'";
}

// A relaxed mnemonic the table does not list reads as its name implies, as a
// listed one of the same kind does.
TEST(Catalogue, UnlistedRelaxedMnemonicsReadAsTheirNamesImply) {
  struct Case {
    std::string_view unlisted;
    std::string_view listed;
  };
  for (const Case& c : {Case{"f32x4.relaxed_madd_x", "f32x4.relaxed_madd"},
                        Case{"i16x8.relaxed_laneselect2", "i16x8.relaxed_laneselect"},
                        Case{"i32x4.relaxed_trunc_f32x4_x", "i32x4.relaxed_trunc_f32x4_s"},
                        Case{"i8x16.relaxed_anything", "f32x4.relaxed_min"}}) {
    SCOPED_TRACE(std::string(c.unlisted));
    const InstructionFacts* unlisted = find_instruction(c.unlisted);
    const InstructionFacts* listed = find_instruction(c.listed);
    ASSERT_NE(unlisted, nullptr);
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(unlisted->counts.source, CountSource::Simd);
    EXPECT_EQ(unlisted->counts.operands, listed->counts.operands);
    EXPECT_EQ(unlisted->counts.results, listed->counts.results);
    EXPECT_EQ(unlisted->types.operands, listed->types.operands);
    EXPECT_EQ(unlisted->types.results, listed->types.results);
    EXPECT_EQ(&instruction_at(instruction_id(*unlisted)), unlisted);
    EXPECT_LT(instruction_id(*unlisted), instruction_count());
  }
}

// Each row's fixed types agree with its counts: as many operand types as it
// pops, no more result types than it pushes (the checks make up the rest
// with Unknown: the pre-standard extending loads name no result type).
TEST(Catalogue, FixedTypesAgreeWithTheCounts) {
  const std::set<std::string_view> results_made_up = {"i16x8.load8x8_s",  "i16x8.load8x8_u",  "i32x4.load16x4_s",
                                                      "i32x4.load16x4_u", "i64x2.load32x2_s", "i64x2.load32x2_u"};
  for (const InstructionFacts& facts : instruction_catalogue()) {
    SCOPED_TRACE(std::string(facts.mnemonic));
    const std::string_view operands = facts.types.operands;
    const std::string_view results = facts.types.results;
    for (std::string_view list : {operands, results})
      if (list != "*" && list != "-")
        for (char letter : list) EXPECT_NE(std::string_view("iIfFv?e3xanruN").find(letter), std::string_view::npos);
    if (facts.counts.source == CountSource::None) {
      EXPECT_EQ(facts.opcode, Opcode::Plain);
      continue;
    }
    if (operands != "*" && operands != "-" && !facts.counts.variable) EXPECT_EQ(operands.size(), facts.counts.operands);
    if (results == "*") {
      EXPECT_NE(facts.opcode, Opcode::Plain);
    } else if (results.size() != facts.counts.results) {
      EXPECT_LT(results.size(), facts.counts.results);
      EXPECT_TRUE(results_made_up.contains(facts.mnemonic));
    }
    if (operands == "*") EXPECT_NE(facts.opcode, Opcode::Plain);
  }
}

}  // namespace
}  // namespace quarnel
