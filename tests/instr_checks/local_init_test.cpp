// Reads of non-defaultable locals before they are set.

#include <gtest/gtest.h>

#include "module_findings.h"

namespace quarnel::instr_checks_test {
namespace {

// Message expected when a tracked local is read before it is set.
const std::string UNSET = "uninitialized local";

// A function with a non-nullable reference parameter $p and local $l.
std::string func(const std::string& body) {
  // $p is local 0 and $l is local 1, so "local.get 1" reads $l. $p supplies a value to set $l
  // with, and $n is an i32, which has a default.
  return "(module (type $t (func)) (func (param $p (ref $t)) (local $l (ref $t)) (local $n i32) " + body + "))";
}

TEST(LocalInit, StraightLine) {
  run_cases(Family::LocalInit, {
      {"read before any set", func("(drop (local.get $l))"), {{UNSET, "local.get $l"}}},
      {"read after local.set", func("(local.set $l (local.get $p)) (drop (local.get $l))"), {}},
      {"read after local.tee", func("(drop (local.tee $l (local.get $p))) (drop (local.get $l))"), {}},
      {"read by number (parameters first)",
       func("(drop (local.get 1)) (local.set 1 (local.get 0)) (drop (local.get 1))"),
       {{UNSET, "local.get 1"}}},
      {"parameters and defaultable locals always hold a value", func("(drop (local.get $p)) (drop (local.get $n))"),
       {}},
      {"the operands of a folded set run first", func("(local.set $l (local.get $l))"), {{UNSET, "local.get $l"}}},
      {"flat instructions", func("local.get $l drop local.get $p local.set $l local.get $l drop"),
       {{UNSET, "local.get $l"}}},
  });
}

// A set inside a block or an if arm does not carry past its end or into the other arm, not even
// when both arms set the local. A set in a folded if's condition runs before both arms and holds
// after the if. A third field of 1 picks the second occurrence of the spanned text. In the
// folded-block case, that is the read after the block rather than the one inside it.
TEST(LocalInit, BlocksAndIfsForgetTheirSets) {
  run_cases(Family::LocalInit, {
      {"set in a flat block, read after it", func("block (local.set $l (local.get $p)) end (drop (local.get $l))"),
       {{UNSET, "local.get $l"}}},
      {"set in a folded block, read inside and after it",
       func("(block (local.set $l (local.get $p)) (drop (local.get $l))) (drop (local.get $l))"),
       {{UNSET, "local.get $l", 1}}},
      {"set in the then arm, read in the else arm",
       func("(if (i32.const 1) (then (local.set $l (local.get $p))) (else (drop (local.get $l))))"),
       {{UNSET, "local.get $l"}}},
      {"set in the then arm of a flat if, read in the else arm",
       func("i32.const 1 if (local.set $l (local.get $p)) else (drop (local.get $l)) end"),
       {{UNSET, "local.get $l"}}},
      {"set in both arms, read after the if",
       func("(if (i32.const 1) (then (local.set $l (local.get $p))) (else (local.set $l (local.get $p))))"
            " (drop (local.get $l))"),
       {{UNSET, "local.get $l"}}},
      {"set in the condition of a folded if: it runs before the if, so the set holds in both arms and after",
       func("(if (ref.is_null (local.tee $l (local.get $p))) (then (drop (local.get $l))) (else (drop (local.get $l))))"
            " (drop (local.get $l))"),
       {}},
      {"a read in the condition before the set there",
       func("(if (ref.is_null (local.get $l)) (then (local.set $l (local.get $p)))) (drop (local.get $l))"),
       {{UNSET, "local.get $l"}, {UNSET, "local.get $l", 1}}},
      {"set before the if", func("(local.set $l (local.get $p)) (if (i32.const 1) (then (drop (local.get $l)))"
                                 " (else (drop (local.get $l)))) (drop (local.get $l))"),
       {}},
  });
}

// Only locals of non-nullable reference type are tracked. (local i32 (ref $t)) declares locals 0
// and 1, and only local 1 is tracked. Locals are numbered after the parameters, so with two
// parameters the first local is 2.
TEST(LocalInit, WhichLocalsAreTracked) {
  run_cases(Family::LocalInit, {
      {"nullable references have a default",
       "(module (type $t (func)) (func (local $a (ref null $t)) (local $b funcref) (local $c (ref null func))"
       " (drop (local.get $a)) (drop (local.get $b)) (drop (local.get $c))))",
       {}},
      {"one unnamed declaration of an i32 and a reference",
       "(module (type $t (func)) (func (local i32 (ref $t)) (drop (local.get 0)) (drop (local.get 1))))",
       {{UNSET, "local.get 1"}}},
      {"numbering after parameters",
       "(module (func (param i32 i64) (local (ref func)) (drop (local.get 2))))", {{UNSET, "local.get 2"}}},
  });
}

}  // namespace
}  // namespace quarnel::instr_checks_test
