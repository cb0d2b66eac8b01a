// Valid WebAssembly 3.0 texts in forms that printers, optimisers and
// assemblers write and the test suite hardly uses: table initial values
// written flat, explicit 32-bit address types, and type uses followed by
// inline groups. Each must give no finding at all: no syntax error, no
// check's finding, no error of the reference parser.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "diagnostics_core/diagnostics.h"
#include "diagnostics_core/recovered_syntax.h"
#include "native/server/delayed_diagnostics.h"
#include "parser/module_symbols.h"
#include "support/parsed.h"

namespace quarnel::corpus_checks {
namespace {

using test_support::parse_tree;

// Pairs a short label with one module text, so a failure can be traced to its case by name.
struct ValidText {
  const char* name;
  // A whole module as it would stand in a document; long cases run over several lines through
  // embedded newlines.
  const char* text;
};

// Each entry is checked on its own against all three finding sources, so the order of the entries
// does not matter and a new entry is one more case in the single test below. The three groups are
// the flat table initial values, the explicit i32 address types and the type uses followed by
// inline param or result groups.
const ValidText VALID_TEXTS[] = {
    // A table's initial value.
    {"flat ref.func into a non-nullable table", "(module (func $d) (table 10 (ref func) ref.func $d))"},
    {"folded ref.func into a non-nullable table", "(module (func $d) (table 10 (ref func) (ref.func $d)))"},
    {"flat initial value of a 64-bit table", "(module (func $d) (table i64 10 (ref func) ref.func $d))"},
    {"flat initial value of an exported table",
     "(module (func $d) (table $t (export \"t\") 1 2 funcref ref.func $d))"},
    {"flat null into a nullable table", "(module (table 1 funcref ref.null func))"},
    {"flat sequence of two instructions", "(module (table 2 anyref i32.const 7 ref.i31))"},
    {"folded operand and flat instruction", "(module (table 2 i31ref (i32.const 7) ref.i31))"},
    {"flat struct.new", "(module (type $s (struct (field i32))) (table 1 (ref $s) i32.const 1 struct.new $s))"},
    {"flat global.get of an imported global",
     "(module (import \"m\" \"g\" (global $g (ref func))) (table 1 (ref func) global.get $g))"},
    {"table.get from a table with a flat initial value",
     "(module (func $d) (table $t 3 (ref func) ref.func $d)\n"
     "  (func (result (ref func)) (table.get $t (i32.const 0))))"},

    // Explicit 32-bit address types.
    {"memory", "(module (memory i32 1))"},
    {"table", "(module (table i32 3 funcref))"},
    {"memory with limits, sharing and an export", "(module (memory (export \"m\") i32 1 2 shared))"},
    {"memory with inline data", "(module (memory i32 (data \"x\")) (func (drop (i32.load8_u (i32.const 0)))))"},
    {"table with inline elements", "(module (func $f) (table i32 funcref (elem $f)))"},
    {"table with a flat initial value", "(module (func $f) (table i32 1 funcref ref.func $f))"},
    {"imported table", "(module (import \"m\" \"t\" (table i32 1 funcref)))"},
    {"imported memory", "(module (import \"m\" \"m\" (memory i32 1 2)))"},
    {"inline-imported memory and table",
     "(module (memory (import \"m\" \"m\") i32 1) (table (import \"m\" \"t\") i32 1 externref))"},
    {"i32 addresses into an explicit i32 memory and table",
     "(module (memory i32 1) (table i32 1 funcref)\n"
     "  (func (i32.store (i32.const 0) (i32.const 1)) (drop (table.get (i32.const 0)))\n"
     "    (drop (memory.grow (i32.const 1))) (drop (table.size))))"},
    {"beside a 64-bit memory",
     "(module (memory $a i32 1) (memory $b i64 1)\n"
     "  (func (drop (i32.load $a (i32.const 0))) (drop (i32.load $b (i64.const 0)))))"},

    // A type use followed by inline groups.
    {"imported function with parameters",
     "(module (type $t (func (param i32))) (import \"\" \"\" (func (type $t) (param i32))))"},
    {"imported function with parameters and results, called",
     "(module (type $t (func (param i32) (result i64)))\n"
     "  (import \"m\" \"f\" (func $f (type $t) (param $x i32) (result i64)))\n"
     "  (func (result i64) (call $f (i32.const 1))))"},
    {"imported function with results only",
     "(module (type $t (func (result i32))) (import \"\" \"\" (func (type $t) (result i32))))"},
    {"imported function typed by index",
     "(module (type (func (param i32 f64))) (import \"\" \"\" (func (type 0) (param i32) (param f64))))"},
    {"imported tag", "(module (type $t (func (param i32))) (import \"\" \"\" (tag (type $t) (param i32))))"},
    {"defined tag", "(module (type $t (func (param i32))) (tag $e (type $t) (param i32)))"},
    {"function with inline export and import",
     "(module (type $t (func (param i32) (result i32)))\n"
     "  (func (export \"e\") (import \"m\" \"n\") (type $t) (param i32) (result i32)))"},
    {"folded call_indirect",
     "(module (type $t (func (param i32) (result i32))) (table 1 funcref)\n"
     "  (func (result i32) (call_indirect (type $t) (param i32) (result i32) (i32.const 1) (i32.const 0))))"},
    {"flat call_indirect",
     "(module (type $t (func (param i32) (result i32))) (table 1 funcref)\n"
     "  (func (result i32) i32.const 1 i32.const 0 call_indirect (type $t) (param i32) (result i32)))"},
    {"block types",
     "(module (type $t (func (param i32) (result i32)))\n"
     "  (func (param i32) (result i32) local.get 0 block (type $t) (param i32) (result i32) end\n"
     "    (loop (type $t) (param i32) (result i32)) (if (type $t) (param i32) (result i32) (i32.const 1)\n"
     "      (then) (else))))"},
};

// Every finding a document gets: syntax, checks, reference parser.
std::vector<std::string> all_findings(const std::string& text) {
  // One parse serves both the syntax pass and the semantic pass, so both see the same tree.
  const test_support::Tree tree = parse_tree(text);
  // Only the messages are kept, not the severities, so a warning or a hint fails a case just as an
  // error does.
  std::vector<std::string> found;
  // Syntax findings come first, then the checks' findings, then the reference parser's; a failure
  // prints them in that order, which shows where each message came from.
  for (const DiagnosticRecord& d : document_syntax_diagnostics(tree.get(), text, text, nullptr)) found.push_back(d.message);
  // The symbol tables are built from the same tree and text the checks then run on.
  for (const DiagnosticRecord& d : compute_semantic_diagnostics(tree.get(), text, collect_module_symbols(tree.get(), text)))
    found.push_back(d.message);
  // An empty optional means the reference parser accepted the text; when it rejects the text it
  // adds at most one message here.
  if (std::optional<lsp::Diagnostic> reference = reference_parser_diagnostic(text)) found.push_back(reference->message);
  return found;
}

// Every entry runs through the same all_findings call, so each case is held to syntax, checks and
// reference parser together.
TEST(Wasm3SyntaxForms, ValidTextsGetNoFinding) {
  for (const ValidText& valid : VALID_TEXTS) {
    // EXPECT rather than ASSERT lets the loop go on, so one run reports every failing text;
    // comparing with an empty vector makes a failure print each found message next to the case's
    // name and text.
    EXPECT_EQ(all_findings(valid.text), std::vector<std::string>{}) << valid.name << "\n" << valid.text;
  }
}

}  // namespace
}  // namespace quarnel::corpus_checks
