// Module checks of segments, function references, type indices, tables and
// the instructions that need a memory or a table.

#include "module_cases.h"

namespace quarnel::module_checks_test {
namespace {

// Memory and table indices start at 0, so with none declared an active data or element segment
// targets index 0. It is reported on its whole field with no code. The passive data segment has no
// target and passes.
TEST(ModuleSegments, Targets) {
  // In the second case one memory and one table exist, so memory 1 and table 2 are out of range.
  // "(memory 1)" first occurs as the module's own memory, hence occurrence 1. The segment naming
  // $none yields nothing here.
  run_cases({
      {"active segments without memories or tables; a passive one is fine",
       "(module\n"
       "  (data (i32.const 0) \"\")\n"
       "  (data \"\")\n"
       "  (func $f)\n"
       "  (elem (i32.const 0) $f))",
       {{"unknown memory 0", "(data (i32.const 0) \"\")"}, {"unknown table 0", "(elem (i32.const 0) $f)"}}},
      {"targets named by number; an unknown name is left to the reference check",
       "(module (memory 1) (table 1 funcref)\n"
       "  (data (memory 1) (i32.const 0) \"\")\n"
       "  (data (memory $none) (i32.const 0) \"\")\n"
       "  (elem (table 2) (i32.const 0) func))",
       {{"unknown memory 1", "(memory 1)", "", 1}, {"unknown table 2", "(table 2)"}}},
  });
}

// Element types must match their table exactly by reference type: func $f into an externref table
// fails. A funcref segment into the (ref func) table fails, since the segment's type allows null,
// while func $f into that same table passes. An externref segment into a funcref table fails too.
TEST(ModuleSegments, ElementTypes) {
  // In the passive funcref segment, (i32.const 0) is an element expression rather than an offset.
  // It is the fifth appearance of that text, occurrence 4. The item leaving two nulls also
  // mismatches. The last (ref.func $f) is occurrence 2, after the table's value and the earlier
  // segment's item.
  run_cases({
      {"segment element types against their tables, and element expressions",
       "(module (func $f)\n"
       "  (table $e 1 externref)\n"
       "  (table $n 1 (ref func) (ref.func $f))\n"
       "  (table $t 1 funcref)\n"
       "  (elem (table $e) (i32.const 0) func $f)\n"
       "  (elem (table $n) (i32.const 0) funcref (ref.func $f))\n"
       "  (elem (table $n) (i32.const 0) func $f)\n"
       "  (elem (table $t) (i32.const 0) externref (ref.null extern))\n"
       "  (elem funcref (i32.const 0) (item ref.null func ref.null func))\n"
       "  (elem (ref null extern) (ref.null extern))\n"
       "  (elem externref (ref.func $f)))",
       {{"type mismatch", "(elem (table $e) (i32.const 0) func $f)", "type-mismatch"},
        {"type mismatch", "(elem (table $n) (i32.const 0) funcref (ref.func $f))", "type-mismatch"},
        {"type mismatch", "(elem (table $t) (i32.const 0) externref (ref.null extern))", "type-mismatch"},
        {"type mismatch", "(i32.const 0)", "type-mismatch", 4},
        {"type mismatch", "(item ref.null func ref.null func)", "type-mismatch"},
        {"type mismatch", "(ref.func $f)", "type-mismatch", 2}}},
  });
}

TEST(ModuleSegments, DeclaredFunctionReferences) {
  // A table's inline element list and its initial value both count as declarations, so both
  // references pass.
  run_cases({
      {"functions declared by segments, exports and initialisers, or not at all",
       "(module\n"
       "  (func $a) (func $b) (func $c (export \"c\")) (func $d) (func $e)\n"
       "  (func (export \"u\") (result funcref) (ref.func 5))\n"
       "  (elem declare func $b)\n"
       "  (export \"d\" (func $d))\n"
       "  (global funcref (ref.func $e))\n"
       "  (func (drop (ref.func $a)) (drop (ref.func $b)) (drop (ref.func $c)) (drop (ref.func $d)))\n"
       "  (func (drop (ref.func $e)) (drop (ref.func 0))))",
       {{"undeclared function reference $a", "$a", "undeclared-func-ref", 1},
        {"undeclared function reference 0", "", "undeclared-func-ref", 0, Range{7, 45, 7, 46}}}},
      {"a table's inline elements and initial value declare",
       "(module (func $f) (func $g) (table funcref (elem $f)) (table 1 funcref (ref.func $g))\n"
       "  (func (drop (ref.func $f)) (drop (ref.func $g))))",
       {}},
  });
}

// 0x10 is read as 16. The (ref 9) parameter is expected to be reported twice at the same place. In
// the second case the indices are $a 0, $b 1, unnamed 2, $c 3 and $d 4. Outside a rec group a type
// may name itself or earlier types, so $a's $b and $b's 2 are unknown, while type 2's own (ref 2)
// passes. Inside the group $c may name the later $d, but 5 lies past every type. That one
// reference gets three findings: twice on "(ref 5)" and once on the bare "5".
TEST(ModuleSegments, TypeIndices) {
  // A block whose inline result differs from its type use is reported on "(type $v)". The flat
  // block's is occurrence 1 and is expected once. A block with no inline groups passes.
  run_cases({
      {"type uses and reference types beyond the types and implicit signatures",
       "(module (type (func))\n"
       "  (func (type 0x10))\n"
       "  (func (param (ref 9))))",
       {{"unknown type 16", "(type 0x10)", "unknown-type"},
        {"unknown type 9", "(ref 9)", "unknown-type"},
        {"unknown type 9", "(ref 9)", "unknown-type"}}},
      {"type definitions refer back, or anywhere in their recursion group",
       "(module\n"
       "  (type $a (struct (field (ref $b))))\n"
       "  (type $b (struct (field (ref 2))))\n"
       "  (type (struct (field (ref 2))))\n"
       "  (rec (type $c (struct (field (ref $d)))) (type $d (struct (field (ref 5))))))",
       {{"unknown type 5", "(ref 5)", "unknown-type"},
        {"unknown type 5", "(ref 5)", "unknown-type"},
        {"unknown type $b", "$b", "unknown-type"},
        {"unknown type 2", "2", "unknown-type"},
        {"unknown type 5", "5", "unknown-type"}}},
      {"block signatures against their type uses, a flat block once",
       "(module (type $v (func))\n"
       "  (func (result i32) (block (type $v) (result i32) (i32.const 0)))\n"
       "  (func block (type $v) (result i64) i64.const 0 end drop)\n"
       "  (func (block (type $v) (nop))))",
       {{"Inline function type does not match the type reference", "(type $v)"},
        {"Inline function type does not match the type reference", "(type $v)", "", 1}}},
  });
}

// An imported table of (ref func) needs no value, and neither does a nullable table. A defined
// non-null table needs one that is not null; ref.func and struct.new values pass. The
// missing-value finding is expected last even though its table comes first, after the null-value
// findings.
TEST(ModuleSegments, NonNullableTables) {
  // Here the nullable (ref (;c;) null func) and (ref  null $t) need no value, while (ref\tfunc)
  // does. The commented null value is still recognised as null, and its finding again precedes the
  // missing-value one.
  run_cases({
      {"a table of non-null references needs a non-null initial value",
       "(module (table (import \"a\" \"t\") 1 (ref func)) (func $f)\n"
       "  (table 1 (ref func))\n"
       "  (table 1 (ref func) (ref.null func))\n"
       "  (table 1 (ref func) (ref.func $f))\n"
       "  (table 1 (ref func) ref.null func)\n"
       "  (table 1 (ref func) ref.func $f)\n"
       "  (table 1 (ref null func))\n"
       "  (type $s (struct (field anyref)))\n"
       "  (table 1 (ref $s) (struct.new $s (ref.null any))))",
       {{"type mismatch", "(table 1 (ref func) (ref.null func))", "type-mismatch"},
        {"type mismatch", "(table 1 (ref func) ref.null func)", "type-mismatch"},
        {"type mismatch", "(table 1 (ref func))", "type-mismatch"}}},
      {"the element type and the initial value are read from their tokens, however spaced or commented",
       "(module (type $t (func))\n"
       "  (table 1 (ref (;c;) null func))\n"
       "  (table 1 (ref  null $t))\n"
       "  (table 1 (ref\tfunc))\n"
       "  (table 1 (ref func) ( (;c;) ref.null func)))",
       {{"type mismatch", "(table 1 (ref func) ( (;c;) ref.null func))", "type-mismatch"},
        {"type mismatch", "(table 1 (ref\tfunc))", "type-mismatch"}}},
  });
}

// Loads and memory.size with no memory report unknown memory 0 under the code unknown-memory.
// data.drop 0 names an existing data segment and passes.
TEST(ModuleSegments, MemoryAndTableInstructions) {
  // call_indirect with no table gets "unknown table" with no index. With tables present, a
  // call_indirect with no table index uses table 0, which is funcref here and passes. Naming the
  // externref table by $x or by 1 mismatches. In the one-table case, call_indirect 5 is expected
  // to pass. In the inline table elements, 0 is $f and 1 lies past the single function.
  run_cases({
      {"memory instructions of a module without memories",
       "(module (func (drop (i32.load8_u (i32.const 0))) (memory.size) drop (data.drop 0)) (data \"\"))",
       {{"unknown memory 0", "i32.load8_u", "unknown-memory"}, {"unknown memory 0", "memory.size", "unknown-memory"}}},
      {"with a memory they are fine", "(module (memory 1) (func (drop (i32.load8_u (i32.const 0)))))", {}},
      {"indirect calls without a table, folded and flat",
       "(module (type $v (func))\n"
       "  (func (call_indirect (type $v) (i32.const 0)) i32.const 0 call_indirect (type $v)))",
       {{"unknown table", "call_indirect (type $v) (i32.const 0)", "unknown-table"},
        {"unknown table", "call_indirect (type $v)", "unknown-table", 1}}},
      {"indirect calls through tables of external references; one table is always table 0",
       "(module (type $v (func)) (table $f 1 funcref) (table $x 1 externref)\n"
       "  (func (call_indirect $x (type $v) (i32.const 0)) (call_indirect 1 (type $v) (i32.const 0))\n"
       "    (call_indirect (type $v) (i32.const 0))))\n",
       {{"type mismatch", "call_indirect $x (type $v) (i32.const 0)", "type-mismatch"},
        {"type mismatch", "call_indirect 1 (type $v) (i32.const 0)", "type-mismatch"}}},
      {"one table", "(module (type $v (func)) (table 1 funcref) (func (call_indirect 5 (type $v) (i32.const 0))))", {}},
      {"inline table elements beyond the functions",
       "(module (func $f) (table funcref (elem $f 0 1)))",
       {{"unknown function 1", "1", "unknown-function"}}},
  });
}

}  // namespace
}  // namespace quarnel::module_checks_test
