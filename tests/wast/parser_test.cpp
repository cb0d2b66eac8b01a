// The module parser on cases beyond the test suite: each text with the
// outcome expected of it ("ok" or the start of the error message).
#include <gtest/gtest.h>

#include "support.h"

namespace quarnel::wast {
namespace {

using testing::module_error;
using testing::outcome;

// One table row: a module text and the outcome check_cases must see for it.
struct Case {
  const char* text;
  const char* expected;  // "ok" or the message's start
};

// Parses each text as a module and turns the result into "ok" or the error message. The result
// only has to start with the expected string, so a row may give just the start of a longer
// message. Every failing row is reported, not only the first.
void check_cases(std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    const std::string got = outcome(module_error(c.text));
    // On failure, the input is printed with the expected and the obtained outcome on separate
    // lines.
    EXPECT_TRUE(got.starts_with(c.expected)) << c.text << "\n  expected: " << c.expected << "\n  got:      " << got;
  }
}

// An empty text is a valid module, and so are bare fields with no "(module ...)" around them.
// After an explicit module, only the end of input may follow. A second "(module)" or an extra ")"
// is therefore an unexpected token, and a stray word is reported as an unknown operator. "quote"
// is not accepted by this parser.
TEST(WastModule, ModuleForms) {
  check_cases({
      {"", "ok"},
      {"(module)", "ok"},
      {"(module $m (func))", "ok"},
      {"(func) (memory 1)", "ok"},
      {"(module) (module)", "unexpected token"},
      {"(module (func)) extra", "unknown operator extra"},
      {"(module", "unexpected end of input"},
      {"(module))", "unexpected token"},
      {"(module (foo))", "unknown operator foo"},
      {"(module (then))", "unexpected token"},
      {"(module quote \"\")", "unexpected token"},
  });
}

// A result may not come before a param, and a result takes no name. Field names must be unique
// within a struct, and type names within the module. A symbolic type reference must resolve. A
// numeric index does not: "(ref null 5)" passes with no type 5 declared. Types in a "rec" group
// may refer forward to each other, and the "exact", "descriptor" and "describes" forms are
// accepted.
TEST(WastModule, TypesAndGc) {
  check_cases({
      {"(type $s (sub (struct (field $x (mut i32)) (field i8 (mut i16)) (field))))", "ok"},
      {"(type $a (array (mut (ref null $a))))", "ok"},
      {"(rec (type $a (func (param (ref $b)))) (type $b (struct (field (ref null $a)))))", "ok"},
      {"(type $p (sub (struct))) (type (sub final $p (struct (field i32))))", "ok"},
      {"(type (func (param i32 i64) (param $x f32) (result v128 funcref) (result)))", "ok"},
      {"(type (func (result i32) (param i32)))", "unexpected token"},
      {"(type (func (result $x i32)))", "unexpected token"},
      {"(type (struct (field $a i32) (field $a i64)))", "duplicate field $a"},
      {"(type $t (func)) (type $t (func))", "duplicate type $t"},
      {"(type (array (mut (mut i32))))", "unexpected token"},
      {"(type (func (param (ref $undefined))))", "unknown type $undefined"},
      {"(global (ref null 5) (ref.null 5))", "ok"},
      {"(global anyref (ref.null none)) (global eqref (ref.i31 (i32.const 0)))", "ok"},
      {"(global (ref null exn) (ref.null noexn)) (global nullfuncref (ref.null nofunc))", "ok"},
      {"(global (ref (ref i32)) (unreachable))", "unexpected token"},
      {"(type $t (struct)) (global (ref (exact $t)) (struct.new $t))", "ok"},
      {"(type $a (descriptor $b) (struct)) (type $b (describes $a) (struct))", "ok"},
  });
}

// Params and locals share one name space, so a local may not reuse a param's name. The two
// seventeen-local cases test names past the sixteenth local: $p, $q and $a are found, and a
// seventeenth local named $a is caught as a duplicate. Locals must precede instructions. Calls may
// name functions defined later. Quoted names match plain ones with the same characters once
// escapes are decoded. An explicit "(type $t)" may be followed by inline params only if they match
// it exactly, and $t must be a function type.
TEST(WastModule, Functions) {
  check_cases({
      {"(func $f (export \"f\") (param $x i32) (result i32) (local $y i64) (local f32 f64) "
       "(local.get $x))",
       "ok"},
      {"(func (import \"m\" \"f\") (param i32))", "ok"},
      {"(func $f (import \"m\" \"f\") (exact (type 0)))", "ok"},
      {"(func (param $x i32) (param $x i32))", "duplicate local $x"},
      {"(func (param $x i32) (local $x i64))", "duplicate local $x"},
      {"(func (local.get $y))", "unknown local $y"},
      {"(func (local $a i32) (local $b i32) (local $c i32) (local $d i32) (local $e i32) (local $f i32) "
       "(local $g i32) (local $h i32) (local $i i32) (local $j i32) (local $k i32) (local $l i32) "
       "(local $m i32) (local $n i32) (local $o i32) (local $p i32) (local $q i32) "
       "(local.get $p) (local.get $q) (local.get $a) drop drop drop)",
       "ok"},
      {"(func (local $a i32) (local $b i32) (local $c i32) (local $d i32) (local $e i32) (local $f i32) "
       "(local $g i32) (local $h i32) (local $i i32) (local $j i32) (local $k i32) (local $l i32) "
       "(local $m i32) (local $n i32) (local $o i32) (local $p i32) (local $a i32))",
       "duplicate local $a"},
      {"(func (nop) (local i32))", "unexpected token"},
      {"(func (result i32) (param i32) (i32.const 0))", "unexpected token"},
      {"(func $f) (func $f)", "duplicate function $f"},
      {"(func (call $g)) (func $g)", "ok"},
      {"(func (call $nope))", "unknown function $nope"},
      {"(func $\"a b\" (call $\"a b\") (call $\"\\61 b\"))", "ok"},
      {"(func $\"A\") (func (call $A))", "ok"},
      {"(type $t (func (param i32))) (func (type $t) (param i32))", "ok"},
      {"(type $t (func (param i32))) (func (type $t) (param i64))", "inline function type"},
      {"(type $t (func (param i32))) (func (type $t) (result i32))", "inline function type"},
      {"(type $t (struct)) (func (type $t) (param i32))", "inline function type"},
      {"(func (type $t) (param (ref $t))) (type $t (func (param (ref 0))))", "ok"},
      // Inline types without "(type ...)" add implicit types after the explicit ones.
      {"(func (param i32)) (func (type 0) (param i32))", "ok"},
      {"(type (func)) (func (param i32)) (func (type 1) (param i32))", "ok"},
      {"(type (func)) (func (param i32)) (func (type 2) (param i32))", "unknown type 2"},
      {"(type (sub (func (param i32)))) (func (param i32)) (func (type 1) (param i32))", "ok"},
  });
}

// Imports must come before any function, global or memory definition, and the message names the
// kind that came first. Exports may refer to a table defined later. Data cannot be exported, and
// only one start is allowed. Memory limits are 64-bit: 0x1_0000_0000_0000 is 2^48 and fits, while
// four more zero digits make 2^64, one past the largest value. Page sizes 1 and 65536 are
// accepted, and 3 is not.
TEST(WastModule, FieldsAndOrder) {
  check_cases({
      {"(import \"m\" \"t\" (table $t 1 2 funcref)) (import \"m\" \"mem\" (memory 1 2 shared)) "
       "(import \"m\" \"g\" (global $g (mut i32))) (import \"m\" \"e\" (tag $e (param i32)))",
       "ok"},
      {"(func) (import \"m\" \"f\" (func))", "import after function"},
      {"(global i32 (i32.const 0)) (func (import \"m\" \"f\"))", "import after global"},
      {"(memory 0) (import \"m\" \"g\" (global i32))", "import after memory"},
      {"(import \"\\ff\" \"f\" (func))", "malformed UTF-8 encoding"},
      {"(export \"e\" (func 0)) (export \"t\" (table $t)) (table $t 0 funcref)", "ok"},
      {"(export \"e\" (data 0))", "unexpected token"},
      {"(func $f) (start $f)", "ok"},
      {"(func $f) (start $f) (start $f)", "multiple start sections"},
      {"(table 1 funcref) (table $u i64 1 10 (ref null func) (ref.null func))", "ok"},
      {"(table funcref (elem $f $g)) (table i64 externref (elem (ref.null extern))) (func $f) (func $g)", "ok"},
      {"(memory 1) (memory $m i64 2 3) (memory (data \"ab\" \"c\")) (memory i64 (data))", "ok"},
      {"(memory 0x1_0000_0000_0000)", "ok"},
      {"(memory 0x1_0000_0000_0000_0000)", "i64 constant out of range"},
      {"(memory 1 (pagesize 1)) (memory 1 2 shared (pagesize 65536))", "ok"},
      {"(memory 1 (pagesize 3))", "invalid custom page size"},
      {"(global $g (export \"g\") (mut i32) (i32.add (i32.const 1) (global.get 0)))", "ok"},
      {"(tag $e (export \"e\") (param i32)) (tag (type 0)) (type (func))", "ok"},
  });
}

// Element segments are accepted in every form shown: with a bare or "offset" expression, with a
// table given by keyword or bare index, with function lists or item expressions, and as passive or
// declarative segments. Function names in them must resolve. Segment names must be unique, and
// data.drop must name a defined data segment.
TEST(WastModule, Segments) {
  check_cases({
      {"(table 1 funcref) (func $f) (elem (i32.const 0) $f) (elem (offset (i32.const 0)) func $f) "
       "(elem (table 0) (i32.const 0) funcref (ref.func $f) (item (ref.null func))) "
       "(elem 0 (i32.const 0) $f) (elem $p func $f) (elem declare func $f) (elem (ref func) (ref.func $f))",
       "ok"},
      {"(elem (i32.const 0) $missing)", "unknown function $missing"},
      {"(elem $e funcref) (elem $e funcref)", "duplicate element segment $e"},
      {"(memory 1) (data (i32.const 0) \"a\" \"\\00\\ff\") (data $d \"x\") (data (memory 0) (offset "
       "(i32.const 1))) (data 0 (i32.const 2) \"\") (func (data.drop $d))",
       "ok"},
      {"(func (data.drop $d))", "unknown data segment $d"},
  });
}

// The operands of a folded instruction must themselves be folded, so a plain "nop" inside
// "(i32.add ...)" is an unexpected token. Misspelled or slash-style opcodes and glued tokens such
// as "i32.const0" are reported as unknown operators. Memory instructions take an optional memory
// name or index, then offset= and align=. Alignment must be a power of two, so both 3 and 0 fail.
// call_indirect rejects named params, and br_table needs at least one label.
TEST(WastModule, Instructions) {
  check_cases({
      {"(func (result i32) (i32.add (i32.const 1) (i32.mul (i32.const 2) (i32.const 3))))", "ok"},
      {"(func i32.const 1 i32.const 2 i32.add drop)", "ok"},
      {"(func (i32.add nop))", "unexpected token"},
      {"(func nop nop2)", "unknown operator nop2"},
      {"(func (i32.wrap/i64 (i64.const 0)))", "unknown operator i32.wrap/i64"},
      {"(func 0$x)", "unknown operator 0$x"},
      {"(func (drop (i32.const0)))", "unknown operator i32.const0"},
      {"(func (select (result i32) (i32.const 1) (i32.const 2) (i32.const 3)) drop)", "ok"},
      {"(table 1 funcref) (type $t (func)) (func (call_indirect (type $t) (i32.const 0)) "
       "(call_indirect 0 (param i32) (i32.const 1) (i32.const 0)) (return_call_indirect (type $t) "
       "(i32.const 0)))",
       "ok"},
      {"(func (call_indirect (param $x i32) (i32.const 0)))", "unexpected token"},
      {"(func (br_table 0 0 0 (i32.const 0)))", "ok"},
      {"(func (br_table (i32.const 0)))", "unexpected token"},
      {"(memory $a 1) (memory $b 1) (func (drop (i32.load $b offset=4 align=2 (i32.const 0))) "
       "(i64.store 1 offset=0x10 (i32.const 0) (i64.const 0)) (memory.copy $a $b (i32.const 0) "
       "(i32.const 0) (i32.const 0)) (drop (memory.size $b)))",
       "ok"},
      {"(memory 1) (func (drop (i32.load align=3 (i32.const 0))))", "alignment must be a power of two"},
      {"(memory 1) (func (drop (i32.load align=0 (i32.const 0))))", "alignment must be a power of two"},
      {"(memory 1) (func (drop (i32.load offset=x (i32.const 0))))", "unknown operator offset=x"},
      {"(memory 1 1 shared) (func (drop (i32.atomic.rmw.add offset=4 (i32.const 0) (i32.const 1))) "
       "atomic.fence (drop (memory.atomic.notify (i32.const 0) (i32.const 1))))",
       "ok"},
      {"(func (return_call $f)) (func $f)", "ok"},
      {"(global i64 (i64.add (i64.const 1) (i64.mul (global.get 0) (i64.const 2))))", "ok"},
      {"(func (i64.add128 (i64.const 0) (i64.const 0) (i64.const 0) (i64.const 0)) drop drop)", "ok"},
  });
}

// A plain block may repeat its label after "end" or "else", but only the same label, and an
// unlabeled block cannot gain one at its end. A label goes out of scope with its block, so "br $l"
// after the block fails. A folded "if" needs its condition before "(then ...)", takes at most one
// "(else ...)", and lists params before results. Block params may not be named. Inline block types
// follow the same matching rule as functions. A stray "end", "else" or "catch_all" is an
// unexpected token.
TEST(WastModule, StructuredControlAndLabels) {
  check_cases({
      {"(func block $l loop $m br $m br_if $l end $m end $l)", "ok"},
      {"(func (block $l (loop $m (br $m) (br_if $l (i32.const 0)))))", "ok"},
      {"(func (block $l) (br $l))", "unknown label $l"},
      {"(func block $a end $b)", "mismatching label"},
      {"(func block end $b)", "mismatching label"},
      {"(func i32.const 0 if $a else $a end $a)", "ok"},
      {"(func i32.const 0 if $a else $b end)", "mismatching label"},
      {"(func (if $i (result i32) (i32.const 1) (then (br $i (i32.const 1))) (else (i32.const 2))) drop)", "ok"},
      {"(func (block $b (if $b (br $b (i32.const 0)) (then))))", "ok"},
      {"(func (if (i32.const 1) (then) (else) (else)))", "unexpected token"},
      {"(func (if (i32.const 1)))", "unexpected token"},
      {"(func (if i32.const 0 (then)))", "unexpected token"},
      {"(func (if (result i32) (param i32) (i32.const 1) (then)))", "unexpected token"},
      {"(func (block (param $x i32)))", "unexpected token"},
      {"(type $t (func (param i32) (result i32))) (func (block (type $t) (param i32) (result i32)))", "ok"},
      {"(type $t (func (param i32))) (func (block (type $t) (result i32)))", "inline function type"},
      {"(func end)", "unexpected token"},
      {"(func block)", "unexpected token"},
      {"(func else)", "unexpected token"},
      {"(func (catch_all))", "unexpected token"},
      {"(func (block (result i32) (i32.const 1) (br 0)) (drop))", "ok"},
  });
}

// Both exception forms parse. try_table takes catch clauses that name an enclosing label. The
// legacy try takes catch, catch_all, rethrow and delegate, in plain or folded form. delegate must
// name a label outside its own try, so "try $t delegate $t" is an unknown label. delegate must
// have a label and cannot follow a catch. catch_all may appear only once, and "(delegate 0)"
// outside a try is an unexpected token.
TEST(WastModule, Exceptions) {
  check_cases({
      {"(tag $e (param i32)) (func (block $h (result i32 exnref) (try_table (catch $e $h) "
       "(catch_ref $e $h) (catch_all $h) (catch_all_ref $h) (throw $e (i32.const 1)))) drop drop)",
       "ok"},
      {"(func (try_table (catch_all $h)))", "unknown label $h"},
      {"(func (block $h (try_table $h (catch_all $h))))", "ok"},
      {"(func (throw_ref (ref.null exn)))", "ok"},
      {"(tag $e) (func try $t (throw $e) catch $e rethrow $t catch_all end)", "ok"},
      {"(tag $e) (func (try $t (do (throw $e)) (catch $e (rethrow $t)) (catch_all)))", "ok"},
      {"(func block $l try $t delegate $l end)", "ok"},
      {"(func try $t delegate $t)", "unknown label $t"},
      {"(func (block $l (try (do) (delegate $l))))", "ok"},
      {"(tag $e) (func (try (do) (catch $e) (delegate 0)))", "unexpected token"},
      {"(func (try (do) (catch_all) (catch_all)))", "unexpected token"},
      {"(func (try (do) (delegate)))", "unexpected token"},
      {"(func (delegate 0))", "unexpected token"},
      {"(func try catch_all catch_all end)", "unexpected token"},
  });
}

// GC instructions take their type and field operands by name or by index. Field names resolve only
// within the named struct type, so both an unknown field and a field looked up through an array
// type fail. Types used by instructions may be declared later in the module, as the struct.get and
// ref.null $t cases show.
TEST(WastModule, ReferencesAndGcInstructions) {
  check_cases({
      {"(type $s (struct (field $x i32) (field $y (mut f32)))) (type $a (array i8)) (data $d \"\") "
       "(elem $e funcref) (func (param (ref null $s)) "
       "(drop (struct.get $s $x (local.get 0))) (struct.set $s 1 (local.get 0) (f32.const 1)) "
       "(drop (array.new_fixed $a 2 (i32.const 1) (i32.const 2))) "
       "(drop (array.new_data $a $d (i32.const 0) (i32.const 0))) "
       "(drop (array.new_elem 1 $e (i32.const 0) (i32.const 0))) "
       "(drop (ref.test (ref null $s) (local.get 0))) (drop (ref.cast anyref (local.get 0))) "
       "(drop (block $l (result anyref) (br_on_cast $l anyref (ref $s) (local.get 0)))))",
       "ok"},
      {"(type $s (struct (field $x i32))) (func (drop (struct.get $s $y (unreachable))))", "unknown field $y"},
      {"(type $a (array i8)) (func (drop (struct.get $a $y (unreachable))))", "unknown field $y"},
      {"(func (drop (struct.get $s $x (unreachable)))) (type $s (struct (field $x i32)))", "ok"},
      {"(func $f (drop (ref.func $f)) (drop (ref.is_null (ref.null func))) (drop (ref.null $t))) "
       "(type $t (func))",
       "ok"},
      {"(type $t (func)) (func (call_ref $t (ref.null $t)) (return_call_ref $t (ref.null $t)))", "ok"},
  });
}

TEST(WastModule, NumbersAndConstants) {
  check_cases({
      {"(func (i32.const 4294967295) (i32.const -2147483648) (i32.const +2147483647) (i32.const 0x1_0) drop drop drop drop)",
       "ok"},
      {"(func (i32.const 4294967296) drop)", "constant out of range"},
      {"(func (i32.const -2147483649) drop)", "constant out of range"},
      {"(func (i32.const +2147483648) drop)", "constant out of range"},
      {"(func (i64.const 18446744073709551615) (i64.const -9223372036854775808) drop drop)", "ok"},
      {"(func (i64.const 18446744073709551616) drop)", "constant out of range"},
      {"(func (i32.const 1__0) drop)", "unknown operator 1__0"},
      {"(func (i32.const 1.5) drop)", "unexpected token"},
      {"(func (f32.const 340282346638528859811704183484516925440) drop)", "ok"},
      {"(func (f32.const 340282356779733661637539395458142568447) drop)", "ok"},
      {"(func (f32.const 340282356779733661637539395458142568448) drop)", "constant out of range"},
      {"(func (f32.const 0x1.fffffep127) (f32.const 1e-50) (f32.const -0x1p-200) drop drop drop)", "ok"},
      {"(func (f32.const 0x1.ffffffp127) drop)", "constant out of range"},
      {"(func (f64.const 1e308) (f64.const 0x1.fffffffffffffp1023) (f64.const 1.e5) drop drop drop)", "ok"},
      {"(func (f64.const 1e309) drop)", "constant out of range"},
      {"(func (f32.const inf) (f32.const -inf) (f32.const nan) (f32.const -nan:0x7fffff) drop drop drop drop)",
       "ok"},
      {"(func (f32.const nan:0x800000) drop)", "constant out of range"},
      {"(func (f64.const nan:0x0) drop)", "constant out of range"},
      {"(func (f64.const nan:0xfffffffffffff) (f64.const 1_000.000_1e1_0) drop drop)", "ok"},
      {"(func (f32.const nan:canonical) drop)", "unexpected token"},
      {"(func (f32.const) drop)", "unexpected token"},
  });
}

// v128.const needs a shape and exactly that shape's number of lanes, each within its lane width,
// so 256 fails for i8x16. i8x16.shuffle needs sixteen lane indices, and fewer gives "invalid lane
// length". A lane index is an unsigned 8-bit value: 256 is out of range and -1 is an unexpected
// token. Lane loads and stores take an optional memory, then offset= and align=, then the lane
// index.
TEST(WastModule, Vectors) {
  check_cases({
      {"(func (v128.const i8x16 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 -128) (v128.const i16x8 0 1 2 3 4 5 6 "
       "0xffff) (v128.const i32x4 0 1 2 3) (v128.const i64x2 0 -1) (v128.const f32x4 0 1.5 inf nan) "
       "(v128.const f64x2 0x1p3 -0.0) drop drop drop drop drop drop)",
       "ok"},
      {"(func (v128.const i32x4 1 2 3) drop)", "wrong number of lane literals"},
      {"(func (v128.const i32x4 1 2 3 4 5) drop)", "wrong number of lane literals"},
      {"(func (v128.const i8x16 256 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0) drop)", "constant out of range"},
      {"(func (v128.const 0 0 0 0) drop)", "unexpected token"},
      {"(func (i8x16.shuffle 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 31 (v128.const i64x2 0 0) "
       "(v128.const i64x2 0 0)) drop)",
       "ok"},
      {"(func (i8x16.shuffle 0 1 (v128.const i64x2 0 0) (v128.const i64x2 0 0)) drop)", "invalid lane length"},
      {"(func (i8x16.extract_lane_s 15 (v128.const i64x2 0 0)) drop)", "ok"},
      {"(func (i8x16.extract_lane_s 256 (v128.const i64x2 0 0)) drop)", "i8 constant out of range"},
      {"(func (i8x16.extract_lane_s -1 (v128.const i64x2 0 0)) drop)", "unexpected token"},
      {"(memory $m 1) (func (param v128) (drop (v128.load8_lane 1 (i32.const 0) (local.get 0))) "
       "(drop (v128.load8_lane $m 1 (i32.const 0) (local.get 0))) (drop (v128.load16_lane 0 offset=2 1 "
       "(i32.const 0) (local.get 0))) (v128.store64_lane align=8 1 (i32.const 0) (local.get 0)))",
       "ok"},
      {"(func (param v128) (drop (f32x4.relaxed_madd (local.get 0) (local.get 0) (local.get 0))) (drop "
       "(i32x4.relaxed_dot_i8x16_i7x16_add_s (local.get 0) (local.get 0) (local.get 0))))",
       "ok"},
  });
}

// Unknown annotations are dropped anywhere, even between "(" and "func". @name may appear once for
// the module and only before its fields. @custom is allowed only at module level, with a section
// name, an optional "(after ...)" or "(before ...)" placement and then strings. Each @producers
// entry needs two strings. A branch hint must sit inside a function, and only one may precede an
// instruction. One in a global initializer counts as outside a function.
TEST(WastModule, Annotations) {
  check_cases({
      {"(@a) (func (@b x (y) \"z\") nop) ((@c) func (@d))", "ok"},
      {"(module $m (@name \"M\") (func $f (@name \"λ\")) (@custom \"sec\" (after func) \"data\" \"more\") "
       "(@producers (language \"wat\" \"1.0\") (processed-by \"tool\" \"2\")) "
       "(@dylink.0 (mem-info (memory 1 2)) (needed \"lib\") (export-info \"f\" binding-weak 3)))",
       "ok"},
      {"(module (@name \"a\") (@name \"b\"))", "@name annotation: multiple module"},
      {"(module (func) (@name \"a\"))", "misplaced @name annotation"},
      {"(func (@custom \"x\"))", "misplaced @custom annotation"},
      {"(@custom)", "@custom annotation: missing section name"},
      {"(@custom \"\\df\")", "@custom annotation: malformed UTF-8 encoding"},
      {"(@custom \"x\" (after types))", "@custom annotation: malformed section kind"},
      {"(@custom \"x\" (aft type))", "@custom annotation: malformed placement"},
      {"(@custom \"x\" here)", "@custom annotation: unexpected token"},
      {"(@producers (language \"wat\"))", "@producers annotation: unexpected token"},
      {"(func (local i32) local.get 0 (@metadata.code.branch_hint \"\\01\") if end "
       "(@metadata.code.branch_hint \"\\00\") (if (i32.const 0) (then)))",
       "ok"},
      {"(func (@metadata.code.branch_hint \"\\01\") (@metadata.code.branch_hint \"\\01\") nop)",
       "@metadata.code.branch_hint annotation: duplicate annotation"},
      {"(@metadata.code.branch_hint \"\\01\")", "@metadata.code.branch_hint annotation: not in a function"},
      {"(global i32 (@metadata.code.branch_hint \"\\01\") (i32.const 0))",
       "@metadata.code.branch_hint annotation: not in a function"},
  });
}

// A module as toolchains print it: numbered comments, plain instructions,
// memargs, typed select, tables, segments and custom annotations.
TEST(WastModule, ToolchainOutput) {
  // Text in the style of toolchain output. It has numbered "(;N;)" comments, ";;" comments after
  // instructions, plain and folded instructions mixed, and a quoted function name with
  // punctuation. It also refers to $exn and $__stack_pointer before they are defined further down.
  constexpr const char* TEXT = R"wat((module $prog
  (type (;0;) (func (param i32) (result i32)))
  (type (;1;) (func))
  (type $vec (struct (field $len (mut i32)) (field $data (ref null $arr))))
  (type $arr (array (mut i32)))
  (import "env" "memory" (memory (;0;) 2))
  (import "env" "__indirect_function_table" (table (;0;) 4 funcref))
  (import "env" "log" (func $log (type 0)))
  (func $__wasm_call_ctors (type 1))
  (func $"std::vector<int>::push_back(int)" (type 0) (param i32) (result i32)
    (local i32 i32)
    global.get $__stack_pointer
    i32.const 16
    i32.sub
    local.tee 1
    global.set $__stack_pointer
    block (result i32) ;; label = @1
      local.get 0
      i32.load offset=8 align=4
      br_if 0 (;@1;)
      local.get 0
      i32.const 1
      i32.add
      call_indirect (type 0)
      local.get 1
      i32.const 0
      select (result i32)
    end
    local.get 0
    i32.eqz
    if (result i32) ;; label = @1
      i32.const 1
    else
      i32.const 2
    end
    i32.add
    local.get 0
    br_table 0 0 0
  )
  (func (export "simd") (param v128) (result v128)
    local.get 0
    local.get 0
    i8x16.shuffle 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15
    v128.const i32x4 0x00000001 0x00000002 0x00000003 0x00000004
    i32x4.add
    i32x4.extract_lane 3
    i32x4.splat
  )
  (func $gc (param (ref null $vec)) (result i32)
    local.get 0
    struct.get $vec $len
    (array.new_default $arr (i32.const 4))
    array.len
    i32.add)
  (func $eh (param i32) (result i32)
    (block $catch (result i32)
      (try_table (result i32) (catch $exn $catch)
        (throw $exn (local.get 0))))
  )
  (tag $exn (param i32))
  (table $t 1 funcref)
  (global $__stack_pointer (mut i32) (i32.const 66560))
  (export "memory2" (memory 0))
  (export "push" (func $"std::vector<int>::push_back(int)"))
  (elem (;0;) (i32.const 1) func $log $__wasm_call_ctors)
  (elem declare func $gc)
  (data $.rodata (i32.const 1024) "hello\00world\n")
  (@producers (language "C11" "") (processed-by "clang" "17.0.0"))
  (@custom "linking" (after data) "\02\08")
)
)wat";
  // The whole module must parse without any error, forward references included.
  EXPECT_EQ(outcome(module_error(TEXT)), "ok");
}

}  // namespace
}  // namespace quarnel::wast
