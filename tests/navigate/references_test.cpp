// The symbol under the cursor and its references, in process. Each case is a
// fixture whose cursor is "|" and whose expected references (declaration
// included) are enclosed in "[" and "]".

#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "features/references_core.h"
#include "support/marked_text.h"
#include "support/parsed.h"

namespace quarnel {
namespace {

using test_support::MarkedText;
using test_support::parse_marked;
using test_support::ParsedDocument;

std::string show(const std::vector<Range>& ranges) {
  std::string out;
  for (const Range& r : ranges) out += fmt::format("{}:{}-{}:{} ", r.start_line, r.start_character, r.end_line, r.end_character);
  return out;
}

// One fixture: the name is printed when the case fails, and marked is the text with its cursor and
// brackets still in it.
struct Case {
  const char* name;
  const char* marked;
};

// Each call parses its own document from m.text, so every case stands alone. The cursor is at
// m.line and m.character.
std::vector<Range> references_at(const MarkedText& m, bool include_declaration) {
  ParsedDocument doc(m.text);
  // With include_declaration set, the declaration's name range is expected among the results like
  // any use.
  return references(doc.at(m.line, m.character), include_declaration);
}

// The comparison is of strings, so the found ranges must come in the same order as the bracketed
// ones. A case with no brackets, such as the hexadecimal number or the cursor between words,
// expects an empty list. The cursor may stand on a name's first character, as in "[|0]", or inside
// the name, as in "[$|f]".
const Case REFERENCE_CASES[] = {
    {"blanks and a comment before the module, on the module's first row too",
     "\n  ;; notes\n  (module (func [$f]) (func (call [$|f]) (call [0])))"},
    {"call in folded operands and by number",
     "(module\n"
     "  (func [$f] (result i32) i32.const 1)\n"
     "  (func (local $x i32)\n"
     "    (local.set $x (call [$|f]))\n"
     "    (drop (call $g (call [$f])))\n"
     "    (drop (call [0]))\n"
     "    (drop (call [0x0])))\n"
     "  (func $g (param i32) (result i32) i32.const 0))"},
    {"data segment: data.drop and memory.init, not the memory index beside it",
     "(module (memory 1)\n"
     "  (data [$d] \"hi\")\n"
     "  (func (data.drop [$|d]) (memory.init 0 [$d] (i32.const 0) (i32.const 0) (i32.const 1))))"},
    {"data segment: a numeric data index, not the memory index of memory.init",
     "(module (memory 1) (data [$|d] \"a\")\n"
     "  (func (data.drop [0]) (memory.init 0 [0] (i32.const 0) (i32.const 0) (i32.const 1))))"},
    {"element segment: elem.drop and table.init, not the table index",
     "(module (table $t 1 funcref) (func $h)\n"
     "  (elem [$e] func $h)\n"
     "  (func (elem.drop [$|e]) (table.init $t [$e] (i32.const 0) (i32.const 0) (i32.const 1))\n"
     "        (table.init 0 [0] (i32.const 0) (i32.const 0) (i32.const 1))))"},
    {"tag: export, throw and catch clause",
     "(module (tag [$e] (param i32)) (export \"e\" (tag [$e]))\n"
     "  (func (block $out (result i32) (try_table (catch [$e] $out) (throw [$|e] (i32.const 1)))) drop))"},
    {"a local of the same name in another function stays apart",
     "(module\n"
     "  (func $a (local [$x] i32) (local.set [$x] (i32.const 1)) (drop (local.get [$|x])) (drop (local.get [0])))\n"
     "  (func $b (local $x i32) (drop (local.get $x)) (drop (local.get 0))))"},
    {"a local on a line that also calls: the local, not a function",
     "(module (func $f (param i32))\n"
     "  (func (local [$x] i32) (call $f (local.get [$|x]))))"},
    {"parameter by name and by number",
     "(module (func (param [$p] i32) (param $q i32) (drop (local.get [0])) (drop (local.get [$|p])) (drop (local.get 1))))"},
    {"br 0 inside a loop nested in a block is the loop's",
     "(module (func\n"
     "  block $outer\n"
     "    loop [$inner]\n"
     "      br [|0]\n"
     "      br [$inner]\n"
     "      br 1\n"
     "    end [$inner]\n"
     "  end))"},
    {"a try_table is a label: br 0 in its body is not the block's, its catch label is",
     "(module (func\n"
     "  block [$|b]\n"
     "    try_table (catch_all [0])\n"
     "      br 0\n"
     "      br [1]\n"
     "    end\n"
     "  end))"},
    {"unnamed blocks on one line are told apart by their start",
     "(module (func (block (block (br 0) (br [|1])) (br [0]))))"},
    {"unnamed block depths on separate lines",
     "(module (func\n"
     "  block\n"
     "    block\n"
     "      br [|1]\n"
     "    end\n"
     "    br [0]\n"
     "  end))"},
    {"type: type uses and call_indirect",
     "(module (type [$t] (func)) (table 1 funcref)\n"
     "  (func (type [$|t]) (call_indirect (type [$t]) (i32.const 0))))"},
    {"type: supertype, ref.null and reference types",
     "(module (type [$s] (sub (struct))) (type $u (sub [$s] (struct)))\n"
     "  (func (drop (ref.null [$|s])))\n"
     "  (global (ref null [$s]) (ref.null [$s])))"},
    {"table: call_indirect, table_use, table.get, export",
     "(module (type $t (func)) (table [$tab] 2 funcref) (export \"t\" (table [$tab])) (func $h)\n"
     "  (elem (table [$tab]) (i32.const 0) func $h)\n"
     "  (func (call_indirect [$|tab] (type $t) (i32.const 0)) (drop (table.get [$tab] (i32.const 0)))))"},
    {"function: start, inline table elements, element lists, ref.func",
     "(module (func [$|f]) (start [$f]) (table funcref (elem [$f]))\n"
     "  (elem declare func [$f]) (elem (i32.const 0) [$f])\n"
     "  (func (drop (ref.func [$f]))))"},
    {"memory: memory_use, loads, memory.init's memory index",
     "(module (memory $a 1) (memory [$m] 1) (data (memory [$m]) (i32.const 0) \"x\")\n"
     "  (func (drop (i32.load [$|m] (i32.const 0))) (memory.init [$m] 0 (i32.const 0) (i32.const 0) (i32.const 0))))"},
    {"memory: the memory index of atomic loads, stores, read-modify-write and notify",
     "(module (memory $a 1 1 shared) (memory [$m] 1 1 shared)\n"
     "  (func (drop (i32.atomic.load [$|m] offset=4 (i32.const 0)))\n"
     "    i32.const 0 i64.const 1 i64.atomic.rmw.add [$m] align=8 drop\n"
     "    (drop (memory.atomic.notify [$m] (i32.const 0) (i32.const 1)))))"},
    {"global: get, set, export",
     "(module (global [$g] (mut i32) (i32.const 0)) (export \"g\" (global [$g]))\n"
     "  (func (global.set [$g] (global.get [$|g]))))"},
    {"struct field: declaration and struct.get/set by name and number, not another type's field",
     "(module\n"
     "  (type $p (struct (field $y i32) (field [$x] (mut i32))))\n"
     "  (type $q (struct (field $x i32)))\n"
     "  (func (param (ref $p)) (param (ref $q))\n"
     "    (drop (struct.get $p [$|x] (local.get 0)))\n"
     "    (struct.set $p [1] (local.get 0) (i32.const 1))\n"
     "    (drop (struct.get $q $x (local.get 1)))))"},
    {"struct field from its declaration",
     "(module\n"
     "  (type $p (struct (field [$|x] i32)))\n"
     "  (func (param (ref $p)) (drop (struct.get 0 [0] (local.get 0)))))"},
    {"a type index beside a field or data index is found, the other indices are not",
     "(module\n"
     "  (type (struct (field i32) (field i32))) (type [$|a] (array i8))\n"
     "  (data \"x\") (data \"y\")\n"
     "  (func (param (ref 0)) (drop (struct.get 0 1 (local.get 0)))\n"
     "    (drop (array.new_data [1] 1 (i32.const 0) (i32.const 1)))\n"
     "    (drop (array.new_fixed [$a] 1 (i32.const 0)))))"},
    {"br_on_cast: its label depth is not a type index, its types are",
     "(module (type [$|s] (struct))\n"
     "  (func (param anyref) (result anyref)\n"
     "    (block (result (ref [$s])) (br_on_cast 0 anyref (ref [0]) (local.get 0)))))"},
    {"legacy try: the catch tag, a delegate counts from outside its try",
     "(module (tag [$|e])\n"
     "  (func\n"
     "    try\n"
     "      nop\n"
     "    catch [$e]\n"
     "    end\n"
     "    (try (do) (catch [$e]))))"},
    {"a delegate counts its label from outside its try",
     "(module (func\n"
     "  block [$|b]\n"
     "    try\n"
     "      nop\n"
     "    delegate [0]\n"
     "  end))"},
    {"a hexadecimal number under the cursor resolves to nothing",
     "(module (func $f) (func (call |0x0)))"},
    {"no word: nothing",
     "(module (func $f) |  (func (call $f)))"},
    {"a name no table entry bears: nothing",
     "(module (func (call $|nowhere)))"},
    {"a declaration's name is the item it declares, not a function of that name",
     "(module (type [$|x] (func)) (func $x (type [$x])) (func (call $x)))"},
    {"a name with characters a word does not hold is one name",
     "(module (type $t (sub (struct))) (type [$t'] (sub $t (struct))) (type (sub [$|t'] (struct))))"},
    {"two modules: only the module at the cursor",
     "(module (func [$f]) (func (call [$|f])))\n"
     "(module (func $f) (func (call $f)))"},
    {"two modules: the second one",
     "(module (func $f) (func (call $f)))\n"
     "(module (func [$f]) (func (call [$f])) (func (call [|0])))"},
    {"a script: the module of an assertion alone",
     "(module (func $f) (func (call $f)))\n(assert_return (invoke \"f\"))\n"
     "(assert_trap (module (func [$f] unreachable) (start [$|f])) \"unreachable\")"},
    {"a script of one module and its commands",
     "(module (func [$|f] (export \"f\")) (func (call [$f])))\n(assert_return (invoke \"f\"))\n(invoke \"f\")"},
};

TEST(References, EachSymbolKindAndPlace) {
  // EXPECT_EQ rather than ASSERT_EQ, so one failing case still lets the others run. Each failure
  // prints the case's name and its text.
  for (const Case& c : REFERENCE_CASES) {
    MarkedText m = parse_marked(c.marked);
    EXPECT_EQ(show(references_at(m, true)), show(m.ranges)) << c.name << "\n" << m.text;
  }
}

TEST(References, DeclarationOnlyWhenAsked) {
  // The declaration "$f" is left unmarked. With include_declaration false, only the call by name
  // and the call by index 0 (the same function) are expected.
  MarkedText m = parse_marked("(module (func $f) (func (call [$|f])) (func (call [0])))");
  EXPECT_EQ(show(references_at(m, false)), show(m.ranges));
  // An item without a name range adds nothing: only its uses.
  MarkedText unnamed = parse_marked("(module (func) (func (call [|0])) (func (call [0])))");
  // Here the cursor is on one of the uses, index 0, and the declaration is asked for. The two uses
  // are still the whole answer.
  EXPECT_EQ(show(references_at(unnamed, true)), show(unnamed.ranges));
}

// The second function reuses the name $x for its local. What tells the two apart is the function
// key, the start byte of the enclosing function in the table.
TEST(SymbolAtPosition, KindsIndicesAndFunctionKeys) {
  ParsedDocument doc(
      "(module\n"
      "  (func $a (param $p i32) (local $x i32) (local.set $x (local.get $p)))\n"
      "  (func $b (local $x i32) block $l br $l end))");
  const SymbolTable& t = doc.table();
  SymbolRef local = symbol_at_position(doc.at(1, 53));  // on "$x" of local.set
  EXPECT_EQ(local.kind, SymbolRefKind::Local);
  // Parameter $p takes index 0, so the first local, $x, is 1.
  EXPECT_EQ(local.index, 1u);  // parameters first
  EXPECT_EQ(local.function_key, t.functions[0].start_byte);
  EXPECT_EQ(local.name, "$x");
  SymbolRef other = symbol_at_position(doc.at(2, 19));  // "$x" of $b's declaration
  EXPECT_EQ(other.kind, SymbolRefKind::Local);
  EXPECT_EQ(other.function_key, t.functions[1].start_byte);
  SymbolRef label = symbol_at_position(doc.at(2, 38));  // "$l" after br
  EXPECT_EQ(label.kind, SymbolRefKind::Label);
  EXPECT_EQ(label.line, 2u);
  // Column 9 is the "a" of "$a": a definition's own name resolves to that item, here function
  // index 0.
  SymbolRef function = symbol_at_position(doc.at(1, 9));  // "$a" of its own definition
  EXPECT_EQ(function.kind, SymbolRefKind::Function);
  EXPECT_EQ(function.index, 0u);
  EXPECT_EQ(symbol_at_position(doc.at(9, 0)).kind, SymbolRefKind::None);
}

// A Range lists start line, start character, end line and end character, so outer runs from 1:4 to
// 3:2.
TEST(RangeWithin, BothEndsInclusive) {
  const Range outer{1, 4, 3, 2};
  // An equal range is within, since both ends may touch.
  EXPECT_TRUE(range_within({1, 4, 3, 2}, outer));
  EXPECT_TRUE(range_within({2, 0, 2, 99}, outer));
  // Starts at 1:3, one column before the outer start.
  EXPECT_FALSE(range_within({1, 3, 1, 9}, outer));
  // Ends at 3:3, one column past the outer end at 3:2.
  EXPECT_FALSE(range_within({3, 0, 3, 3}, outer));
  EXPECT_FALSE(range_within({0, 9, 1, 5}, outer));
}

// Nesting that a recursive walk could not take.
TEST(References, DeeplyNestedBlocks) {
  constexpr int depth = 20000;
  std::string text = "(module (func $f)\n(func ";
  for (int i = 0; i < depth; ++i) text += "(block ";
  text += "(call $f)";
  for (int i = 0; i < depth; ++i) text += ")";
  text += "))";
  ParsedDocument doc(text);
  std::vector<Range> ranges = references(doc.at(0, 15), true);
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[1].start_line, 1u);
}

}  // namespace
}  // namespace quarnel
