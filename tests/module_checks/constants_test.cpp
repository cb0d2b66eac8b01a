// Module checks of constant expressions: what initialisers and offsets may
// contain, the types they produce and the globals they may read.

#include <pthread.h>

#include "module_cases.h"

namespace quarnel::module_checks_test {
namespace {

// Each case lists every finding check_module should give, in the order it gives them. run_cases
// compares whole vectors, so a missing, extra or reordered finding fails, and every expected
// finding carries severity 1.
TEST(ModuleConstants, ConstantInstructionsOnly) {
  // In the first case, call_indirect gets the lowercase message with the code
  // constant-expression-required, while the other instructions get the capitalised message with no
  // code. The flat block is reported as a block. The folded block holding only i32.const 0 passes,
  // and inside the last folded block the i32.clz is what gets reported. In the second case the
  // element expression's text first appears in the table, hence occurrence 1. The data offset gets
  // a type mismatch on its whole field as well as the i32.eqz finding.
  run_cases({
      {"non-constant instructions, calls and flat blocks; a folded block is searched inside",
       "(module\n"
       "  (type (func (result i32)))\n"
       "  (global i32 (i32.div_s (i32.const 1) (i32.const 1)))\n"
       "  (global i32 (call_indirect (type 0) (i32.const 0)))\n"
       "  (global i32 block (result i32) i32.const 0 end)\n"
       "  (global i32 (block (result i32) (i32.const 0)))\n"
       "  (global i32 (block (result i32) (i32.clz (i32.const 0)))))",
       {{"Constant expression required, but found 'i32.div_s'", "i32.div_s (i32.const 1) (i32.const 1)"},
        {"constant expression required", "call_indirect (type 0) (i32.const 0)", "constant-expression-required"},
        {"Constant expression required, but found block instruction", "block (result i32) i32.const 0 end"},
        {"Constant expression required, but found 'i32.clz'", "i32.clz (i32.const 0)"}}},
      {"offsets, element expressions and table values",
       "(module (memory 1) (table 1 funcref (ref.as_non_null (ref.null func)))\n"
       "  (data (offset i32.const 0 i32.eqz) \"\")\n"
       "  (elem (i32.const 0) funcref (ref.as_non_null (ref.null func))))",
       {{"Constant expression required, but found 'ref.as_non_null'", "ref.as_non_null (ref.null func)"},
        {"Constant expression required, but found 'i32.eqz'", "i32.eqz"},
        {"Constant expression required, but found 'ref.as_non_null'", "ref.as_non_null (ref.null func)", "", 1},
        {"type mismatch", "(data (offset i32.const 0 i32.eqz) \"\")", "type-mismatch"}}},
      {"a table's flat initial value",
       "(module (func) (table 1 funcref ref.null func ref.as_non_null) (table 1 funcref call 0 ref.func 0))",
       {{"Constant expression required, but found 'ref.as_non_null'", "ref.as_non_null"},
        {"Constant expression required, but found 'call'", "call 0"},
        {"type mismatch", "(table 1 funcref ref.null func ref.as_non_null)", "type-mismatch"},
        {"type mismatch", "(table 1 funcref call 0 ref.func 0)", "type-mismatch"}}},
  });
}

// Indices count the import first: $i is 0, $m 1, $a 2, $b 3, $c 4, $d 5 and $e 6. A global may
// read only globals before it, so $c reading itself is unknown global 4, and $d reading the later
// $e is unknown global 6. Each of these two findings is expected twice, as a repeated pair.
// Reading the immutable import passes. Reading the mutable $m gets the message with no code.
TEST(ModuleConstants, GlobalReads) {
  // In the second case the defined $g is index 1, after the import, and a table's value may read
  // imports only, so both reads fail. The flat read is occurrence 1 because the folded one holds
  // the same words first. The third case expects nothing at all.
  run_cases({
      {"mutable, own and later globals; an imported global comes first",
       "(module\n"
       "  (import \"a\" \"g\" (global $i i32))\n"
       "  (global $m (mut i32) (i32.const 0))\n"
       "  (global $a i32 (global.get $i))\n"
       "  (global $b i32 (global.get $m))\n"
       "  (global $c i32 (global.get $c))\n"
       "  (global $d i32 global.get 6)\n"
       "  (global $e i32 (i32.const 0)))",
       {{"constant expression required: global.get of mutable global", "global.get $m"},
        {"unknown global 4", "global.get $c", "unknown-global"},
        {"unknown global 6", "global.get 6", "unknown-global"},
        {"unknown global 4", "global.get $c", "unknown-global"},
        {"unknown global 6", "global.get 6", "unknown-global"}}},
      {"a table's initial value reads imported globals only",
       "(module (import \"a\" \"g\" (global $i funcref)) (global $g funcref (ref.null func))\n"
       "  (table 1 funcref (global.get $i)) (table 1 funcref (global.get $g)) (table 1 funcref global.get $g))",
       {{"unknown global 1", "global.get $g", "unknown-global"},
        {"unknown global 1", "global.get $g", "unknown-global", 1}}},
      {"segment offsets and element expressions read every global",
       "(module (global $g i32 (i32.const 0)) (global $f funcref (ref.null func)) (table 2 funcref) (memory 1)\n"
       "  (data (global.get $g) \"\") (elem (global.get $g) funcref (global.get $f)))",
       {}},
  });
}

// Offsets follow the index type of their target: the i32 data offset into the 64-bit memory
// mismatches, while the i64 element offset into the 64-bit table passes. A global with no
// initialiser mismatches, and so does one that leaves two i32 values. Adding those two values with
// i32.add leaves one value and passes. ref.null func fits no externref table, folded or flat, and
// two nulls leave one value too many.
TEST(ModuleConstants, InitialiserTypes) {
  // Only the func null stored into (ref null $s) mismatches. ref.func of a typed function,
  // struct.new (folded or flat) and ref.i31 into anyref all fit.
  run_cases({
      {"global, offset and table value types",
       "(module\n"
       "  (memory i64 1)\n"
       "  (table i64 1 funcref)\n"
       "  (global i32 (i64.const 0))\n"
       "  (global i64)\n"
       "  (global i32 i32.const 1 i32.const 2)\n"
       "  (global i32 i32.const 1 i32.const 2 i32.add)\n"
       "  (global i64 (i64.add (i64.const 1) (i64.const 2)))\n"
       "  (data (i32.const 0) \"\")\n"
       "  (elem (i64.const 0) func)\n"
       "  (table 1 externref (ref.null func))\n"
       "  (table 1 externref ref.null func)\n"
       "  (table 1 funcref ref.null func ref.null func)\n"
       "  (table 1 anyref i32.const 1 ref.i31))",
       {{"type mismatch", "(global i32 (i64.const 0))", "type-mismatch"},
        {"type mismatch", "(global i64)", "type-mismatch"},
        {"type mismatch", "(global i32 i32.const 1 i32.const 2)", "type-mismatch"},
        {"type mismatch", "(data (i32.const 0) \"\")", "type-mismatch"},
        {"type mismatch", "(table 1 externref (ref.null func))", "type-mismatch"},
        {"type mismatch", "(table 1 externref ref.null func)", "type-mismatch"},
        {"type mismatch", "(table 1 funcref ref.null func ref.null func)", "type-mismatch"}}},
      {"reference types of typed functions, structs and nulls",
       "(module (type $ft (func)) (type $s (struct (field i32)))\n"
       "  (func $f (type $ft))\n"
       "  (global (ref null $ft) (ref.func $f))\n"
       "  (global (ref $s) (struct.new $s (i32.const 1)))\n"
       "  (global (ref $s) i32.const 1 struct.new $s)\n"
       "  (global anyref (ref.i31 (i32.const 1)))\n"
       "  (global (ref null $s) (ref.null $s))\n"
       "  (global (ref null $s) (ref.null func)))",
       {{"type mismatch", "(global (ref null $s) (ref.null func))", "type-mismatch"}}},
  });
}

// The document decides how deep expressions nest; the checks must not need
// stack in proportion. They run here on a thread with a small stack.
TEST(ModuleConstants, DeepInitialisersNeedLittleStack) {
  // Job carries both the input and the output because the thread entry receives a single void*.
  // findings is read only after pthread_join.
  struct Job {
    std::string text;
    std::vector<Finding> findings;
  };
  Job job;
  // The text opens the module and the global, then adds depth folded i32.add levels, each leaving
  // one parenthesis open. append(depth, ')') closes the adds and the final "))" closes the global
  // and the module, so the parse has no error.
  job.text = "(module (global i32 ";
  const int depth = 20000;
  for (int i = 0; i < depth; ++i) job.text += "(i32.add (i32.const 1) ";
  // The innermost i32.div_s is the only non-constant instruction, so exactly one finding is
  // expected however deep it sits.
  job.text += "(i32.div_s (i32.const 1) (i32.const 1))";
  job.text.append(depth, ')');
  job.text += "))";

  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  // 512 * 1024 = 524288 bytes spread over 20000 levels leaves about 26 bytes per level for parsing
  // and checking together. Anything that recursed once per level with a real frame would run out
  // of stack.
  pthread_attr_setstacksize(&attributes, 512 * 1024);
  pthread_t thread;
  // A lambda without captures converts to the plain function pointer that pthread_create takes.
  auto run = [](void* arg) -> void* {
    auto* j = static_cast<Job*>(arg);
    j->findings = module_check_findings(j->text);
    return nullptr;
  };
  // ASSERT_EQ ends the test if the thread was not created, so pthread_join is reached only with a
  // started thread.
  ASSERT_EQ(pthread_create(&thread, &attributes, run, &job), 0);
  // job lives on this stack and the thread writes job.findings. Joining first puts that write
  // before the comparison below.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  // The expected finding is built here rather than through run_cases: empty code, severity 1, and
  // the range of occurrence 0 of the division's text within the generated source.
  std::vector<Finding> expected{{"Constant expression required, but found 'i32.div_s'", "", 1,
                                 span(job.text, "i32.div_s (i32.const 1) (i32.const 1)", 0)}};
  EXPECT_EQ(job.findings, expected);
}

}  // namespace
}  // namespace quarnel::module_checks_test
