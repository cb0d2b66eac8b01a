// Structural module checks: limits, duplicate locals, start, export names,
// import order, duplicate identifiers and fields, tag results and inline
// function types.

#include "module_cases.h"

namespace quarnel::module_checks_test {
namespace {

TEST(ModuleStructure, MemoryAndTableLimits) {
  run_cases({
      {"page limits of 32- and 64-bit memories",
       "(module\n"
       "  (memory $ok 65536)\n"
       "  (memory $big 65537)\n"
       "  (memory i64 65537)\n"
       "  (memory 1 70000))",
       {{"Memory size must be at most 65536 pages (2^32 bytes)", "$big"},
        {"Memory size must be at most 65536 pages (2^32 bytes)", "", "", 0, Range{4, 0, 4, 0}}}},
      {"a 64-bit memory beyond 2^48 pages",
       "(module (memory $m i64 281474976710657))",
       {{"Memory size must be at most 281474976710656 pages (2^64 bytes)", "$m"}}},
      {"minimum above maximum, memory and table",
       "(module\n"
       "  (memory 2 1)\n"
       "  (table $t 3 2 funcref))",
       {{"Size minimum must not be greater than maximum", "", "", 0, Range{1, 0, 1, 0}},
        {"Size minimum must not be greater than maximum", "$t"}}},
      {"table sizes: 2^32 is reported once for the maximum, a 64-bit table never",
       "(module\n"
       "  (table $t 0 4294967296 funcref)\n"
       "  (table $u 4294967295 funcref)\n"
       "  (table i64 0 4294967296 funcref))",
       {{"table size must be at most 2^32-1", "$t", "table-size"}}},
  });
}

// Locals share one namespace with parameters, so a local reusing $x or $y is reported on its
// second spelling, occurrence 1. The distinct $z passes.
TEST(ModuleStructure, DuplicateLocals) {
  run_cases({
      {"a local named like a parameter",
       "(module (func (param $x i32) (param $y i32) (local $x i64) (local $z i32) (local $y f32)))",
       {{"duplicate local $x", "$x", "", 1}, {"duplicate local $y", "$y", "", 1}}},
      {"unnamed parameters and locals never collide", "(module (func (param i32 i32) (local i32)))", {}},
  });
}

// The second and later start fields each get "Multiple start sections". Every start field,
// duplicates included, is checked for a function that takes no parameters and returns nothing. The
// expected order puts the multiple-start findings before all start-function findings.
TEST(ModuleStructure, StartSections) {
  // A start naming an unknown function 7 still counts as an extra start field, but gets no
  // start-function finding. A function with a result fails like one with a parameter.
  run_cases({
      {"three start fields naming a function with a parameter",
       "(module\n"
       "  (func $f (param i32))\n"
       "  (start $f)\n"
       "  (start $f)\n"
       "  (start 0))",
       {{"Multiple start sections", "(start $f)", "", 1},
        {"Multiple start sections", "(start 0)"},
        {"start function", "(start $f)"},
        {"start function", "(start $f)", "", 1},
        {"start function", "(start 0)"}}},
      {"a start function with a result; an unknown start function is left to the reference check",
       "(module (func $f (result i32) (i32.const 0)) (start $f) (start 7))",
       {{"Multiple start sections", "(start 7)"}, {"start function", "(start $f)"}}},
      {"a start function without parameters and results", "(module (func $f) (start $f))", {}},
  });
}

// Inline exports and export fields share one set of names, checked in source order. The later one
// is reported, whichever kind came first. "b" is used once and passes.
TEST(ModuleStructure, ExportNames) {
  // In the second case `(export "m")` first matches the memory's inline export, since the earlier
  // field has more text after the name. The memory's export is occurrence 0 and the global's is 1.
  // The global's "g" passes.
  run_cases({
      {"an inline export, then an export field of the same name",
       "(module (func (export \"a\")) (export \"a\" (func 0)) (export \"b\" (func 0)))",
       {{"Duplicate export name \"a\"", "(export \"a\" (func 0))"}}},
      {"an export field, then inline exports of globals, memories and tables",
       "(module (export \"m\" (memory 0)) (memory (export \"m\") 1) (global (export \"g\") (export \"m\") i32 "
       "(i32.const 0)))",
       {{"Duplicate export name \"m\"", "(export \"m\")"}, {"Duplicate export name \"m\"", "(export \"m\")", "", 1}}},
  });
}

// An import field after a defined function is reported on the import. Type and export fields
// before an import are not definitions.
TEST(ModuleStructure, ImportOrder) {
  // The inline memory import does not count as a definition. The defined global does, so the later
  // inline function import is reported on its whole field.
  run_cases({
      {"an import field after a defined function",
       "(module (func) (import \"a\" \"b\" (func)))",
       {{"Imports must occur before all non-import definitions", "(import \"a\" \"b\" (func))"}}},
      {"types and exports before an import are no definitions",
       "(module (type (func)) (export \"f\" (func 0)) (import \"a\" \"b\" (func)))",
       {}},
      {"an inline import after a defined global; inline imports alone never set the flag",
       "(module (memory (import \"a\" \"m\") 1) (global i32 (i32.const 0)) (func (import \"a\" \"f\")))",
       {{"Imports must occur before all non-import definitions", "(func (import \"a\" \"f\"))"}}},
  });
}

// An imported and a defined function share one namespace, so the second $f (occurrence 1) is
// reported. Globals have their own namespace: the first global $f passes and the second
// (occurrence 3) collides. Each message names its namespace: func, global, table, memory, type or
// tag. An imported memory collides with a defined one.
TEST(ModuleStructure, DuplicateIdentifiers) {
  // $"f" and $f are one name. Since `$f` does not occur inside `$"f"`, occurrence 0 is the plain
  // spelling. The field finding keeps the quoted spelling as written. Fields collide only within
  // one struct type, so the second type's $a passes. A tag with results is reported once, on its
  // first result group.
  run_cases({
      {"an imported and a defined function share a name; a global of that name does not collide",
       "(module (import \"a\" \"b\" (func $f)) (func $f) (global $f i32 (i32.const 0)) (global $f i64 (i64.const "
       "0)))",
       {{"Duplicate func identifier $f", "$f", "", 1}, {"Duplicate global identifier $f", "$f", "", 3}}},
      {"every namespace with its own word",
       "(module (import \"a\" \"b\" (memory $m 1)) (table $t 1 funcref) (table $t 1 funcref) (memory $m 1)\n"
       "  (type $s (func)) (type $s (func)) (tag $e) (tag $e))",
       {{"Duplicate table identifier $t", "$t", "", 1},
        {"Duplicate memory identifier $m", "$m", "", 1},
        {"Duplicate type identifier $s", "$s", "", 1},
        {"Duplicate tag identifier $e", "$e", "", 1}}},
      {"quoted and plain spellings of one name collide, shown as written",
       "(module (func $\"f\") (func $f) (type (struct (field $x i32) (field $\"x\" i64))))",
       {{"Duplicate func identifier $f", "$f"}, {"duplicate field $\"x\"", "$\"x\""}}},
      {"definitions inside a recursion group take no part", "(module (rec (type $r (struct)) (type $r (struct))))", {}},
      {"repeated field names of one struct type",
       "(module (type (struct (field $a i32) (field $b i64) (field $a f32))) (type (struct (field $a i32))))",
       {{"duplicate field $a", "$a", "", 1}}},
      {"a tag with results is reported once, defined or imported",
       "(module (import \"a\" \"b\" (tag $t (param i32) (result f32))) (tag (result i32) (result i64)))",
       {{"non-empty tag result type", "(result f32)"}, {"non-empty tag result type", "(result i32)"}}},
  });
}

// A func with a type use and differing inline parameters is reported on its "(type $t)". A
// matching inline group passes, and so does one with no inline groups at all.
TEST(ModuleStructure, InlineFunctionTypes) {
  // A type use naming a struct gets its own type-mismatch message, and its inline (param i32) is
  // not compared. Reference parameters compare the referenced definition and nullability: (ref $t)
  // differs from i32, (ref null $b) from (ref null $a), and (ref $a) from (ref null $a). For
  // imports, occurrences 0 and 2 differ: a changed parameter and a missing result. $a and $b are
  // both empty structs, so (ref 1) matches (ref $a).
  run_cases({
      {"inline parameters that differ from the type use",
       "(module (type $t (func (param i32) (result i32)))\n"
       "  (func (type $t) (param i64) (result i32) (i32.const 0))\n"
       "  (func (type $t) (param i32) (result i32) (i32.const 0))\n"
       "  (func (type $t) (local.get 0)))",
       {{"Inline function type does not match the type reference", "(type $t)"}}},
      {"inline results that differ; a type use naming a struct is no signature",
       "(module (type $t (func (result i32))) (type $s (struct))\n"
       "  (func (type $t) (result i64) (i64.const 0))\n"
       "  (func (type $s) (param i32)))",
       {{"Inline function type does not match the type reference", "(type $t)"},
        {"type $s is not a function type", "(type $s)", "type-mismatch"}}},
      {"an inline reference type matches the reference type of the type use",
       "(module (type $s (struct)) (type $t (func (param (ref $s)) (result (ref null func))))\n"
       "  (func (type $t) (param (ref $s)) (result (ref null func)) (ref.null func)))",
       {}},
      {"an inline reference to a type definition differs from a numeric parameter",
       "(module (type $t (func)) (type $u (func (param i32))) (func (type $u) (param (ref $t))))",
       {{"Inline function type does not match the type reference", "(type $u)"}}},
      {"inline references to another definition, or without null, differ",
       "(module (type $a (struct)) (type $b (struct (field i32))) (type $t (func (param (ref null $a))))\n"
       "  (func (type $t) (param (ref null $b)))\n"
       "  (func (type $t) (param (ref $a))))",
       {{"Inline function type does not match the type reference", "(type $t)"},
        {"Inline function type does not match the type reference", "(type $t)", "", 1}}},
      {"an imported function's inline groups against its type use",
       "(module (type $t (func (param i32) (result i32)))\n"
       "  (import \"m\" \"a\" (func (type $t) (param i64) (result i32)))\n"
       "  (import \"m\" \"b\" (func (type $t) (param i32) (result i32)))\n"
       "  (import \"m\" \"c\" (func (type $t) (param i32))))",
       {{"Inline function type does not match the type reference", "(type $t)"},
        {"Inline function type does not match the type reference", "(type $t)", "", 2}}},
      {"inline references to equivalent definitions, by name or number, match",
       "(module (type $a (struct)) (type $b (struct)) (type $t (func (param (ref null $a)) (result (ref 1))))\n"
       "  (func (type $t) (param (ref null $b)) (result (ref $a)) unreachable))",
       {}},
  });
}

// module_check_findings calls check_module only when the document has a module. The findings
// expected here therefore mean the bare fields count as one. The empty document must yield no
// findings.
TEST(ModuleStructure, FieldsWithoutModuleNode) {
  run_cases({
      {"a document of bare module fields",
       "(func $f (param $x i32) (local $x i32))\n"
       "(start $f)\n"
       "(start $f)",
       {{"duplicate local $x", "$x", "", 1},
        {"Multiple start sections", "(start $f)", "", 1},
        {"start function", "(start $f)"},
        {"start function", "(start $f)", "", 1}}},
      {"an empty document", "", {}},
  });
}

}  // namespace
}  // namespace quarnel::module_checks_test
