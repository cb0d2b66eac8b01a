// Index references in every namespace: names looked up, numbers counted, and
// each index validated in the namespace the classification gives it.

#include "findings.h"

namespace quarnel::check_test {
namespace {

// Functions, globals and locals are numbered in order of definition, imports first. Worked: the
// module defines five functions, so call 4 resolves and call 5 is reported, while the hexadecimal
// 0x5 draws nothing. The imported $i is global 0 and $g is global 1, so global.get 2 is unknown.
// $p and $l make locals 0 and 1, so local.get 2 is unknown. A repeated name is reported only on
// its second copy, and call 2 still reaches $g at index 2.
TEST(ReferenceFindings, FunctionsGlobalsAndLocals) {
  // range_of places each Expected at the first copy of `at` after the first copy of `within`. A
  // bare number needs `within`, as with "get 2": the first "2" of the globals case lies in "i32".
  // In the last case, the folded global.get and local.get inside a call are each reported once.
  // Local 0 is unknown there because that function has neither parameters nor locals.
  run_cases({
      {"call by missing name, by number at and below the count, hexadecimal not checked",
       "(module (func $a) (func) (func) (func)\n"
       "  (func call $missing call 5 call 4 call 0x5))",
       {{"Undefined function '$missing'", "$missing"}, {"unknown function 5", "5", "call 5"}}},
      {"quoted names are normalised before the lookup and in the message",
       "(module (func $f) (func call $\"f\" call $\"no such\"))",
       {{"Undefined function '$no such'", "$\"no such\""}}},
      {"ref.func and return_call name functions",
       "(module (func $f)\n(func ref.func $g drop)\n(func return_call $h))",

       {{"Undefined function '$g'", "$g"}, {"Undefined function '$h'", "$h"}}},
      {"globals by name and number; imports count",
       "(module (import \"m\" \"g\" (global $i i32)) (global $g i32 (i32.const 0))\n"
       "  (func (result i32) global.get $i global.get 1 i32.add global.get 2 i32.add global.get $x i32.add))",
       {{"unknown global 2", "2", "get 2"}, {"Undefined global '$x'", "$x"}}},
      {"locals: parameter names, local names, numbers up to parameters plus locals",
       "(module (func (param $p i32) (local $l i32)\n"
       "  local.get $p local.set $l local.get 1 local.set 0 local.get 2 local.set $q))",
       {{"unknown local 2", "2", "get 2"}, {"Undefined local or parameter '$q'", "$q"}}},
      {"a function with a repeated name keeps its index: only the duplicate is reported",
       "(module (func $f) (func $f) (func $g (call 2)))",
       {{"Duplicate func identifier $f", "$f", ") (func $f)"}}},
      {"a function exported inline is declared by its place, not by a name another function repeats",
       "(module (func $f (export \"a\")) (func $f) (func (drop (ref.func 0))))",
       {{"Duplicate func identifier $f", "$f", ") (func $f)"}}},
      {"a folded operand is checked once, by its own instruction",
       "(module (func $f (param i32))\n"
       "  (func (call $f (global.get $g)) (call $f (local.get 0))))",
       {{"Undefined global '$g'", "$g"}, {"unknown local 0", "0", "local.get 0"}}},
  });
}

// Labels resolve by name among enclosing blocks only. br 1 draws nothing whatever the depth, while
// $outer, never opened, and the $d that follows the valid $c in br_table are reported. br_on_cast
// reports its label but not its types. rethrow $l finds the label of its try, and $m does not.
TEST(ReferenceFindings, LabelsByNameOnly) {
  run_cases({
      {"labels of enclosing blocks by name; depths are not checked",
       "(module (func block $b br $b br 1 br $outer end\n"
       "  (block $c (br_if $c (i32.const 0)) (br_table $c $d (i32.const 0)))))",
       {{"Undefined label '$outer'", "$outer"}, {"Undefined label '$d'", "$d"}}},
      {"br_on_cast checks its label only",
       "(module (type $s (struct)) (func (param anyref) (result anyref)\n"
       "  local.get 0 br_on_cast $none anyref (ref $s) drop ref.null any))",
       {{"Undefined label '$none'", "$none"}}},
      {"rethrow names the catch it rethrows from",
       "(module (tag $e) (func try $l nop catch $e rethrow $l end try nop catch_all rethrow $m end))",
       {{"Undefined label '$m'", "$m"}}},
  });
}

// The unknown type number comes from the module's own check. It carries the code "unknown-type"
// and covers the whole "(type 99)", where other findings cover only the name; with three types, 99
// is out of range. struct.get checks $nope as a type and never the field $x. One memory and one
// table make index 0 the only valid number, so load 1 and size 3 are reported. catch_all names
// only a label, so $k is an undefined label. In the last case, the label $catch_all puts catch_all
// into the clause text, so $e is also looked up as a label. `within` places that finding after the
// tag definition.
TEST(ReferenceFindings, TablesMemoriesTypesAndTags) {
  run_cases({
      {"type uses by name only; the module checks count type numbers",
       "(module (type $a (func)) (type (func)) (type (func))\n"
       "  (func (type 99)) (func (type $nope)) (func (type $a)))",
       {{"Undefined type '$nope'", "$nope"}, {"unknown type 99", "(type 99)", "", 1, "unknown-type"}}},
      {"reference types name types",
       "(module (type $t (struct)) (func (param (ref $t)) (param (ref null $u))))",
       {{"Undefined type '$u'", "$u"}}},
      {"struct access checks the struct type, not the field",
       "(module (type $s (struct (field $x i32))) (func (param (ref $s)) (result i32)\n"
       "  local.get 0 struct.get $s $x local.get 0 struct.get $nope 0 i32.add))",
       {{"Undefined type '$nope'", "$nope"}}},
      {"memories and tables by name and number",
       "(module (memory $m 1) (table $t 1 funcref)\n"
       "  (func (result i32) i32.const 0 i32.load $m i32.const 0 i32.load 1 i32.add i32.const 0\n"
       "    table.get $x drop table.size 3 i32.add))",
       {{"unknown memory 1", "1", "load 1"}, {"Undefined table '$x'", "$x"}, {"unknown table 3", "3", "size 3"}}},
      {"atomic instructions name memories",
       "(module (memory $m 1 1 shared)\n"
       "  (func i32.const 0 i32.atomic.load $m offset=4 i32.const 1 i32.atomic.rmw.add $n drop\n"
       "    (drop (memory.atomic.notify 2 (i32.const 0) (i32.const 1)))))",
       {{"Undefined memory '$n'", "$n"}, {"unknown memory 2", "2", "notify 2"}}},
      {"memory.copy checks both memories",
       "(module (memory 1) (func i32.const 0 i32.const 0 i32.const 0 memory.copy 0 $m))",
       {{"Undefined memory '$m'", "$m"}}},
      {"tags of throw, catch clauses and legacy catches",
       "(module (tag $e) (func throw $f)\n"
       "  (func (block $l (try_table (catch $e $l) (catch $g $l) (catch_all $k))))\n"
       "  (func (try (do) (catch $h))))",
       {{"Undefined tag '$f'", "$f"},
        {"Undefined tag '$g'", "$g"},
        {"Undefined label '$k'", "$k"},
        {"Undefined tag '$h'", "$h"}}},
      {"a catch clause whose text contains catch_all names labels only",
       "(module (tag $e) (func (block $catch_all (try_table (catch $e $catch_all)))))",
       {{"Undefined label '$e'", "$e", "(catch $e"}}},
  });
}

// Each kind of segment is counted separately: one data and one elem segment each make index 0
// valid, so data.drop 1 and array.new_elem's 5 are unknown, while elem.drop 0 resolves. Given one
// index, table.init and memory.init treat it as the segment, so memory.init $m looks for a data
// segment named $m. Given two, the first names the table or memory, so table.init $t $t reports
// its second $t as an elem segment.
TEST(ReferenceFindings, Segments) {
  run_cases({
      {"data and element segments by name and number",
       "(module (memory 1) (table 1 funcref) (data $d \"\") (elem $e func)\n"
       "  (func data.drop $d data.drop 1 elem.drop $x elem.drop 0))",
       {{"unknown data segment 1", "1", "drop 1"}, {"Undefined elem segment '$x'", "$x"}}},
      {"table.init: one index is the segment, two are table and segment",
       "(module (table $t 1 funcref) (elem $e func)\n"
       "  (func i32.const 0 i32.const 0 i32.const 0 table.init $e\n"
       "    i32.const 0 i32.const 0 i32.const 0 table.init $u $e\n"
       "    i32.const 0 i32.const 0 i32.const 0 table.init $t $t))",
       {{"Undefined table '$u'", "$u"}, {"Undefined elem segment '$t'", "$t", " $t)"}}},
      {"memory.init: one index is the segment, two are memory and segment",
       "(module (memory $m 1) (data $d \"\")\n"
       "  (func i32.const 0 i32.const 0 i32.const 0 memory.init $m\n"
       "    i32.const 0 i32.const 0 i32.const 0 memory.init 1 $d))",
       {{"Undefined data segment '$m'", "$m", "init $m"}, {"unknown memory 1", "1", "init 1"}}},
      {"array segment instructions: a type, then a segment",
       "(module (type $a (array i8)) (data $d \"\") (elem $e funcref)\n"
       "  (type $f (array funcref))\n"
       "  (func (result (ref $a)) i32.const 0 i32.const 0 array.new_data $a $x)\n"
       "  (func (result (ref $f)) i32.const 0 i32.const 0 array.new_elem $f 5))",
       {{"Undefined data segment '$x'", "$x"}, {"unknown elem segment 5", "5"}}},
  });
}

// Each export reports only its own reference. Definition names such as $seg, and every name in the
// last case, are never read as references, so that case expects no findings. In element segments,
// the functions after the offset, those in declare lists and the named table are all looked up.
TEST(ReferenceFindings, ModuleFields) {
  run_cases({
      {"exports: one finding each, no descent",
       "(module (func $f) (export \"a\" (func $nope)) (export \"b\" (global 9)) (export \"c\" (func $f)))",
       {{"Undefined function '$nope'", "$nope"}, {"unknown global 9", "9"}}},
      {"start",
       "(module (start $main))",
       {{"Undefined function '$main'", "$main"}}},
      {"element segments: functions after the offset and in lists, not the segment's name",
       "(module (table 1 funcref) (func $f)\n"
       "  (elem $seg (i32.const 0) $f $nope) (elem declare func $g) (elem (table $t) (i32.const 0) func $f))",
       {{"Undefined function '$nope'", "$nope"}, {"Undefined function '$g'", "$g"}, {"Undefined table '$t'", "$t"}}},
      {"data segments name their memory",
       "(module (memory 1) (data (memory $m) (i32.const 0) \"\"))",
       {{"Undefined memory '$m'", "$m"}}},
      {"the names of definitions are not references",
       "(module (func $f) (global $g i32 (i32.const 0)) (memory $m 1) (table $t 1 funcref) (tag $e)\n"
       "  (type $ty (func)) (data $d \"\") (elem $el func))",
       {}},
  });
}

}  // namespace
}  // namespace quarnel::check_test
