// The index space of an instruction from its first word, keyword matching,
// and the index space a line suggests.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "utils/index_kind.h"

namespace quarnel {
namespace {

using K = IndexKind;

// Each case pins the index space that index_kind_of_instruction reads from the first word alone.
// For example, "call" gives Function while "call_indirect" and "return_call_indirect" give
// nothing, even though their "(type 0)" names a type. "rethrow" gives Label, not Tag. The last two
// cases expect the word to be found past the non-ASCII spaces their comments name.
TEST(IndexKindOfInstruction, FirstWordDecides) {
  struct Case {
    std::string text;
    // std::nullopt means the first word names no index space, which is kept apart from every
    // IndexKind value, including None.
    std::optional<IndexKind> kind;
  };
  const std::vector<Case> cases = {
      {"memory.init $d", K::Data},
      {"data.drop 0", K::Data},
      {"table.init $t $e", K::Elem},
      {"elem.drop $e", K::Elem},
      {"struct.get $s $f", K::Type},
      {"array.new_data $a $d", K::Type},
      {"ref.cast (ref $t)", K::Type},
      {"ref.test anyref", K::Type},
      {"call_ref $t", K::Type},
      {"return_call_ref $t", K::Type},
      {"ref.func $f", K::Function},
      {"return_call $f", K::Function},
      {"br_on_cast 0 anyref eqref", K::Type},
      {"br_on_cast_fail 0 anyref eqref", K::Type},
      {"br_on_null $l", K::Label},
      {"br_if 0", K::Label},
      {"br_table 0 1 2", K::Label},
      {"call $f", K::Function},
      {"call_indirect (type 0)", std::nullopt},
      {"return_call_indirect (type 0)", std::nullopt},
      {"local.tee 1", K::Local},
      {"global.set $g", K::Global},
      {"table.copy $a $b", K::Table},
      {"memory.copy 0 1", K::Memory},
      {"memory.atomic.notify", K::Memory},
      {"i64.load32_u offset=4", K::Memory},
      {"v128.store8_lane 0 1", K::Memory},
      {"i32.atomic.load", K::Memory},
      {"i32.atomic.rmw.add $mem", K::Memory},
      {"i64.atomic.rmw8.cmpxchg_u offset=4", K::Memory},
      {"throw $e", K::Tag},
      {"rethrow 0", K::Label},  // the catch to rethrow from, by depth or name
      {"throw_ref", std::nullopt},
      {"i32.add", std::nullopt},
      {"", std::nullopt},
      {" \t\n", std::nullopt},
      {"\xC2\xA0 call $f", K::Function},  // no-break space before the word
      {"  local.get\xE2\x80\x83$x", K::Local},  // em space after it
  };
  // Streaming the input into the failure message shows which of the many cases failed.
  for (const Case& c : cases) EXPECT_EQ(index_kind_of_instruction(c.text), c.kind) << c.text;
}

// The cases show that the accepted characters around the keyword depend on the keyword, not on one
// fixed rule. "_" after "br" matches but after "call" does not. A digit or "$" after it matches,
// but a letter, "-" or a tab does not. When one occurrence fails, a later one can still match.
TEST(ContainsKeyword, WordBoundaries) {
  struct Case {
    std::string text;
    std::string keyword;
    bool found;
  };
  const std::vector<Case> cases = {
      {"call $f", "call", true},
      {"call\t$f", "call", false},            // a tab after the keyword disqualifies it
      {"x(call $f)", "call", true},           // "(" before it, whatever precedes the "("
      {"return_call $f", "call", false},      // "_" before it
      {"call_indirect (type 0)", "call", false},
      {"br_if 0", "br", true},                // "_" after "br" only
      {"local.get 0", "local", true},
      {"(local i32)", "local", true},
      {"local0", "local", true},
      {"locals", "local", false},
      {"block-x", "block", false},
      {"  block", "block", true},
      {"blocks block$l", "block", true},      // a later occurrence counts
      {"call", "call", true},
      {"", "call", false},
  };
  // Both strings go into the failure message, since the same text is tried with different
  // keywords.
  for (const Case& c : cases) EXPECT_EQ(contains_keyword(c.text, c.keyword), c.found) << c.text << " / " << c.keyword;
}

// index_kind_from_text tries its keyword tests in a fixed order and returns the first that
// matches, with None when nothing does. So "(local.set $x (call $f))" gives Function. Because
// contains_keyword rejects "_call", "return_call $f" gives None here, unlike the Function that
// index_kind_of_instruction returns. "call_indirect (type $t)" falls through to the type test.
TEST(IndexKindFromText, KeywordsInOrder) {
  struct Case {
    std::string line;
    IndexKind kind;
  };
  const std::vector<Case> cases = {
      {"    (local.set $x (call $f))", K::Function},  // the earlier test wins
      {"    call_indirect (type $t)", K::Type},
      {"    return_call $f", K::None},
      {"    global.get $g", K::Global},
      {"    local.get 0", K::Local},
      {"    br 1", K::Label},
      {"    br_if $l", K::Label},
      {"    block $b", K::BlockContext},
      {"    (loop $l", K::BlockContext},
      {"    memory.init $d", K::Data},
      {"    data.drop $d", K::Data},
      {"  (data $d \"\")", K::Data},
      {"    table.init $e", K::Elem},
      {"    elem.drop $e", K::Elem},
      {"  (elem $e func $f)", K::Elem},
      {"  (table $t 1 funcref)", K::Table},
      {"  (memory $m 1)", K::Memory},
      {"  (type $t (func))", K::Type},
      {"  (struct (field i32))", K::Type},
      {"  (array i8)", K::Type},
      {"    ref.null func", K::Type},
      {"    throw $e", K::Tag},
      {"  (tag $e)", K::Tag},
      {"    catch $e", K::Tag},
      {"  (func $f", K::DefinitionContext},
      {"    i32.add", K::None},
      {"", K::None},
  };
  for (const Case& c : cases) EXPECT_EQ(index_kind_from_text(c.line), c.kind) << c.line;
}

TEST(CursorIndexKind, WithoutATreeTheLineDecides) {
  const std::string text = "(module\r\n  (func (result i32) global.get $g))\r\n";
  EXPECT_EQ(cursor_index_kind(nullptr, text, 1, 30), K::Global);
  EXPECT_EQ(cursor_index_kind(nullptr, text, 0, 3), K::None);
  EXPECT_EQ(cursor_index_kind(nullptr, text, 2, 0), K::None);  // no empty line after the final break
  EXPECT_EQ(cursor_index_kind(nullptr, "local.get $x", 7, 0), K::None);
}

}  // namespace
}  // namespace quarnel
