/*
 * Table-driven tests for collect_module_symbols, which turns a parsed WAT tree into one
 * SymbolTable per module. Each PassCase pairs a WAT snippet with a checker lambda, and run_cases
 * parses the snippet, collects the modules and hands the first module's table to the checker. The
 * suites cover imports and definitions, functions, types and doc comments. The last two tests
 * cover how modules are split and a deeply nested body.
 */
#include <gtest/gtest.h>

#include <functional>

#include "parser/functions.h"
#include "parser/module_symbols.h"
#include "support/parsed.h"

namespace quarnel {
namespace {

using test_support::ParsedTree;

// A WAT snippet and what its (first) module's table must hold.
struct PassCase {
  // Label passed to SCOPED_TRACE, so a failure names the case it came from.
  const char* name;
  // Whole source text, parsed as one document; it may hold a module or bare module fields.
  std::string wat;
  // Runs the case's expectations against the table of the first collected module only.
  std::function<void(const SymbolTable&)> check;
};

// Works for any list whose entries have an optional name. Unnamed entries become "-", so each
// position still lines up with its index, e.g. named, unnamed, unnamed gives {"$a", "-", "-"}.
std::vector<std::string> names_of(const auto& list) {
  std::vector<std::string> names;
  for (const auto& entry : list) names.push_back(entry.name.value_or("-"));
  return names;
}

// Keeps the declared order of the variables, so results compare directly against a V list.
std::vector<ValType> types_of(const std::vector<Variable>& variables) {
  std::vector<ValType> types;
  for (const auto& v : variables) types.push_back(v.value_type);
  return types;
}

// Each case runs in order in one test. The ASSERT below returns from run_cases on failure, so one
// case yielding no module also skips every case after it.
void run_cases(const std::vector<PassCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ParsedTree doc(c.wat);
    // Non-fatal on purpose: a parse error is reported with the snippet, but the case's checks
    // still run on the recovered tree.
    EXPECT_FALSE(ts_node_has_error(doc.root())) << c.wat;
    std::vector<ModuleSymbols> modules = collect_module_symbols(doc.tree, doc.text);
    // Must stop here, because the next line indexes modules[0].
    ASSERT_FALSE(modules.empty());
    // Any second module in the snippet is ignored by these table tests.
    c.check(modules[0].table);
  }
}

using V = std::vector<ValType>;
using S = std::vector<std::string>;

// Index spaces for globals, memories, tables, tags, data and elements, and how names map onto
// them.
TEST(ImportAndDefinitionPasses, Table) {
  run_cases({
      {"imports take the lowest indices, even after definitions",
       "(module (global $a i32 (i32.const 0)) (import \"m\" \"b\" (global $b (mut i64))))",
       [](const SymbolTable& t) {
         // Imports are numbered before definitions whatever their text order: $b is imported after
         // $a is defined, yet it takes index 0 and $a takes 1.
         EXPECT_EQ(names_of(t.globals), (S{"$b", "$a"}));
         EXPECT_EQ(t.globals[0].index, 0u);
         EXPECT_EQ(t.globals[1].index, 1u);
         EXPECT_EQ(t.globals[0].value_type, ValType::I64);
         EXPECT_TRUE(t.globals[0].is_mutable);
         // Lookup by name reaches the entry that keeps its index 1 after reordering.
         EXPECT_EQ(global_by_name(t, "$a")->index, 1u);
       }},
      {"a later definition of a name wins the lookup",
       "(module (import \"m\" \"g\" (global $g i32)) (global $g (mut f32) (f32.const 0)))",
       [](const SymbolTable& t) {
         // Both entries named $g are kept; a duplicate name does not replace the earlier entry.
         ASSERT_EQ(t.globals.size(), 2u);
         // The import $g has index 0 and the definition $g has index 1. The lookup returns the
         // later one, with its f32 type.
         EXPECT_EQ(global_by_name(t, "$g")->index, 1u);
         EXPECT_EQ(global_by_name(t, "$g")->value_type, ValType::F32);
       }},
      {"inline-imported memory and table",
       "(module (memory $d 1) (memory $m (import \"e\" \"m\") 2 3) (table $x 1 funcref)"
       " (table $t (import \"e\" \"t\") 4 externref))",
       [](const SymbolTable& t) {
         // An inline import clause inside a memory makes it an import, so $m moves ahead of $d to
         // index 0.
         EXPECT_EQ(names_of(t.memories), (S{"$m", "$d"}));
         // The imported memory keeps its written limits of 2 and 3.
         EXPECT_EQ(t.memories[0].min, 2u);
         EXPECT_EQ(t.memories[0].max, 3u);
         EXPECT_EQ(t.memories[1].index, 1u);
         EXPECT_EQ(names_of(t.tables), (S{"$t", "$x"}));
         EXPECT_EQ(t.tables[0].element_type, ValType::Externref);
         EXPECT_EQ(t.tables[1].index, 1u);
       }},
      {"memory limits and flags",
       "(module (memory 1 2 shared) (memory i64 1) (memory 1 0x10) (memory (data \"ab\")) (memory 7 unshared))",
       [](const SymbolTable& t) {
         // Five memories, one per flag or limit form.
         ASSERT_EQ(t.memories.size(), 5u);
         EXPECT_EQ(t.memories[0].min, 1u);
         EXPECT_EQ(t.memories[0].max, 2u);
         EXPECT_TRUE(t.memories[0].shared);
         EXPECT_TRUE(t.memories[1].memory64);
         EXPECT_EQ(t.memories[1].min, 1u);
         // A hexadecimal limit is read as a number: 0x10 gives 16.
         EXPECT_EQ(t.memories[2].max, 16u);
         // A memory given only an inline data string is expected to get minimum 0 and no maximum.
         EXPECT_EQ(t.memories[3].min, 0u);
         EXPECT_EQ(t.memories[3].max, std::nullopt);
         // The unshared keyword leaves the flag false.
         EXPECT_FALSE(t.memories[4].shared);
       }},
      {"imported memory and table descriptors",
       "(module (import \"a\" \"m\" (memory $m i64 1 5 shared)) (import \"a\" \"t\" (table $t 2 3 (ref null func))))",
       [](const SymbolTable& t) {
         // Flags and limits inside an import's descriptor are read the same as on a definition.
         ASSERT_EQ(t.memories.size(), 1u);
         EXPECT_TRUE(t.memories[0].memory64);
         EXPECT_TRUE(t.memories[0].shared);
         EXPECT_EQ(t.memories[0].max, 5u);
         ASSERT_EQ(t.tables.size(), 1u);
         EXPECT_EQ(t.tables[0].min, 2u);
         EXPECT_EQ(t.tables[0].max, 3u);
         // (ref null func) is stored as the Funcref shorthand.
         EXPECT_EQ(t.tables[0].element_type, ValType::Funcref);
       }},
      {"tables",
       "(module (type $t (func)) (table 2 funcref) (table $r 1 (ref $t)) (table i64 3 externref)"
       " (table funcref (elem $f $g)) (table (ref func) (elem (ref.func $f) (item ref.func $g) (ref.func $f))))",
       [](const SymbolTable& t) {
         ASSERT_EQ(t.tables.size(), 5u);
         EXPECT_EQ(t.tables[0].min, 2u);
         EXPECT_EQ(t.tables[0].max, std::nullopt);
         // (ref $t) resolves to non-null reference type index 0.
         EXPECT_EQ(t.tables[1].element_type, ValType::ref(0));
         EXPECT_TRUE(t.tables[2].table64);
         // An inline element list gives the table exactly its elements.
         EXPECT_EQ(t.tables[3].min, 2u);
         EXPECT_EQ(t.tables[3].max, 2u);
         EXPECT_EQ(t.tables[3].element_type, ValType::Funcref);
         // Three items give min = max = 3. The repeated ref.func $f counts once per item, and
         // item-wrapped and bare expressions both count.
         EXPECT_EQ(t.tables[4].min, 3u);
         EXPECT_EQ(t.tables[4].max, 3u);
       }},
      {"explicit i32 address types and flat initial values",
       "(module (func $d) (memory $m i32 1 2) (memory i32 (data \"abc\")) (import \"a\" \"m\" (memory i32 3))\n"
       "  (table $t i32 4 5 (ref func) ref.func $d) (table i64 2 (ref func) ref.func $d)\n"
       "  (table i32 funcref (elem $d)) (import \"a\" \"t\" (table i32 6 externref)))",
       [](const SymbolTable& t) {
         ASSERT_EQ(t.memories.size(), 3u);
         // The imported memory comes first with min 3, followed by the two definitions in text
         // order.
         EXPECT_EQ(t.memories[0].min, 3u);
         EXPECT_EQ(names_of(t.memories), (S{"-", "$m", "-"}));
         EXPECT_EQ(t.memories[1].min, 1u);
         EXPECT_EQ(t.memories[1].max, 2u);
         // An explicit i32 address type never sets memory64.
         for (const MemoryEntry& m : t.memories) EXPECT_FALSE(m.memory64);
         ASSERT_EQ(t.tables.size(), 4u);
         // The imported table comes ahead of the three defined tables.
         EXPECT_EQ(t.tables[0].min, 6u);
         EXPECT_EQ(t.tables[0].element_type, ValType::Externref);
         EXPECT_EQ(t.tables[1].name, "$t");
         EXPECT_EQ(t.tables[1].min, 4u);
         EXPECT_EQ(t.tables[1].max, 5u);
         // (ref func) is the non-null variant of Funcref, built with abstract(..., false).
         EXPECT_EQ(t.tables[1].element_type, ValType::abstract(ValType::Funcref, false));
         EXPECT_FALSE(t.tables[1].table64);
         // Only the i64 address type sets table64; i32 and an omitted type leave it false.
         EXPECT_TRUE(t.tables[2].table64);
         EXPECT_EQ(t.tables[2].min, 2u);
         EXPECT_FALSE(t.tables[3].table64);
         EXPECT_EQ(t.tables[3].element_type, ValType::Funcref);
       }},
      {"tags",
       "(module (type (func (param f32))) (tag $t (param i32 i64)) (tag $u (type 0))"
       " (import \"m\" \"e\" (tag $i (param f64))))",
       [](const SymbolTable& t) {
         // The imported tag $i takes index 0 even though it is written last.
         EXPECT_EQ(names_of(t.tags), (S{"$i", "$t", "$u"}));
         // A tag's params come from its own param clauses.
         EXPECT_EQ(t.tags[0].params, (V{ValType::F64}));
         EXPECT_EQ(t.tags[1].params, (V{ValType::I32, ValType::I64}));
         // A tag written with only a type use is expected to carry no params, while still getting
         // index 2.
         EXPECT_TRUE(t.tags[2].params.empty());
         EXPECT_EQ(t.tags[2].index, 2u);
       }},
      {"data segments",
       "(module (memory 1) (data (i32.const 0) \"a\\nb\" \"c\") (data $d \"\\00\\ffé\") (data (memory 0) (i32.const 8))"
       " (data $\"e f\" (;\"not\";) (@a \"nor\") \"xy\" ;; \"this\"\n))",
       [](const SymbolTable& t) {
         // Four data segments, including one with no strings at all.
         ASSERT_EQ(t.data.size(), 4u);
         // Only the segment's strings are its content: not a quoted name, a
         // comment or an annotation.
         EXPECT_EQ(t.data[3].name, "$e f");
         // Only "xy" is content, so the length is 2.
         EXPECT_EQ(t.data[3].content, "xy");
         EXPECT_EQ(t.data[3].length, 2u);
         // Strings are joined with their escapes kept as written. The length counts decoded bytes:
         // a, newline, b and c make 4.
         EXPECT_EQ(t.data[0].content, "a\\nbc");
         EXPECT_EQ(t.data[0].length, 4u);
         EXPECT_EQ(t.data[0].name, std::nullopt);
         EXPECT_EQ(t.data[1].name, "$d");
         // Content keeps the escapes and the raw UTF-8 of é. The length is one byte per escape
         // plus two for é, so 5.
         EXPECT_EQ(t.data[1].content, "\\00\\ff\xC3\xA9");
         EXPECT_EQ(t.data[1].length, 5u);
         // A segment with a memory use and offset but no strings still takes its own index, 2.
         EXPECT_EQ(t.data[2].index, 2u);
         // Lookup by name returns the segment at index 1.
         EXPECT_EQ(data_by_name(t, "$d")->index, 1u);
       }},
      {"element segments",
       "(module (table 1 funcref) (elem (i32.const 0) func $f $g-2 $h.i) (elem $e declare func $f (;$x;))"
       " (elem (i32.const 0) $f $g) (elem externref (item ref.null extern)))",
       [](const SymbolTable& t) {
         // Active, declarative, bare-index and expression-list segments each yield one entry.
         ASSERT_EQ(t.elems.size(), 4u);
         EXPECT_EQ(t.elems[0].func_refs, (S{"$f", "$g-2", "$h"}));
         EXPECT_EQ(t.elems[0].name, std::nullopt);
         EXPECT_EQ(t.elems[1].name, "$e");
         // The block comment holding $x is not read as a function reference.
         EXPECT_EQ(t.elems[1].func_refs, (S{"$f"}));
         // Bare function indices after the offset are references, not the name.
         EXPECT_EQ(t.elems[2].name, std::nullopt);
         EXPECT_TRUE(t.elems[2].func_refs.empty());
         // An element segment with an externref type and an item expression keeps that type.
         EXPECT_EQ(t.elems[3].element_type, ValType::Externref);
         EXPECT_EQ(t.elems[0].element_type, ValType::abstract(ValType::Funcref, false));  // "func": non-null
       }},
      {"element types written as reference forms",
       "(module (type $s (struct)) (elem (ref null extern)) (elem (ref null struct)) (elem (ref null $s))"
       " (elem (ref func)) (elem (i32.const 0) (ref (;c;) null func) (ref.null func)))",
       [](const SymbolTable& t) {
         // Each reference-type spelling in an element segment maps to one ValType.
         ASSERT_EQ(t.elems.size(), 5u);
         // (ref null extern) and (ref null struct) map to the abstract shorthands.
         EXPECT_EQ(t.elems[0].element_type, ValType::Externref);
         EXPECT_EQ(t.elems[1].element_type, ValType::Structref);
         // (ref null $s) resolves $s to type index 0 and keeps it nullable.
         EXPECT_EQ(t.elems[2].element_type, ValType::ref_null(0));
         EXPECT_EQ(t.elems[3].element_type, ValType::abstract(ValType::Funcref, false));
         // A comment inside the ref form does not stop it being read as nullable func, i.e.
         // Funcref.
         EXPECT_EQ(t.elems[4].element_type, ValType::Funcref);
       }},
      {"quoted names are normalised",
       "(module (global $\"my g\" i32 (i32.const 0)) (func $\"f\"))",
       [](const SymbolTable& t) {
         // The quotes in $"my g" are stripped, so the name is stored and found as "$my g".
         EXPECT_NE(global_by_name(t, "$my g"), nullptr);
         EXPECT_NE(function_by_name(t, "$f"), nullptr);
         EXPECT_NE(function_by_name(t, "$\"f\""), nullptr);  // looked up by its normalised form
       }},
      {"a quoted reference to a type resolves",
       "(module (type $t (struct)) (global (ref null $\"t\") (ref.null $t)) (func (param (ref $\"t\"))))",
       [](const SymbolTable& t) {
         // $"t" resolves to the same type 0 as $t, in both a global's type and a function
         // parameter.
         EXPECT_EQ(t.globals[0].value_type, ValType::ref_null(0));
         EXPECT_EQ(types_of(t.functions[0].params), (V{ValType::ref(0)}));
       }},
  });
}

// Function signatures, locals, type uses, implicit signatures, labels and source positions.
TEST(FunctionPass, Table) {
  run_cases({
      {"parameters, results and locals",
       "(module (func $f (param $a i32) (param i64 f32) (result i32) (local $x i32) (local f64 f64) unreachable))",
       [](const SymbolTable& t) {
         ASSERT_EQ(t.functions.size(), 1u);
         const FunctionEntry& f = t.functions[0];
         // (param i64 f32) declares two unnamed parameters, so the one group yields two entries.
         EXPECT_EQ(names_of(f.params), (S{"$a", "-", "-"}));
         EXPECT_EQ(types_of(f.params), (V{ValType::I32, ValType::I64, ValType::F32}));
         EXPECT_EQ(f.params[2].index, 2u);
         // Only a named parameter records where its name sits in the source.
         EXPECT_TRUE(f.params[0].name_range.has_value());
         EXPECT_FALSE(f.params[1].name_range.has_value());
         EXPECT_EQ(f.results, (V{ValType::I32}));
         EXPECT_EQ(names_of(f.locals), (S{"$x", "-", "-"}));
         // Locals are numbered from 0 in their own list, apart from the three parameters.
         EXPECT_EQ(f.locals[0].index, 0u);
         EXPECT_EQ(f.locals[2].index, 2u);
         EXPECT_TRUE(f.locals[1].is_local);
         EXPECT_FALSE(f.params[0].is_local);
         // has_type_use is set only by a written (type ...) clause.
         EXPECT_FALSE(f.has_type_use);
       }},
      {"a type use supplies the results, inline parameters stay",
       "(module (type $t (func (param f64) (result i64))) (func (type $t) (param i32)))",
       [](const SymbolTable& t) {
         const FunctionEntry& f = t.functions[0];
         // Inline params win over the type's f64, but with no result clause written the results
         // come from type $t.
         EXPECT_EQ(types_of(f.params), (V{ValType::I32}));
         EXPECT_EQ(f.results, (V{ValType::I64}));
         EXPECT_EQ(f.type_index, 0u);
         EXPECT_TRUE(f.has_type_use);
       }},
      {"a type use supplies parameters when none are written",
       "(module (type (func (param f64 i32))) (func $g (type 0)))",
       [](const SymbolTable& t) {
         // Parameters copied from the type use carry no names.
         EXPECT_EQ(types_of(t.functions[0].params), (V{ValType::F64, ValType::I32}));
         EXPECT_FALSE(t.functions[0].params[0].name.has_value());
       }},
      {"written results keep the inline lists",
       "(module (type (func (result f32))) (func (type 0) (result i32)))",
       [](const SymbolTable& t) {
         // A written result clause overrides the type's f32 result, while type_index still records
         // 0.
         EXPECT_EQ(t.functions[0].results, (V{ValType::I32}));
         EXPECT_EQ(t.functions[0].type_index, 0u);
       }},
      {"an imported function's type use with inline groups",
       "(module (type $t (func (param i32 f32) (result i64)))\n"
       "  (import \"m\" \"f\" (func $f (type $t) (param $x i32) (param f32) (result i64)))\n"
       "  (import \"m\" \"g\" (func $g (type $t)))\n"
       "  (import \"m\" \"h\" (func $h (type 0) (param i32 f32))))",
       [](const SymbolTable& t) {
         // All three spellings, with full inline groups, only a type use, or only params, end with
         // the same signature and type 0.
         ASSERT_EQ(t.functions.size(), 3u);
         for (const FunctionEntry& f : t.functions) {
           EXPECT_EQ(types_of(f.params), (V{ValType::I32, ValType::F32})) << f.name.value_or("-");
           EXPECT_EQ(f.results, (V{ValType::I64})) << f.name.value_or("-");
           EXPECT_EQ(f.type_index, 0u);
           EXPECT_TRUE(f.has_type_use);
         }
         // Inline names still apply when a type use is present: $x names the first parameter.
         EXPECT_EQ(names_of(t.functions[0].params), (S{"$x", "-"}));
         EXPECT_EQ(t.functions[0].params[1].index, 1u);
       }},
      {"implicit signatures follow the definitions",
       "(module (type (func)) (func (param i32)) (func (type 1)))",
       [](const SymbolTable& t) {
         // (func (param i32)) matches no explicit type, so its signature is added implicitly as
         // type 1. (type 1) then refers to it and gets the i32 parameter.
         ASSERT_EQ(t.functions.size(), 2u);
         EXPECT_EQ(types_of(t.functions[1].params), (V{ValType::I32}));
         EXPECT_EQ(t.functions[1].type_index, 1u);
       }},
      {"a struct does not resolve, implicit indices count past it",
       "(module (type (struct)) (type (func)) (func (param i64)) (func (type 0) (param f32)) (func (type 2)))",
       [](const SymbolTable& t) {
         // Type 0 is a struct, so (type 0) on a function leaves type_index empty and keeps only
         // its inline f32.
         ASSERT_EQ(t.functions.size(), 3u);
         EXPECT_EQ(t.functions[1].type_index, std::nullopt);
         EXPECT_EQ(types_of(t.functions[1].params), (V{ValType::F32}));
         // The first function's (param i64) signature follows the two explicit types as implicit
         // index 2, so (type 2) resolves to it.
         EXPECT_EQ(t.functions[2].type_index, 2u);
         EXPECT_EQ(types_of(t.functions[2].params), (V{ValType::I64}));
         // The function with the signature of "(type 1)" gets it filled in.
         EXPECT_EQ(t.functions[0].type_index, std::nullopt);
       }},
      {"a repeated name keeps its function and index; the name finds the last",
       "(module (import \"m\" \"f\" (func $f)) (func $f) (func $f (param i32)) (func $g))",
       [](const SymbolTable& t) {
         // Every function with a repeated name keeps its own entry and index.
         EXPECT_EQ(names_of(t.functions), (S{"$f", "$f", "$f", "$g"}));
         EXPECT_EQ(t.functions[3].index, 3u);
         EXPECT_TRUE(t.functions[1].params.empty());
         EXPECT_EQ(types_of(t.functions[2].params), (V{ValType::I32}));
         // The last definition of $f, at index 2, is what a name lookup returns.
         EXPECT_EQ(function_by_name(t, "$f")->index, 2u);
       }},
      {"missing type indices are filled from stand-alone types only",
       "(module (rec (type (func (param i32))) (type (struct))) (type (func (param i32)))"
       " (type (func (result i64))) (func (param i32)) (func (result i64)) (func (param f32)))",
       [](const SymbolTable& t) {
         // The rec group holds types 0 and 1, so (param i32) skips the matching type 0 and takes
         // stand-alone type 2. (result i64) takes type 3, and (param f32) matches nothing.
         EXPECT_EQ(t.functions[0].type_index, 2u);
         EXPECT_EQ(t.functions[1].type_index, 3u);
         EXPECT_EQ(t.functions[2].type_index, std::nullopt);
       }},
      {"imported functions",
       "(module (type $t (func (param i32) (result i32))) (import \"m\" \"a\" (func $a (param f32) (param $p i64)))"
       " (import \"m\" \"b\" (func $b (type $t))) (func $c) (func $d (import \"m\" \"d\") (result f64)))",
       [](const SymbolTable& t) {
         // The inline import $d counts as an import, so it takes index 2 ahead of the defined $c.
         EXPECT_EQ(names_of(t.functions), (S{"$a", "$b", "$d", "$c"}));
         // Param groups flatten in order, and a named group still holds one parameter.
         EXPECT_EQ(types_of(t.functions[0].params), (V{ValType::F32, ValType::I64}));
         EXPECT_EQ(t.functions[0].params[1].index, 1u);
         EXPECT_EQ(t.functions[0].params[1].name, "$p");
         EXPECT_EQ(t.functions[1].results, (V{ValType::I32}));
         EXPECT_EQ(t.functions[1].type_index, 0u);
         EXPECT_TRUE(t.functions[1].has_type_use);
         EXPECT_EQ(t.functions[2].results, (V{ValType::F64}));
         EXPECT_EQ(t.functions[2].index, 2u);
         EXPECT_EQ(t.functions[3].index, 3u);
       }},
      {"imported parameters are numbered one by one across their groups",
       "(module (import \"a\" \"f\" (func $imp (param i32 i64 f32) (param $n i32))))",
       [](const SymbolTable& t) {
         const auto& params = t.functions[0].params;
         ASSERT_EQ(params.size(), 4u);
         // Indices run 0 to 3 with no gap between the unnamed group and $n.
         for (std::uint64_t i = 0; i < params.size(); ++i) EXPECT_EQ(params[i].index, i);
         EXPECT_EQ(params[3].name, "$n");
       }},
      {"implicit signatures: one per new signature, the definitions' own not repeated",
       "(module (type (func (param i32))) (import \"m\" \"f\" (func (param f32)))"
       " (func (param i32)) (func (param i64)) (func (param f32)) (func (type 0)) (func (param i64) (result i32))"
       " (func (type 2) (param i64)) (func (type 4)))",
       [](const SymbolTable& t) {
         // Explicit type 0 is (param i32). The import adds f32 as 1, (param i64) adds 2, and
         // (param i64) (result i32) adds 3. The repeated i32, i64 and f32 signatures and (type 0)
         // add none, giving three.
         EXPECT_EQ(implicit_signature_count(t), 3u);
         EXPECT_EQ(implicit_signature(t, 0), std::nullopt);  // a definition, not implicit
         EXPECT_EQ(implicit_signature(t, 1), (FuncSignature{{ValType::F32}, {}}));
         EXPECT_EQ(implicit_signature(t, 2), (FuncSignature{{ValType::I64}, {}}));
         EXPECT_EQ(implicit_signature(t, 3), (FuncSignature{{ValType::I64}, {ValType::I32}}));
         // Index 4 is past the last implicit signature.
         EXPECT_EQ(implicit_signature(t, 4), std::nullopt);
         // Type uses see the implicit signatures of the functions before them only.
         EXPECT_EQ(t.functions[6].type_index, 2u);
         EXPECT_EQ(t.functions[7].type_index, std::nullopt);
       }},
      {"labels in pre-order",
       "(module (func (block $outer (loop $inner (if (i32.const 0) (then)))) block $b end $b"
       " (try_table $tt) (if $i (i32.const 1) (then))))",
       [](const SymbolTable& t) {
         // Labels follow source pre-order. The unnamed if inside the loop is not listed, so $b
         // comes third.
         const auto& labels = t.functions[0].labels;
         ASSERT_EQ(labels.size(), 5u);
         EXPECT_EQ(labels[0].name, "$outer");
         EXPECT_EQ(labels[0].keyword, "block");
         EXPECT_EQ(labels[1].name, "$inner");
         EXPECT_EQ(labels[1].keyword, "loop");
         EXPECT_EQ(labels[2].name, "$b");
         EXPECT_EQ(labels[3].keyword, "try_table");
         EXPECT_EQ(labels[4].keyword, "if");
       }},
      {"labels inside the operands of plain instructions",
       "(module (func (result i32) (br_if 0 (i32.const 1) (i32.eqz (block $x (result i32) (i32.const 0))))"
       " (drop (loop $l (result i32) (i32.const 2))) i32.const 7 (i32.add (i32.const 1)"
       " (if $c (result i32) (i32.const 1) (then (i32.const 2)) (else (i32.const 3))))))",
       [](const SymbolTable& t) {
         const auto& labels = t.functions[0].labels;
         // Blocks nested inside the operands of br_if, drop and i32.add are still found, in source
         // order.
         ASSERT_EQ(labels.size(), 3u);
         EXPECT_EQ(labels[0].name, "$x");
         EXPECT_EQ(labels[0].keyword, "block");
         EXPECT_EQ(labels[1].name, "$l");
         EXPECT_EQ(labels[1].keyword, "loop");
         EXPECT_EQ(labels[2].name, "$c");
         EXPECT_EQ(labels[2].keyword, "if");
       }},
      {"rows and span",
       "(module\n  (func $a\n    nop)\n  (func $b))",
       [](const SymbolTable& t) {
         // Rows are zero-based: $a starts on row 1 and ends on row 2. start_byte is 8 bytes of
         // "(module\n" plus two spaces, giving 10.
         EXPECT_EQ(t.functions[0].start_line, 1u);
         EXPECT_EQ(t.functions[0].end_line, 2u);
         EXPECT_EQ(t.functions[0].start_byte, 10u);
         // A row inside a function's span, here row 2, finds that function.
         EXPECT_EQ(function_at_line(t, 2)->name, "$a");
         EXPECT_EQ(function_at_line(t, 3)->name, "$b");
         // Range is start row, start column, end row, end column. In "  (func $a" the $ sits at
         // column 8 and the name ends at 10.
         EXPECT_EQ(t.functions[0].name_range, (Range{1, 8, 1, 10}));
       }},
  });
}

// Composite types, subtyping, recursion groups and name resolution inside type definitions.
TEST(TypePass, Table) {
  run_cases({
      {"struct fields",
       "(module (type $a (struct (field $x (mut i32)) (field $y i8 i16))))",
       [](const SymbolTable& t) {
         const auto* s = t.types[0].composite.as_struct();
         ASSERT_TRUE(s);
         // (field $y i8 i16) yields two fields: the name goes on the first and the second is
         // unnamed.
         ASSERT_EQ(s->fields.size(), 3u);
         EXPECT_EQ(s->fields[0].name, "$x");
         EXPECT_EQ(s->fields[0].value_type, ValType::I32);
         EXPECT_TRUE(s->fields[0].is_mutable);
         EXPECT_EQ(s->fields[1].name, "$y");
         EXPECT_EQ(s->fields[1].value_type, ValType::I8);
         EXPECT_EQ(s->fields[2].name, std::nullopt);
         EXPECT_EQ(s->fields[2].value_type, ValType::I16);
       }},
      {"array, sub and final",
       "(module (type (array (mut i8))) (type $t (sub $p (struct))) (type (sub final (func))) (type (func)))",
       [](const SymbolTable& t) {
         // The mut wrapper on an array element sets is_mutable, with packed i8 as the element.
         const auto* a = t.types[0].composite.as_array();
         ASSERT_TRUE(a);
         EXPECT_EQ(a->element, ValType::I8);
         EXPECT_TRUE(a->is_mutable);
         // sub $p records the parent and leaves the type open. sub final closes it, and a bare
         // composite type counts as final.
         EXPECT_EQ(t.types[1].parent, "$p");
         EXPECT_FALSE(t.types[1].is_final);
         EXPECT_TRUE(t.types[2].is_final);
         EXPECT_EQ(t.types[2].parent, std::nullopt);
         EXPECT_TRUE(t.types[3].is_final);
         const auto* f = t.types[3].composite.as_func();
         ASSERT_TRUE(f);
         EXPECT_TRUE(f->params.empty());
         EXPECT_TRUE(f->results.empty());
       }},
      {"function clauses accumulate",
       "(module (type (func (param i32) (param $x i64) (result f32) (result f64))))",
       [](const SymbolTable& t) {
         const auto* f = t.types[0].composite.as_func();
         // Repeated param and result clauses append in order rather than replacing.
         EXPECT_EQ(f->params, (V{ValType::I32, ValType::I64}));
         EXPECT_EQ(f->results, (V{ValType::F32, ValType::F64}));
       }},
      {"a definition sees itself, inside a group or alone",
       "(module (type $l (struct (field (ref $l)))) (rec (type $m (struct (field (ref $m)))))\n"
       "  (type $f (func (result (ref null $f)))))",
       [](const SymbolTable& t) {
         // A type can name itself whether it stands alone or sits in a rec group, resolving to its
         // own index.
         EXPECT_EQ(t.types[0].composite.as_struct()->fields[0].value_type, ValType::ref(0));
         EXPECT_EQ(t.types[1].composite.as_struct()->fields[0].value_type, ValType::ref(1));
         EXPECT_EQ(t.types[2].composite.as_func()->results, (V{ValType::ref_null(2)}));
       }},
      {"group members see each other",
       "(module (rec (type $a (func (param (ref $b)) (result i32))) (type $b (struct))))",
       [](const SymbolTable& t) {
         const auto* f = t.types[0].composite.as_func();
         EXPECT_EQ(f->params, (V{ValType::ref(1)}));
         EXPECT_EQ(f->results, (V{ValType::I32}));
         // Both members share one group number, and each records the group size of 2.
         EXPECT_EQ(t.types[0].rec_group, t.types[1].rec_group);
         EXPECT_EQ(t.types[0].rec_group_size, 2u);
         EXPECT_EQ(t.types[1].rec_group_size, 2u);
         EXPECT_EQ(t.types[1].name, "$b");
       }},
      {"every type name is bound first: a reference to a later definition resolves (the module checks "
       "report it)",
       "(module (type $f (func (param (ref null $s)))) (type $s (struct)))",
       [](const SymbolTable& t) {
         // All type names are bound before fields resolve, so $s written later still resolves to
         // index 1.
         EXPECT_EQ(t.types[0].composite.as_func()->params, (V{ValType::ref_null(1)}));
       }},
      {"comments and annotations between a member's tokens keep its name and parent",
       "(module (rec (type $a (;0;) (sub (array (ref $a)))) (type (@x) $b ;; b\n (sub $a (;p;) (array (ref $b))))))",
       [](const SymbolTable& t) {
         // Interleaved comments and an annotation do not shift the name or parent tokens.
         ASSERT_EQ(t.types.size(), 2u);
         EXPECT_EQ(t.types[0].name, "$a");
         EXPECT_EQ(t.types[0].composite.as_array()->element, ValType::ref(0));
         EXPECT_EQ(t.types[1].name, "$b");
         EXPECT_EQ(t.types[1].parent, "$a");
         EXPECT_EQ(t.types[1].composite.as_array()->element, ValType::ref(1));
         // type_by_name returns a pointer into t.types itself.
         EXPECT_EQ(type_by_name(t, "$b"), &t.types[1]);
       }},
      {"earlier definitions resolve, across clauses",
       "(module (type $s (struct)) (type $f (func (param i32) (param (ref $s)) (result (ref null $s)))))",
       [](const SymbolTable& t) {
         const auto* f = t.types[1].composite.as_func();
         EXPECT_EQ(f->params, (V{ValType::I32, ValType::ref(0)}));
         EXPECT_EQ(f->results, (V{ValType::ref_null(0)}));
       }},
      {"array element resolves",
       "(module (type $s (struct)) (type (array (mut (ref null $s)))))",
       [](const SymbolTable& t) { EXPECT_EQ(t.types[1].composite.as_array()->element, ValType::ref_null(0)); }},
      {"group numbers and indices",
       "(module (type (func)) (rec) (rec (type (func))) (type (func)))",
       [](const SymbolTable& t) {
         // The empty (rec) uses group number 1 but adds no type, so the groups are 0, 2 and 3
         // while type indices stay 0 to 2.
         ASSERT_EQ(t.types.size(), 3u);
         EXPECT_EQ(t.types[0].rec_group, 0u);
         EXPECT_EQ(t.types[1].rec_group, 2u);
         EXPECT_EQ(t.types[2].rec_group, 3u);
         EXPECT_EQ(t.types[2].index, 2u);
       }},
      {"names and lines",
       "(module\n  (type $a (func))\n  (rec\n    (type $b (struct))))",
       [](const SymbolTable& t) {
         // $b inside a rec group is still indexed consecutively, as 1.
         EXPECT_EQ(type_by_name(t, "$b")->index, 1u);
         EXPECT_EQ(t.types[0].start_line, 1u);
         EXPECT_EQ(t.types[1].start_line, 3u);
         // The row is 3, and in "    (type $b" the $ is at column 10 and the name ends at 12.
         EXPECT_EQ(t.types[1].name_range, (Range{3, 10, 3, 12}));
       }},
  });
}

// How the comments above a function become its doc text.
TEST(DocComments, Table) {
  run_cases({
      {"two line comments, a blank line, then the function",
       "(module\n  (memory 1)\n\n  ;; a\n  ;; b\n\n  (func $f))",
       [](const SymbolTable& t) { EXPECT_EQ(t.functions[0].doc, "a\nb"); }},
      {"two blank lines break the block",
       "(module\n  ;; far\n\n\n  ;; near\n  (func $f))",
       [](const SymbolTable& t) { EXPECT_EQ(t.functions[0].doc, "near"); }},
      {"a block comment directly above",
       "(module\n  (; first\n   * second ;)\n  (func $f))",
       [](const SymbolTable& t) { EXPECT_EQ(t.functions[0].doc, "first\nsecond"); }},
      {"an empty comment contributes nothing",
       "(module\n  ;;\n  (func $f))",
       [](const SymbolTable& t) { EXPECT_EQ(t.functions[0].doc, std::nullopt); }},
      {"the doc marker goes whole",
       "(module\n  ;;; doc\n  (func $f)\n\n  ;; second\n  (func $g))",
       [](const SymbolTable& t) {
         // The third semicolon of ;;; is removed with the marker, not kept in the text.
         EXPECT_EQ(t.functions[0].doc, "doc");
         EXPECT_EQ(t.functions[1].doc, "second");
       }},
      {"a doc comment block ends at any module field",
       ";; doc a\n(func $a)\n;; doc b\n(func $b)\n;; doc c\n(func $c)\n;; doc d\n(type (func))\n(func $d)",
       [](const SymbolTable& t) {
         // Fields written with no enclosing module work too. The (type (func)) between "doc d" and
         // $d takes that comment, so $d gets none.
         EXPECT_EQ(t.functions[0].doc, "doc a");
         EXPECT_EQ(t.functions[1].doc, "doc b");
         EXPECT_EQ(t.functions[2].doc, "doc c");
         EXPECT_EQ(t.functions[3].doc, std::nullopt);
       }},
      {"a function without a comment of its own has none",
       "(module\n  ;; doc a\n  (func $a)\n  (func $b)\n\n  (func $c))",
       [](const SymbolTable& t) {
         // Only comments directly above a function attach. $b and $c inherit nothing from $a.
         EXPECT_EQ(t.functions[0].doc, "doc a");
         EXPECT_EQ(t.functions[1].doc, std::nullopt);
         EXPECT_EQ(t.functions[2].doc, std::nullopt);
       }},
      {"a function on row 0 has none",
       "(func $f) ;; trailing\n(func $g)",
       [](const SymbolTable& t) {
         // A function on row 0 has nothing above it. The trailing comment after $f sits on the row
         // above $g, so it becomes $g's doc.
         EXPECT_EQ(t.functions[0].doc, std::nullopt);
         EXPECT_EQ(t.functions[1].doc, "trailing");
       }},
  });
}

// How the document splits into module tables and what range each table covers.
TEST(ModuleSymbols, OnePerModuleOrOneForTheRoot) {
  {
    // Empty text still gives one empty table, spanning the root node.
    ParsedTree doc("");
    auto modules = collect_module_symbols(doc.tree, doc.text);
    ASSERT_EQ(modules.size(), 1u);
    EXPECT_TRUE(modules[0].table.functions.empty());
    EXPECT_EQ(modules[0].range, node_range(doc.root()));
  }
  {
    // Each module gets its own table. The second spans row 1 from column 0 to 31, the full length
    // of its text.
    ParsedTree doc("(module $a (func $f))\n(module $b (func $g) (func $h))");
    auto modules = collect_module_symbols(doc.tree, doc.text);
    ASSERT_EQ(modules.size(), 2u);
    EXPECT_EQ(names_of(modules[0].table.functions), (S{"$f"}));
    EXPECT_EQ(names_of(modules[1].table.functions), (S{"$g", "$h"}));
    EXPECT_EQ(modules[1].range, (Range{1, 0, 1, 31}));
  }
  {
    // Bare fields with no module wrapper form one table for the whole root.
    ParsedTree doc("(func $f) (global $g i32 (i32.const 0))");
    auto modules = collect_module_symbols(doc.tree, doc.text);
    ASSERT_EQ(modules.size(), 1u);
    EXPECT_EQ(names_of(modules[0].table.globals), (S{"$g"}));
    EXPECT_EQ(modules[0].range, node_range(doc.root()));
  }
  // A null tree yields no tables at all.
  EXPECT_TRUE(collect_module_symbols(nullptr, "").empty());
}

// A function body with blocks nested 100000 deep must still be collected in full.
TEST(ModuleSymbols, DeepNestingDoesNotOverflow) {
  std::string text = "(module (func $f";
  constexpr int DEPTH = 100000;
  // Every nested block reuses the name $l; each one still counts as a separate label.
  for (int i = 0; i < DEPTH; ++i) text += " (block $l";
  for (int i = 0; i < DEPTH; ++i) text += ")";
  text += "))";
  ParsedTree doc(text);
  auto modules = collect_module_symbols(doc.tree, doc.text);
  ASSERT_EQ(modules.size(), 1u);
  ASSERT_EQ(modules[0].table.functions.size(), 1u);
  // One label per nested block is expected, exactly DEPTH of them.
  EXPECT_EQ(modules[0].table.functions[0].labels.size(), static_cast<std::size_t>(DEPTH));
}

}  // namespace
}  // namespace quarnel
