// The rules of reference types and the module rules a validator applies,
// each with a valid text beside an invalid one, through the whole analysis
// the server publishes: the valid text is well formed and gets no Error,
// the invalid one gets the finding at the instruction or field at fault.

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "diagnostics_core/diagnostics.h"
#include "parser/module_symbols.h"
#include "support/parsed.h"
#include "support/source_span.h"
#include "wast/parser.h"

namespace quarnel::type_check_test {
namespace {

// One validation rule: a valid and an invalid module text that differ only in the detail the rule
// is about.
struct Rule {
  // The rule name is passed to SCOPED_TRACE, so every failure says which rule it came from.
  const char* rule;
  std::string valid;
  std::string invalid;
  std::string message;  // a finding of the invalid text
  std::string at;       // where it starts: the first occurrence of this snippet
};

// Parses with the tree-sitter test parser and first requires a tree without error nodes, so any
// finding comes from semantic analysis rather than from syntax. The findings are the ones the
// server publishes, computed from the tree and the module symbols collected from that same tree
// and text.
std::vector<DiagnosticRecord> findings_of(const std::string& text) {
  const test_support::Tree tree = test_support::parse_tree(text);
  EXPECT_FALSE(ts_node_has_error(ts_tree_root_node(tree.get()))) << text;
  return compute_semantic_diagnostics(tree.get(), text, collect_module_symbols(tree.get(), text));
}

// An independent check with the wast parser. A buffer result other than ParseBuffer counts as not
// well formed, and parse_module returning a falsy value means the module parsed. Only the valid
// texts are required to pass this check.
bool well_formed(const std::string& text) {
  auto buffer = wast::make_parse_buffer(text);
  const auto* parsed = std::get_if<wast::ParseBuffer>(&buffer);
  return parsed && !wast::parse_module(*parsed);
}

// For each rule, the valid text must parse and may yield warnings but no Error. The invalid text
// must yield at least one Error whose message is exactly the expected one and whose start line and
// column match the first occurrence of `at`. Any other findings are allowed, and every message is
// gathered into the report.
void check_rules(const std::vector<Rule>& rules) {
  for (const Rule& r : rules) {
    SCOPED_TRACE(r.rule);
    EXPECT_TRUE(well_formed(r.valid)) << r.valid;
    for (const DiagnosticRecord& finding : findings_of(r.valid))
      EXPECT_NE(finding.severity, DiagnosticSeverity::Error) << finding.message;
    // Only the first occurrence counts. For that reason the snippets are chosen so that the first
    // match is the instruction at fault: "(type $t))" matches the tag's use rather than the
    // definition "(type $t (func".
    const Range at = test_support::span(r.invalid, r.at);
    bool found = false;
    std::string got;
    for (const DiagnosticRecord& finding : findings_of(r.invalid)) {
      got += "\n  " + finding.message;
      // Only the start of the range is compared, so the end of the range is free.
      found = found || (finding.message == r.message && finding.severity == DiagnosticSeverity::Error &&
                        finding.range.start_line == at.start_line &&
                        finding.range.start_character == at.start_character);
    }
    EXPECT_TRUE(found) << r.invalid << "\nwants: " << r.message << "\ngot:" << got;
  }
}

// Each invalid text swaps in a reference type that lies outside the expected one. Examples are
// nullable nullref where non-null (ref $s) is required, noextern where a function type is
// required, a func ref sent to an anyref label, and a null of $t given where a null of $s is
// required. The last row changes the label to i32, so the exnref from catch_all_ref mismatches.
TEST(ValidatorRules, ReferenceSubtyping) {
  check_rules({
      {"a non-null bottom lies under a non-null defined type",
       "(module (type $s (struct)) (func (param (ref none)) (result (ref $s)) local.get 0))",
       "(module (type $s (struct)) (func (param nullref) (result (ref $s)) local.get 0))",
       "type mismatch: expected (ref $s), found nullref", "local.get 0"},
      {"nofunc lies under a function type, noextern does not",
       "(module (type $f (func)) (func (param (ref nofunc)) (result (ref $f)) local.get 0))",
       "(module (type $f (func)) (func (param (ref noextern)) (result (ref $f)) local.get 0))",
       "type mismatch: expected (ref $f), found (ref noextern)", "local.get 0"},
      {"a subtype's result may be a bottom, a nullable one only under a nullable result",
       "(module (type $s (struct)) (type $a (sub (func (result (ref $s))))) (type $b (sub $a (func (result (ref "
       "none))))))",
       "(module (type $s (struct)) (type $a (sub (func (result (ref $s))))) (type $b (sub $a (func (result "
       "nullref)))))",
       "Function subtype signature must match parent exactly", "$b"},
      {"a function reference goes to a funcref label, not to an anyref one",
       "(module (func (param (ref func)) (block (result funcref) (br 0 (local.get 0))) drop))",
       "(module (func (param (ref func)) (block (result anyref) (br 0 (local.get 0))) drop))",
       "type mismatch: expected anyref, found (ref func)", "br 0"},
      {"a nullable value where a non-null one is expected",
       "(module (type $s (struct)) (func (result (ref $s)) (struct.new $s)))",
       "(module (type $s (struct)) (func (result (ref $s)) (ref.null $s)))",
       "type mismatch: expected (ref $s), found (ref null $s)", "(ref.null $s)"},
      {"struct.new given a null of its field's type, not of another",
       "(module (type $s (struct (field (ref null $s)))) (type $t (struct)) (func (result (ref $s)) (struct.new $s "
       "(ref.null $s))))",
       "(module (type $s (struct (field (ref null $s)))) (type $t (struct)) (func (result (ref $s)) (struct.new $s "
       "(ref.null $t))))",
       "type mismatch: expected (ref null $s), found (ref null $t)", "struct.new $s"},
      {"call given a null of its parameter's type, not of another",
       "(module (type $s (struct)) (type $t (struct (field i32))) (func $g (param (ref null $s))) (func (call $g "
       "(ref.null $s))))",
       "(module (type $s (struct)) (type $t (struct (field i32))) (func $g (param (ref null $s))) (func (call $g "
       "(ref.null $t))))",
       "type mismatch: expected (ref null $s), found (ref null $t)", "call $g"},
      {"local.set of a non-null local",
       "(module (type $s (struct)) (func (local (ref $s)) (local.set 0 (struct.new $s))))",
       "(module (type $s (struct)) (func (local (ref $s)) (local.set 0 (ref.null $s))))",
       "type mismatch: expected (ref $s), found (ref null $s)", "local.set 0"},
      {"a folded select with a reference result",
       "(module (type $a (struct)) (func (result (ref $a)) (select (result (ref $a)) (unreachable) (unreachable) "
       "(i32.const 0))))",
       "(module (type $a (struct)) (func (result (ref $a)) (select (result (ref $a)) (ref.null $a) (ref.null $a) "
       "(i32.const 0))))",
       "type mismatch: expected (ref $a), found (ref null $a)", "select (result"},
      {"exnref: catch_all_ref carries one",
       "(module (func (result exnref) (block (result exnref) (try_table (catch_all_ref 0)) (ref.null exn))))",
       "(module (func (result i32) (block (result i32) (try_table (catch_all_ref 0)) (i32.const 0))))",
       "type mismatch", "(catch_all_ref 0)"},
  });
}

// Casts must stay within one hierarchy: ref.cast to (ref func) of an anyref is reported as
// expecting funcref. GC accessors check both the storage type and the kind of the named type.
// Packed i8/i16 fields need the _s or _u form, and array.get_s needs a packed element. Array
// instructions, call_ref and the segment initialisers reject a named type of the wrong kind.
TEST(ValidatorRules, CastsAndGcInstructions) {
  check_rules({
      {"br_on_cast: the target type lies under the source type",
       "(module (type $a (sub (struct))) (type $b (sub $a (struct))) (func (param (ref $a)) (block (result (ref $a)) "
       "(br_on_cast 0 (ref $a) (ref $b) (local.get 0))) drop))",
       "(module (type $a (sub (struct))) (type $b (struct)) (func (param (ref $a)) (block (result (ref $a)) "
       "(br_on_cast 0 (ref $a) (ref $b) (local.get 0))) drop))",
       "type mismatch", "br_on_cast 0"},
      {"br_on_cast_fail: the operand is of the source type's hierarchy",
       "(module (func (param anyref) (block (result anyref) (br_on_cast_fail 0 anyref (ref i31) (local.get 0))) "
       "drop))",
       "(module (func (param funcref) (block (result funcref) (br_on_cast_fail 0 anyref (ref i31) (local.get 0))) "
       "drop))",
       "type mismatch: expected anyref, found funcref", "br_on_cast_fail 0"},
      {"ref.cast takes a reference of the hierarchy of the type it casts to",
       "(module (func (param externref) (ref.cast (ref i31) (any.convert_extern (local.get 0))) drop))",
       "(module (func (param externref) (ref.cast (ref func) (any.convert_extern (local.get 0))) drop))",
       "type mismatch: expected funcref, found anyref", "ref.cast (ref func)"},
      {"array.len takes an array",
       "(module (func (param externref) (result i32) (array.len (ref.cast (ref array) (any.convert_extern "
       "(local.get 0))))))",
       "(module (func (param externref) (result i32) (array.len (any.convert_extern (local.get 0)))))",
       "type mismatch: expected arrayref, found anyref", "array.len"},
      {"struct.get takes a reference to its struct type",
       "(module (type $s (struct (field i32))) (func (param anyref) (result i32) (struct.get $s 0 (ref.cast (ref "
       "null $s) (local.get 0)))))",
       "(module (type $s (struct (field i32))) (func (param anyref) (result i32) (struct.get $s 0 (ref.cast (ref "
       "null struct) (local.get 0)))))",
       "type mismatch: expected (ref null $s), found structref", "struct.get $s"},
      {"ref.is_null takes a reference",
       "(module (func (result i32) (ref.is_null (ref.null func))))",
       "(module (func (result i32) (ref.is_null (i32.const 0))))",
       "type mismatch: expected a reference, found i32", "ref.is_null"},
      {"struct.get reads a packed field with _s or _u",
       "(module (type $s (struct (field i8))) (func (param (ref $s)) (result i32) (struct.get_s $s 0 (local.get "
       "0))))",
       "(module (type $s (struct (field i8))) (func (param (ref $s)) (result i32) (struct.get $s 0 (local.get 0))))",
       "struct.get cannot read a packed field: field 0 has type i8, use struct.get_s or struct.get_u", "struct.get"},
      {"array.get reads a packed element with _s or _u",
       "(module (type $a (array i16)) (func (param (ref $a)) (result i32) (array.get_u $a (local.get 0) (i32.const "
       "0))))",
       "(module (type $a (array i16)) (func (param (ref $a)) (result i32) (array.get $a (local.get 0) (i32.const "
       "0))))",
       "array.get cannot read a packed element (i16): use array.get_s or array.get_u", "array.get"},
      {"array.get_s reads a packed element only",
       "(module (type $a (array i8)) (func (param (ref $a)) (result i32) (array.get_s $a (local.get 0) (i32.const "
       "0))))",
       "(module (type $a (array i32)) (func (param (ref $a)) (result i32) (array.get_s $a (local.get 0) (i32.const "
       "0))))",
       "array.get_s requires a packed storage type (i8 or i16), but the element has type i32", "array.get_s"},
      {"array instructions name array types",
       "(module (type $a (array i32)) (func (drop (array.new_default $a (i32.const 1)))))",
       "(module (type $a (struct)) (func (drop (array.new_default $a (i32.const 1)))))",
       "array.new_default used on non-array type $a", "array.new_default"},
      {"call_ref names a function type",
       "(module (type $f (func)) (func (param (ref $f)) (call_ref $f (local.get 0))))",
       "(module (type $s (struct)) (func (param (ref $s)) (call_ref $s (local.get 0))))",
       "call_ref used on non-function type $s", "call_ref"},
      {"array.new_data fills an array of numbers",
       "(module (type $a (array i8)) (data $d \"\") (func (drop (array.new_data $a $d (i32.const 0) (i32.const "
       "0)))))",
       "(module (type $a (array (ref null any))) (data $d \"\") (func (drop (array.new_data $a $d (i32.const 0) "
       "(i32.const 0)))))",
       "array type is not numeric or vector", "array.new_data"},
      {"array.new_elem fills an array of references",
       "(module (type $a (array funcref)) (elem $e funcref) (func (drop (array.new_elem $a $e (i32.const 0) "
       "(i32.const 0)))))",
       "(module (type $a (array i32)) (elem $e funcref) (func (drop (array.new_elem $a $e (i32.const 0) (i32.const "
       "0)))))",
       "type mismatch: array type is not a reference type", "array.new_elem"},
      {"array.new_elem from a segment whose elements fit the array",
       "(module (type $a (array funcref)) (elem $e (ref func)) (func (drop (array.new_elem $a $e (i32.const 0) "
       "(i32.const 0)))))",
       "(module (type $a (array (ref null struct))) (elem $e funcref) (func (drop (array.new_elem $a $e (i32.const "
       "0) (i32.const 0)))))",
       "type mismatch", "array.new_elem"},
      {"struct.new_default of defaultable fields",
       "(module (type $s (struct (field (ref null $s)))) (func (drop (struct.new_default $s))))",
       "(module (type $s (struct (field (ref $s)))) (func (drop (struct.new_default $s))))",
       "struct.new_default requires defaultable fields, but field 0 has type (ref $s)", "struct.new_default"},
      {"a typed select has one type",
       "(module (func (result i32) (select (result i32) (i32.const 0) (i32.const 0) (i32.const 0))))",
       "(module (func (result i32) (select (result i32 i32) (i32.const 0) (i32.const 0) (i32.const 0))))",
       "invalid result arity: select takes 1 result type, not 2", "select"},
      {"rethrow names a legacy catch",
       "(module (tag $e) (func try catch $e rethrow 0 end))", "(module (func (block (rethrow 0))))",
       "invalid rethrow label", "rethrow"},
  });
}

// In the folded row, the f32.const unfolds before i32.shr_u, and shr_u pops only the two operands
// on top. The f32 therefore stays below, and i32.and meets it, so the finding sits at i32.and.
// With no declared types, index 0 exists only because of an inline signature, so (type 1) is
// unknown. The remaining rows check type references, parent order and constant expressions.
TEST(ValidatorRules, TextAndModuleRules) {
  check_rules({
      {"a folded instruction unfolds its operands in order",
       "(module (func (param i32) (result i32) (i32.and (i32.shr_u (i32.const 1) (local.get 0) (i32.const 30)))))",
       "(module (func (param i32) (result i32) (i32.and (i32.shr_u (f32.const 1) (local.get 0) (i32.const 30)))))",
       "type mismatch: expected i32, found f32", "i32.and"},
      {"an inline block type adds its function type after the declared ones",
       "(module (func (type 0) (param i32 i32) (result i32) (local.get 0) (local.get 1) (if (param i32 i32) (result "
       "i32) (i32.const 0) (then drop) (else drop))))",
       "(module (func (type 1) (param i32 i32) (result i32) (local.get 0) (local.get 1) (if (param i32 i32) (result "
       "i32) (i32.const 0) (then drop) (else drop))))",
       "unknown type 1", "(type 1)"},
      {"a tag's type has no results",
       "(module (tag (param i32)))", "(module (type $t (func (result i32))) (tag (type $t)))",
       "non-empty tag result type", "(type $t))"},
      {"a block type names a function type",
       "(module (type $t (func)) (func (block (type $t))))", "(module (type $s (struct)) (func (block (type $s))))",
       "type $s is not a function type", "(type $s))"},
      {"call_indirect names a function type",
       "(module (type $t (func)) (table 1 funcref) (func (call_indirect (type $t) (i32.const 0))))",
       "(module (type $s (struct)) (table 1 funcref) (func (call_indirect (type $s) (i32.const 0))))",
       "type $s is not a function type", "(type $s) ("},
      {"a tag names a function type",
       "(module (type $t (func (param i32))) (tag (type $t)))", "(module (type $s (struct)) (tag (type $s)))",
       "type $s is not a function type", "(type $s))"},
      {"a parent type comes before its subtype",
       "(module (type $p (sub (struct))) (type $t (sub $p (struct))))",
       "(module (type $t (sub 1 (struct))) (type (sub (struct))))",
       "Parent type '1' must be defined before the type that extends it", "$t"},
      {"a type does not extend itself", "(module (rec (type $a (sub (struct))) (type $b (sub $a (struct)))))",
       "(module (type $t (sub $t (struct))))", "Parent type '$t' must be defined before the type that extends it",
       "$t"},
      {"no call_indirect in a constant expression",
       "(module (global i32 (i32.const 0)))",
       "(module (type $t (func)) (table 1 funcref) (global i32 (call_indirect (type $t) (i32.const 0))))",
       "constant expression required", "call_indirect"},
      {"an element segment's type fits its table",
       "(module (func $f) (table 1 funcref) (elem (table 0) (i32.const 0) (ref func) (ref.func $f)))",
       "(module (table 1 funcref) (elem (table 0) (i32.const 0) externref (ref.null extern)))", "type mismatch",
       "(elem"},
  });
}

}  // namespace
}  // namespace quarnel::type_check_test
