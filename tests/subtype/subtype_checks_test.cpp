// Subtype declarations against their parents, with their exact findings.

#include "references/findings.h"

namespace quarnel::check_test {
namespace {

// A parent written by index counts every earlier type, rec groups included. In the first case,
// index 7 is the plain (type (struct)), which is final because it has no sub, so extending it
// reports only that and not the array-versus-struct kind mismatch. The same rule makes index 2 in
// the plain-and-final case the (func) type.
TEST(SubtypeChecks, Parents) {
  // A parent must come strictly earlier. $t naming itself, $u naming index 2 (which is defined
  // after it), and $a naming $b later in the same rec group each fail, while $c naming the earlier
  // $b passes.
  run_cases({
      {"a definition without a name is checked too, its findings at its parent index",
       "(module (type $f (sub final (struct))) (type (sub $f (struct)))\n"
       "  (type $p (sub (struct (field (mut i32))))) (type (sub $p (struct (field i32))))\n"
       "  (type $q (sub (func))) (rec (type (sub $q (array i8))))\n"
       "  (type (sub $nope (struct))) (type (struct)) (type (sub 7 (array i8))))",
       {{"Cannot extend final type '$f'", "$f", "(type (sub $f"},
        {"Struct field 0 mutability mismatch", "$p", "(type (sub $p"},
        {"Type kind mismatch: array cannot extend func", "$q", "(type (sub $q"},
        {"Undefined parent type '$nope'", "$nope"},
        {"Cannot extend final type '7'", "7", "(sub 7"}}},
      {"a definition names itself and later group members as a parent's fields do",
       "(module (type $1 (sub (struct (field (mut (ref null $1))))))\n"
       "  (type (sub $1 (struct (field (mut (ref null $1))))))\n"
       "  (rec (type $a (sub (struct (field (ref null $b))))) (type $b (sub $a (struct (field (ref null $b)))))))",
       {}},
      {"an undefined parent, by name and by a number beyond the types",
       "(module (type $a (sub $nope (struct))) (type $b (sub 5 (struct))))",
       {{"Undefined parent type '$nope'", "$a"}, {"Undefined parent type '5'", "$b"}}},
      {"plain and final parents end the checks, whatever the kinds",
       "(module (type $p (struct)) (type $c (sub $p (array i8)))\n"
       "  (type (func)) (type $d (sub 2 (func)))\n"
       "  (type $f (sub final (struct))) (type $g (sub $f (struct))))",
       {{"Cannot extend final type '$p'", "$c"},
        {"Cannot extend final type '2'", "$d"},
        {"Cannot extend final type '$f'", "$g"}}},
      {"a quoted parent name is the plain one",
       "(module (type $p (sub (struct (field anyref)))) (type $c (sub $\"p\" (struct (field eqref)))))\n"
       "(module (type $p (sub (struct))) (type $c (sub $\"p\" (struct))) (type $s (sub (struct (field (ref $p)))))\n"
       "  (type $t (sub $s (struct (field (ref $c))))))",
       {}},
      {"kinds differ",
       "(module (type $p (sub (func))) (type $c (sub $p (struct))))",
       {{"Type kind mismatch: struct cannot extend func", "$c"}}},
      {"a parent is defined before its subtype: not the type itself, not a later one, in a group or not",
       "(module (type $t (sub $t (struct))) (type $u (sub 2 (struct))) (type (sub (struct)))\n"
       "  (rec (type $a (sub $b (struct))) (type $b (sub (struct))) (type $c (sub $b (struct)))))",
       {{"Parent type '$t' must be defined before the type that extends it", "$t", "(type $t"},
        {"Parent type '2' must be defined before the type that extends it", "$u"},
        {"Parent type '$b' must be defined before the type that extends it", "$a"}}},
  });
}

// Only the parent's fields are checked: a child with fewer fields gets just the count finding, and
// extra fields pass. For a mutable parent field the type finding comes before mutability, as with
// $d (eqref against mut anyref); for an immutable one mutability comes first, then the subtype
// check. (ref $q) is accepted for the immutable field 0 because $q declares $p as its parent, but
// the mutable field 1 needs (ref $p) exactly.
TEST(SubtypeChecks, Structs) {
  run_cases({
      {"fewer fields than the parent: only the count",
       "(module (type $p (sub (struct (field (mut i32)) (field i64)))) (type $c (sub $p (struct (field i64)))))",
       {{"Struct subtype has 1 fields but parent requires at least 2", "$c"}}},
      {"extra fields are not looked at; an immutable field accepts a subtype",
       "(module (type $p (sub (struct (field anyref)))) (type $c (sub $p (struct (field eqref) (field (mut i8))))))",
       {}},
      {"a mutable parent field wants the same type and mutability",
       "(module (type $p (sub (struct (field (mut anyref)) (field (mut i32)))))\n"
       "  (type $c (sub $p (struct (field (mut eqref)) (field i32))))\n"
       "  (type $d (sub $p (struct (field eqref) (field (mut i32))))))",
       {{"Struct field 0 type mismatch: expected anyref, got eqref", "$c"},
        {"Struct field 1 mutability mismatch", "$c"},
        {"Struct field 0 type mismatch: expected anyref, got eqref", "$d"},
        {"Struct field 0 mutability mismatch", "$d"}}},
      {"an immutable parent field: mutability first, then the subtype",
       "(module (type $p (sub (struct (field anyref)))) (type $c (sub $p (struct (field (mut i32))))))",
       {{"Struct field 0 mutability mismatch", "$c"},
        {"Struct field 0 type mismatch: expected anyref, got i32", "$c"}}},
      {"concrete references: declared subtypes, and indices in messages",
       "(module (type $p (sub (struct))) (type $q (sub $p (struct)))\n"
       "  (type $s (sub (struct (field (ref $p)) (field (mut (ref $p))))))\n"
       "  (type $t (sub $s (struct (field (ref $q)) (field (mut (ref $q)))))))",
       {{"Struct field 1 type mismatch: expected (ref $p), got (ref $q)", "$t"}}},
  });
}

// Function subtypes accept wider parameters and narrower results with the same counts, and any
// failure gives one message. A bottom type narrows a reference only with matching nullability:
// (ref none) and (ref nofunc) narrow (ref $s) and (ref $f), but nullref does not narrow the
// non-null (ref $s), which is why $c fails. Arrays follow the struct field rule, and $d, a mutable
// i32 under an immutable anyref, reports mutability before the element type.
TEST(SubtypeChecks, FunctionsAndArrays) {
  run_cases({
      {"a bottom result narrows any reference result, null kept apart",
       "(module (type $s (struct)) (type $f (func))\n"
       "  (type $a (sub (func (result (ref $s) (ref $f) anyref))))\n"
       "  (type $b (sub $a (func (result (ref none) (ref nofunc) nullref))))\n"
       "  (type $c (sub $a (func (result nullref (ref nofunc) nullref)))))",
       {{"Function subtype signature must match parent exactly", "$c"}}},
      {"parameters may widen and results narrow; nothing else",
       "(module (type $p (sub (func (param eqref) (result anyref))))\n"
       "  (type $ok (sub $p (func (param anyref) (result eqref))))\n"
       "  (type $narrow (sub $p (func (param i31ref) (result anyref))))\n"
       "  (type $count (sub $p (func (param eqref eqref) (result anyref)))))",
       {{"Function subtype signature must match parent exactly", "$narrow"},
        {"Function subtype signature must match parent exactly", "$count"}}},
      {"mutable and immutable array elements",
       "(module (type $m (sub (array (mut anyref)))) (type $i (sub (array anyref)))\n"
       "  (type $a (sub $m (array (mut eqref)))) (type $b (sub $m (array anyref)))\n"
       "  (type $c (sub $i (array eqref))) (type $d (sub $i (array (mut i32)))))",
       {{"Array element type mismatch: expected anyref, got eqref", "$a"},
        {"Array mutability mismatch", "$b"},
        {"Array mutability mismatch", "$d"},
        {"Array element type mismatch: expected anyref, got i32", "$d"}}},
  });
}

}  // namespace
}  // namespace quarnel::check_test
