// Random edit sequences over modules of the WebAssembly test suite and
// generated modules. After every edit the lists that the server's change
// path publishes (the analysis of a change, given the document's previous
// state and the edited old tree) must equal, byte for byte, the lists of a
// full analysis of the same text and tree. And when a parse from scratch of
// the text has no syntax error, its full analysis must give the same lists
// too (with errors, tree-sitter's recovery may differ between the two
// parses, so the lists may too).
//
// The change path takes from the previous analysis each unit of the module
// (a child of the node that holds its fields) whose text and context are
// the same: a body edit of error-free text must reuse every other unit
// (counted per kind), and the symbol tables put together from the earlier
// readings must equal those built from the new text.
//
// QUARNEL_INCREMENTAL_EDITS sets the number of edits per module (30 unless
// set) and QUARNEL_INCREMENTAL_SEEDS the number of seeds (2): a longer run
// offline is, for example, 2000 and 8.

#include <gtest/gtest.h>
#include <tree_sitter/api.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/script_modules.h"
#include "diagnostics_core/tree_sitter.h"
#include "generator/shapes.h"
#include "generator/wat_generator.h"
#include "incremental/edit_generator.h"
#include "native/server/parse_pipeline.h"
#include "native/server/positions.h"
#include "native/server/protocol_diagnostics.h"
#include "parser/field_recovery.h"
#include "parser/module_symbols.h"
#include "support/full_analysis.h"
#include "tree_sitter_bindings/parser.h"
#include "utils/position.h"
#include "utils/text_edit.h"

namespace quarnel {
namespace {

const std::string URI = "file:///incremental.wat";

std::size_t setting(const char* name, std::size_t otherwise) {
  const char* set = std::getenv(name);
  return set ? std::strtoull(set, nullptr, 10) : otherwise;
}

DocumentState new_state(std::string text) {
  DocumentState state;
  state.uri = state.key = URI;
  state.generation = 1;
  state.text = std::make_shared<const std::string>(std::move(text));
  return state;
}

// The analysis under test: the document's next state from its previous
// state, the old tree with the edit recorded and the edit, as the change
// path makes it.
DocumentState analyse_change(const DocumentState& previous, std::string text, const TreeHandle& edited_tree,
                             const TSInputEdit& edit) {
  DocumentState next = new_state(std::move(text));
  next.generation = previous.generation + 1;
  parse_document(next, &edited_tree, &previous, edit_difference(edit));
  return next;
}

// Whether the analysis took every unit but `checked` from the previous one.
bool reused_all_but(const DocumentState& state, std::size_t checked) {
  return state.memo && state.units > 0 && state.reused_units + checked >= state.units;
}

// The symbol tables the change path published against those of the text.
void expect_same_tables(const DocumentState& state, const std::string& text, const std::string& where) {
  // Read, as the analysis reads them, from the text with its broken fields repaired.
  const FieldRecovery* recovery = state.tree.recovery();
  const std::string analysed = recovery ? apply_patches(text, recovery->patches) : text;
  const std::vector<ModuleSymbols> built = collect_module_symbols(state.tree.get(), analysed, recovery);
  ASSERT_EQ(state.modules->size(), built.size()) << where;
  for (std::size_t i = 0; i < built.size(); ++i) {
    const SymbolTable& got = (*state.modules)[i].table;
    const SymbolTable& want = built[i].table;
    EXPECT_TRUE(got.functions == want.functions) << where << ": functions";
    EXPECT_TRUE(got.globals == want.globals && got.tables == want.tables && got.memories == want.memories &&
                got.types == want.types && got.tags == want.tags && got.data == want.data && got.elems == want.elems)
        << where << ": other entries";
    EXPECT_TRUE(got == want) << where << ": names or signatures";
    EXPECT_EQ((*state.modules)[i].range, built[i].range) << where;
  }
}

std::string full_analysis(const TSTree* tree, const std::string& text, const FieldRecovery* recovery = nullptr) {
  return testing_support::full_analysis_body(URI, tree, text, recovery);
}

std::string published(const DocumentState& state) { return testing_support::published_body(URI, state); }

// The byte range [start, end) of the text as the LSP range an editor sends.
lsp::Range lsp_range(const std::string& text, std::size_t start, std::size_t end) {
  const TextPoint a = point_at_offset(text, start);
  const TextPoint b = point_at_offset(text, end);
  return range_to_lsp(text, Range{a.line, a.column, b.line, b.column});
}

// A script with every command form: modules by name and not, module
// definitions, instances, binary and quoted modules, actions, registers and
// assertions with their modules (one with a finding that is not published),
// and a finding in a module of its own.
const std::string SCRIPT =
    "(module $A\n"
    "  (func (export \"f\") (param i32) (result i32) local.get 0 i32.const 1 i32.add)\n"
    "  (global (export \"g\") i64 (i64.const 7)))\n"
    "(assert_return (invoke \"f\" (i32.const 41)) (i32.const 42))\n"
    "(assert_return (get \"g\") (i64.const 7))\n"
    "(module definition $D (func (export \"d\")))\n"
    "(module instance $I $D)\n"
    "(module $B binary \"\\00asm\" \"\\01\\00\\00\\00\")\n"
    "(register \"b\" $B)\n"
    "(module quote \"(func $q (; in a string ;))\")\n"
    "(assert_invalid (module (func (result i32) (i64.const 0))) \"type mismatch\")\n"
    "(assert_trap (module (func $s unreachable) (start $s)) \"unreachable\")\n"
    "(module $C\n"
    "  (func $h call $nope)\n"
    "  (func $k (result f32) (f32.const nan:0x1)))\n"
    "(assert_return (invoke $C \"k\") (either (f32.const nan:canonical) (f32.const 1)))\n";

// Any number of units may be checked again.
constexpr std::size_t ANY_UNITS = SIZE_MAX;

// A replacement of the first occurrence of `find`.
struct Replacement {
  std::string find;
  std::string replacement;
};

// `state`, the state of `text`, after the first `r.find` of `text` is
// replaced, analysed as the change path analyses it; `text` becomes the
// edited text. False when `r.find` is not in the text.
bool replace_first(DocumentState& state, std::string& text, const Replacement& r) {
  const std::size_t at = text.find(r.find);
  if (at == std::string::npos) return false;
  TreeHandle tree = state.tree;
  const TSInputEdit edit = apply_range_change(text, at, at + r.find.size(), r.replacement);
  tree.edit(edit);
  state = analyse_change(state, text, tree, edit);
  return true;
}

// The first `find` of `text` replaced, analysed from the state of `text` as
// the change path analyses it: it checks at most `checked` units again, and
// publishes the lists and tables of a full analysis. The `earlier`
// replacements are analysed first, each from the state before it.
void expect_replacement(std::string text, const std::string& find, const std::string& replacement,
                        std::size_t checked, const std::string& name, const std::vector<Replacement>& earlier = {}) {
  DocumentState state = new_state(text);
  parse_document(state, nullptr);
  ASSERT_TRUE(state.memo) << "the text keeps its analysis per unit";
  for (const Replacement& r : earlier) ASSERT_TRUE(replace_first(state, text, r)) << r.find;
  ASSERT_TRUE(replace_first(state, text, Replacement{find, replacement})) << find;
  if (checked != ANY_UNITS) EXPECT_TRUE(reused_all_but(state, checked)) << state.reused_units << " of " << state.units;
  EXPECT_EQ(published(state), full_analysis(state.tree.get(), text, state.tree.recovery()));
  expect_same_tables(state, text, name);
}

struct Counts {
  std::map<incremental::EditKind, std::size_t> edits;
  // The units of the module after each edit, and those reused.
  std::map<incremental::EditKind, std::size_t> units;
  std::map<incremental::EditKind, std::size_t> reused_units;
  // Edits of error-free text that leave it free of errors, and those of
  // them after which every unit but the edited one was reused.
  std::map<incremental::EditKind, std::size_t> clean;
  std::map<incremental::EditKind, std::size_t> clean_reused;
  std::vector<std::string> clean_body_whole;  // where a body edit rechecked more
  std::size_t fresh_compared = 0;  // edits after which a fresh parse had no error
  std::size_t reopened = 0;        // texts opened afresh after a broken streak
};

// Runs `edits` random edits of `text`; every difference is a test failure.
// A text that stays broken this many edits in a row is opened afresh from
// the original, so that most edits meet text that parses.
constexpr std::size_t BROKEN_STREAK = 10;

void run_edits(const std::string& name, const std::string& original, std::uint64_t seed, std::size_t edits,
               Counts& counts) {
  std::unique_ptr<TSParser, decltype(&ts_parser_delete)> parser(create_parser(), ts_parser_delete);
  std::string text = original;
  DocumentState state = new_state(text);
  parse_document(state, nullptr);
  ASSERT_TRUE(state.tree) << name;
  incremental::EditGenerator generator(seed);
  std::size_t broken = 0;
  for (std::size_t i = 0; i < edits; ++i) {
    if (broken == BROKEN_STREAK) {
      text = original;
      state = new_state(text);
      parse_document(state, nullptr);
      broken = 0;
      ++counts.reopened;
    }
    const incremental::TextEdit edit = generator.next(text);
    ++counts.edits[edit.kind];
    TreeHandle edited_tree = state.tree;
    const lsp::Range range = lsp_range(text, edit.start, edit.end);
    const TSInputEdit input_edit =
        apply_range_change(text, position_to_offset(text, range.start), position_to_offset(text, range.end), edit.text);
    edited_tree.edit(input_edit);
    DocumentState next = analyse_change(state, text, edited_tree, input_edit);
    ASSERT_EQ(*next.text, text) << name;
    ASSERT_TRUE(next.tree) << name;
    const std::string got = published(next);
    const std::string where = name + ", seed " + std::to_string(seed) + ", edit " + std::to_string(i) + " (" +
                              std::string(incremental::edit_kind_name(edit.kind)) + ")";
    ASSERT_EQ(got, full_analysis(next.tree.get(), text, next.tree.recovery())) << where;
    counts.units[edit.kind] += next.units;
    counts.reused_units[edit.kind] += next.reused_units;
    const bool clean = !ts_node_has_error(state.tree.root_node()) && !ts_node_has_error(next.tree.root_node()) &&
                       !state.tree.recovery() && !next.tree.recovery();
    if (clean) {
      ++counts.clean[edit.kind];
      if (reused_all_but(next, 1)) ++counts.clean_reused[edit.kind];
      else if (edit.kind == incremental::EditKind::Body) counts.clean_body_whole.push_back(where);
    }
    // The reference index, made ready after some edits only, so that pieces
    // are also shared through states that never built them.
    if (i % 3 == 0) EXPECT_TRUE(testing_support::same_reference_sites(next)) << where;
    if (next.reused_units > 0) {
      expect_same_tables(next, text, where);
      if (::testing::Test::HasFailure()) return;
    }
    TreeHandle fresh(parse_text(parser.get(), nullptr, text));
    broken = ts_node_has_error(fresh.root_node()) ? broken + 1 : 0;
    if (broken == 0) {
      ++counts.fresh_compared;
      ASSERT_EQ(got, full_analysis(fresh.get(), text))
          << name << ", seed " << seed << ", edit " << i << ": the incremental tree's lists differ from a fresh parse's";
    }
    state = std::move(next);
  }
}

// A few modules of the test suite of different kinds, and generated ones.
std::vector<std::pair<std::string, std::string>> seed_modules() {
  std::vector<std::pair<std::string, std::string>> modules;
  for (const char* file : {"func.wast", "global.wast", "call_indirect.wast", "type-rec.wast", "ref_func.wast",
                           "block.wast", "exports.wast", "elem.wast"}) {
    const std::string path = std::string(QUARNEL_CORPUS_DIR) + "/" + file;
    std::ifstream in(path);
    if (!in) continue;
    const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The largest valid module of the script: the one with the most fields.
    const test_support::ScriptModule* largest = nullptr;
    std::vector<test_support::ScriptModule> all = test_support::script_modules(file, script);
    for (const test_support::ScriptModule& m : all)
      if (m.expectation == test_support::Expectation::Valid && (!largest || m.text.size() > largest->text.size()))
        largest = &m;
    if (largest) modules.emplace_back(file, largest->text);
  }
  modules.emplace_back("generated", bench::generate_wat_module(24 * 1024, 3));
  for (bench::Shape shape : bench::ALL_SHAPES)
    modules.emplace_back(std::string(bench::shape_name(shape)), bench::generate_shape(shape, 8 * 1024));
  return modules;
}

TEST(Incremental, EveryEditPublishesTheFullAnalysis) {
  const std::size_t edits = setting("QUARNEL_INCREMENTAL_EDITS", 30);
  const std::size_t seeds = setting("QUARNEL_INCREMENTAL_SEEDS", 2);
  Counts counts;
  const auto modules = seed_modules();
  ASSERT_GE(modules.size(), 6u);
  for (const auto& [name, text] : modules) {
    for (std::uint64_t seed = 1; seed <= seeds; ++seed) {
      SCOPED_TRACE(name);
      run_edits(name, text, seed, edits, counts);
      if (HasFatalFailure()) return;
    }
  }
  std::string summary;
  for (const auto& [kind, n] : counts.edits)
    summary += std::string(incremental::edit_kind_name(kind)) + " " + std::to_string(n) + " (units reused " +
               std::to_string(counts.reused_units[kind]) + " of " + std::to_string(counts.units[kind]) +
               "; of error-free text " + std::to_string(counts.clean[kind]) + ", " +
               std::to_string(counts.clean_reused[kind]) + " reusing every other unit), ";
  for (std::size_t i = 0; i < counts.clean_body_whole.size() && i < 5; ++i)
    summary += (i == 0 ? "; rechecked more: " : ", ") + counts.clean_body_whole[i];
  std::cout << "[ edits ] " << summary << "; compared with a fresh parse after " << counts.fresh_compared
            << ", reopened " << counts.reopened << " times\n";
  // Every kind of edit was made, and the body edits of error-free text
  // reused every other unit (nearly all: the generator finds bodies by
  // parentheses, and after some comments a "body" edit of its lands in
  // another field).
  using incremental::EditKind;
  EXPECT_EQ(counts.edits.size(), 9u) << summary;
  EXPECT_GT(counts.clean[EditKind::Body], 0u) << summary;
  EXPECT_GE(counts.clean_reused[EditKind::Body] * 50, counts.clean[EditKind::Body] * 49) << summary;
  // Most edits of local declarations, parameter names, comments and blanks
  // of error-free text reuse every other unit too (not those of a function
  // whose name is taken, or of an imported one).
  for (EditKind kind : {EditKind::Locals, EditKind::Comment, EditKind::Blank}) {
    EXPECT_GT(counts.clean[kind], 0u) << summary;
    EXPECT_GE(counts.clean_reused[kind] * 4, counts.clean[kind] * 3) << summary;
  }
}

// Random edits of whole scripts of the test suite (one of modules alone) and
// of a script of every command form: each module of a script is analysed on its own from its
// previous analysis, and every edit publishes what a full analysis does.
// Most body edits of error-free text check no unit of another module again.
TEST(Incremental, ScriptEditsPublishTheFullAnalysis) {
  const std::size_t edits = setting("QUARNEL_INCREMENTAL_EDITS", 30);
  const std::size_t seeds = setting("QUARNEL_INCREMENTAL_SEEDS", 2);
  std::vector<std::pair<std::string, std::string>> scripts;
  for (const char* file : {"exports.wast", "linking.wast", "global.wast", "call_indirect.wast", "data0.wast"}) {
    std::ifstream in(std::string(QUARNEL_CORPUS_DIR) + "/" + file, std::ios::binary);
    if (in) scripts.emplace_back(file, std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  }
  ASSERT_EQ(scripts.size(), 5u);
  scripts.emplace_back("every command form", SCRIPT);
  Counts counts;
  for (const auto& [name, text] : scripts) {
    for (std::uint64_t seed = 1; seed <= seeds; ++seed) {
      SCOPED_TRACE(name);
      run_edits(name, text, seed, edits, counts);
      if (HasFatalFailure()) return;
    }
  }
  using incremental::EditKind;
  EXPECT_GT(counts.clean[EditKind::Body], 0u);
  EXPECT_GE(counts.clean_reused[EditKind::Body] * 10, counts.clean[EditKind::Body] * 9);
}

// Hand-made edits of a script: in a module, in a command, in the module of
// an assertion, and across modules; each publishes what a full analysis
// does and checks only the edited units again.
TEST(Incremental, ScriptEditsRecheckTheirModuleAlone) {
  struct Case {
    const char* name;
    std::string find;
    std::string replacement;
    std::size_t checked;
  };
  const std::vector<Case> cases = {
      {"a body edited in the first module", "local.get 0 i32.const 1 i32.add", "local.get 0 i32.const 2 i32.add", 1},
      {"a body edited in a later module", "call $nope", "call $also_not", 1},
      {"an argument of an assertion changed", "(i32.const 41)", "(i32.const 42)", 0},
      {"a result of an assertion changed", "(get \"g\") (i64.const 7)", "(get \"g\") (i64.const 8)", 0},
      {"the module of assert_invalid edited: its field read again", "(i64.const 0)))", "(i64.const 1)))", 1},
      {"a module's name changed", "(module $B", "(module $BB", 0},
      {"a command inserted between modules", "(register \"b\" $B)", "(register \"b\" $B)\n(get $B \"g\")", 0},
      {"a function inserted into a module", "(func $h", "(func $i)\n  (func $h", 2},
      {"an assertion's keyword changed: its module checked (its field and tokens)", "assert_invalid", "assert_trap",
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_replacement(SCRIPT, c.find, c.replacement, c.checked, c.name);
  }
  // A key typed in the first module's function after edits after it (the
  // module taken whole meanwhile): its function is checked from its
  // checkpoints, read in the last analysis's text.
  DocumentState state = new_state(SCRIPT);
  parse_document(state, nullptr);
  std::string text = SCRIPT;
  ASSERT_TRUE(replace_first(state, text, Replacement{"(i32.const 41)", "(i32.const 40)"}));
  ASSERT_TRUE(replace_first(state, text, Replacement{"(get \"g\") (i64.const 7)", "(get \"g\") (i64.const 9)"}));
  ASSERT_TRUE(replace_first(state, text, Replacement{"i32.const 1 i32.add", "i32.const 3 i32.add"}));
  EXPECT_EQ(state.resumed_units, 1u);
  EXPECT_EQ(published(state), full_analysis(state.tree.get(), text, state.tree.recovery()));
}

// Hand-made body edits around what the random edits rarely meet: line
// ends of "\r\n" and lone "\r", multi-byte text, findings after the edit
// on its rows, two functions on one row, a function whose name is taken.
// Each reuses every other unit and is published as a full analysis
// publishes it.
TEST(Incremental, BodyEditsAcrossLineEndsAndWideText) {
  struct Case {
    const char* name;
    std::string text;
    std::string find;         // the edited bytes: the first occurrence
    std::string replacement;
  };
  const std::string two = "(module\n  (func $a (param $p i32) (local $l i64) nop) (func $b (result i32) i32.const 1)\n"
                          "  (func $c (param $q i32) local.get $unknown drop))\n";
  const std::vector<Case> cases = {
      {"crlf, a row added", "(module\r\n  (func $a (param $p i32)\r\n    nop\r\n    local.get $x drop)\r\n"
                            "  (func $b (param $q i32) local.get $y drop))\r\n",
       "nop", "nop\r\n    nop"},
      {"crlf, a row removed", "(module\r\n  (func $a\r\n    nop\r\n    nop)\r\n  (func $b local.get 9 drop))\r\n",
       "nop\r\n    nop", "nop"},
      {"lone cr", "(module\r  (func $a\r    nop\r    nop)\r  (func $b (param $q i32) local.get $y drop))\r", "nop\r",
       "i32.const 1 drop\r"},
      {"cr joined to a line feed", "(module\r  (func $a\r    nop\r    nop)\r  (func $b local.get 9 drop))\r",
       "nop\r", "nop\r\n"},
      {"a line feed taken from crlf", "(module\r\n  (func $a\r\n    nop\r\n    nop)\r\n  (func $b local.get 9 drop))\r\n",
       "nop\r\n", "nop\r"},
      {"wide text in a comment", "(module\n  (func $a ;; é\n    nop (; ünïcödé ;) nop)\n  (func $b local.get 9 drop))\n",
       "(; ünïcödé ;)", "(; 日本 ;) local.get 3 drop"},
      {"two functions on a row, the first edited", two, "nop", "local.get $zz drop"},
      {"two functions on a row, the second edited", two, "i32.const 1", "i64.const 1"},
      {"a row added before a function on the edit's row", two, "nop", "nop\n  nop"},
      {"a local used at last", "(module\n  (func $a (local $l i32) nop)\n  (func $b (param $q i32)))\n", "nop",
       "local.get $l drop"},
      {"blanks typed right before a field that is not a function",
       "(module\n  (memory 1)\n  (global $g i32 (i32.const 0))\n  (func $f local.get 9 drop))\n", "(global", "  (global"},
      {"the body of a function whose name is taken", "(module\n  (func $a nop)\n  (func $a (param i32) nop))\n",
       "(param i32) nop", "(param i32) local.get 0 drop block $l br $l end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_replacement(c.text, c.find, c.replacement, 1, c.name);
  }
}

// A change of what other fields read rechecks the fields that may name it
// and no others: by "$" name, or by an index number where its instruction
// may take one of that space ("call 0" reads function 0, "local.get 0"
// reads no function, global or type), and for a type definition the fields
// whose own entries, or entries they name, reach it.
TEST(Incremental, SignatureChangesRecheckDependents) {
  const std::string functions =
      "(module\n"
      "  (func $a (param i32) (result i32) local.get 0)\n"
      "  (func $b (result i32) i32.const 1 call $a)\n"
      "  (func $c (result i32) i32.const 2 call 0)\n"
      "  (func $d (result i32) i32.const 3)\n"
      "  (global $g i32 (i32.const 0))\n"
      "  (func $e (result i32) global.get $g))\n";
  const std::string types =
      "(module\n"
      "  (type $t (func (param i32)))\n"
      "  (type $u (struct (field i32)))\n"
      "  (type $v (sub (struct (field i32))))\n"
      "  (type $w (sub $v (struct (field i32) (field i64))))\n"
      "  (table 1 funcref)\n"
      "  (func $f (type $t) local.get 0 drop)\n"
      "  (func $g i32.const 1 call $f)\n"
      "  (func $h (param (ref null $u)) local.get 0 drop)\n"
      "  (func $i (result i32) i32.const 0 struct.new 1 struct.get 1 0)\n"
      "  (func $j i32.const 0 i32.const 0 call_indirect (type 0))\n"
      "  (func $k (param (ref null $w)) local.get 0 drop)\n"
      "  (func $l (local i32) local.get 0 drop)\n"
      "  (func $m (param $p i32) local.get $p drop))\n";
  // An import after the definitions: the check of a global's initial value
  // reads the global at its place counted in the text, another entry.
  const std::string placed =
      "(module\n"
      "  (global $a i32 (i32.const 0))\n"
      "  (global $b f32 (f32.const 0))\n"
      "  (global (import \"m\" \"g\") i32))\n";
  const std::string memory =
      "(module\n"
      "  (memory 1)\n"
      "  (table 2 funcref)\n"
      "  (data (i32.const 0) \"abc\")\n"
      "  (elem (i32.const 0) func $r)\n"
      "  (func $r (result i32) i32.const 0 i32.load)\n"
      "  (func $s i32.const 0 i32.const 0 i32.const 1 memory.init 0 i32.const 0 table.get 0 drop))\n";
  // Comments between an instruction and its index.
  const std::string commented =
      "(module\n"
      "  (func $a (param i32))\n"
      "  (func $b i32.const 1 call ;; local.get\n"
      "    (; br ;) 0)\n"
      "  (func $c (local i32) local.get (; call ;) 0 drop))\n";
  // What reference types read: a type's parents (the subtyping of defined
  // types), the function types that inline type uses add past the declared
  // ones, a tag's type and an element segment's type.
  const std::string references =
      "(module\n"
      "  (type $a (sub (struct)))\n"
      "  (type $b (sub $a (struct)))\n"
      "  (type $t (func))\n"
      "  (type $arr (array funcref))\n"
      "  (tag $e (type $t))\n"
      "  (elem $s funcref (ref.func $f))\n"
      "  (func $f (param (ref $b)) (result (ref $a)) local.get 0)\n"
      "  (func $g (i32.const 0) (block (param i32) drop))\n"
      "  (func $h (type 5) (param i32))\n"
      "  (func $i (result (ref $arr)) (array.new_elem $arr $s (i32.const 0) (i32.const 1)))\n"
      "  (func $j (param i64) (local.get 0) (block (param i64) drop)))\n";
  struct Case {
    const char* name;
    const std::string& text;
    std::string find;
    std::string replacement;
    std::size_t checked;  // the edited field and its dependents
    std::vector<Replacement> earlier = {};
  };
  const std::vector<Case> cases = {
      {"a parameter's type changed: its callers by name and number", functions,
       "(param i32) (result i32) local.get 0", "(param i64) (result i32) local.get 0 i32.wrap_i64", 3},
      {"a function inserted: the readers of the index it takes", functions, "(func $a", "(func $z)\n  (func $a", 2},
      {"a function renamed: its callers by name and number", functions, "func $a", "func $aa", 3},
      {"a global's type changed: its user", functions, "(global $g i32 (i32.const 0))",
       "(global $g i64 (i64.const 0))", 2},
      {"an export added", functions, "(func $d (result i32)", "(func $d (export \"d\") (result i32)", 1},
      {"a function deleted", functions, "  (func $d (result i32) i32.const 3)\n", "", 0},
      {"a function type's parameter changed: its users by name and number, their callers, the function of its "
       "signature without a type use",
       types, "(func (param i32))", "(func (param i64))", 5},
      {"the same after an edit of that function's body", types, "(func (param i32))", "(func (param i64))", 5,
       {{"local.get $p drop", "local.get $p drop nop"}}},
      {"a struct's field changed: its users by name and number", types, "(type $u (struct (field i32)))",
       "(type $u (struct (field i64)))", 3},
      {"a parent type changed: its subtype and the subtype's users", types, "(type $v (sub (struct (field i32))))",
       "(type $v (sub (struct (field i64))))", 3},
      {"a type renamed: its users by name and number", types, "(type $u", "(type $uu", 3},
      {"a global's type changed where an import follows: the global counted at its place", placed,
       "$a i32 (i32.const 0)", "$a f32 (i32.const 0)", 2},
      {"a memory's limits changed: that field alone", memory, "(memory 1)", "(memory 2)", 1},
      {"a table's limits changed: that field alone", memory, "(table 2", "(table 3", 1},
      {"a data segment's bytes edited: that field alone", memory, "\"abc\"", "\"abcd\"", 1},
      {"an element segment's functions edited: that field and the function it now declares", memory, "func $r)\n",
       "func $r $s)\n", 2},
      {"a parameter's type changed: a caller whose index follows comments", commented, "(param i32)",
       "(param i64)", 2},
      {"a type appended: the fields after it that count types", types, "  (table", "  (type $n (array i8))\n  (table", 2},
      {"a type's parent dropped: the function its subtyping types and the segment that refers to that function",
       references, "(sub $a (struct))", "(sub (struct))", 3},
      {"a block's parameter changed: the function whose type use names the type it adds", references,
       "(block (param i32)", "(block (param f32)", 2},
      {"a tag's type given a result: the tag, a function of its former signature and the function whose type use "
       "names an added type that moves",
       references, "(type $t (func))", "(type $t (func (result i32)))", 4},
      {"an element segment's type changed: the function that reads it", references, "(elem $s funcref",
       "(elem $s externref", ANY_UNITS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_replacement(c.text, c.find, c.replacement, c.checked, c.name, c.earlier);
  }
}

// A document large enough that its units are checked on several threads
// publishes, on open and after an edit that rechecks every unit, what one
// thread checking them in order does: every finding, in order.
TEST(Incremental, ManyUnitsCheckedOnSeveralThreads) {
  std::string text = bench::generate_wat_module(768 * 1024, 5);
  // Findings spread over the units: one constant in twenty of the wrong type.
  std::size_t count = 0;
  for (std::size_t at = text.find("(i32.const "); at != std::string::npos; at = text.find("(i32.const ", at + 1))
    if (++count % 20 == 0) text.replace(at + 1, 3, "i64");
  DocumentState state = new_state(text);
  parse_document(state, nullptr);
  ASSERT_GT(state.semantic.size(), 100u);
  EXPECT_EQ(published(state), full_analysis(state.tree.get(), text));
  // A memory added before the first function, which every unit reads.
  ASSERT_TRUE(replace_first(state, text, Replacement{"\n  (func ", "\n  (memory $extra 1)\n  (func "}));
  EXPECT_LT(state.reused_units * 2, state.units);
  EXPECT_EQ(published(state), full_analysis(state.tree.get(), text, state.tree.recovery()));
}

// Keys typed in three functions and read at once: the first two changes
// skip their analysis (the state carries the last analysis and how its
// text differs since), the third is analysed from the last analysis with
// the three edits put together. It publishes what a full analysis does and
// checks only the three edited functions again, also when the edits come
// in any order through the text.
TEST(Incremental, ChangesSkippedForLaterOnes) {
  const std::string module = bench::generate_wat_module(24 * 1024, 7);
  struct Order {
    const char* name;
    std::vector<double> places;  // where each key is typed, as a share of the text
  };
  for (const Order& order : {Order{"down the text", {0.3, 0.5, 0.7}}, Order{"up the text", {0.7, 0.5, 0.3}},
                             Order{"in and out", {0.5, 0.2, 0.8}}}) {
    SCOPED_TRACE(order.name);
    DocumentState state = new_state(module);
    parse_document(state, nullptr);
    ASSERT_TRUE(state.memo);
    std::string text = module;
    TreeHandle edited_tree = state.tree;
    DocumentState skipped = state;
    for (std::size_t k = 0; k < order.places.size(); ++k) {
      const std::size_t at =
          text.find("(local.get ", static_cast<std::size_t>(order.places[k] * static_cast<double>(text.size())));
      ASSERT_NE(at, std::string::npos);
      const TSInputEdit edit = apply_range_change(text, at, at, "nop ");
      edited_tree.edit(edit);
      DocumentState next = new_state(text);
      next.generation = skipped.generation + 1;
      if (k + 1 < order.places.size()) {
        next.tree = edited_tree;
        carry_analysis(next, skipped, edit_difference(edit));
        EXPECT_FALSE(next.analysed);
        skipped = std::move(next);
        continue;
      }
      parse_document(next, &edited_tree, &skipped, edit_difference(edit));
      EXPECT_EQ(published(next), full_analysis(next.tree.get(), text, next.tree.recovery()));
      EXPECT_TRUE(reused_all_but(next, 3)) << next.reused_units << " of " << next.units;
      expect_same_tables(next, text, order.name);
      EXPECT_TRUE(testing_support::same_reference_sites(next));
    }
  }
}

// An expression typed key by key into a function's body, with an editor
// that closes no parenthesis and with one that does: most intermediate texts
// have a syntax error or an unclosed expression, which stays inside the
// function. Every state publishes what a full analysis does, and the typing
// reuses the other functions' analysis.
TEST(Incremental, TypingAnExpressionKeyByKey) {
  const std::string module = bench::generate_wat_module(24 * 1024, 5);
  // Into the body of a function in the middle of the module.
  const std::size_t at = module.find("(local.get ", module.size() / 2);
  ASSERT_NE(at, std::string::npos);
  const std::string typed = "(i32.add (local.get 0) (i32.const 1))\n    drop ";
  for (const bool closing : {false, true}) {
    SCOPED_TRACE(closing ? "the editor closes parentheses" : "plain typing");
    DocumentState state = new_state(module);
    parse_document(state, nullptr);
    std::string text = module;
    std::size_t cursor = at;
    std::size_t carried = 0;
    std::size_t keys = 0;
    for (const char key : typed) {
      TreeHandle edited_tree = state.tree;
      if (closing && key == ')' && text[cursor] == ')') {
        ++cursor;  // typed over the closing parenthesis the editor put there
        continue;
      }
      const std::string insert = closing && key == '(' ? "()" : std::string(1, key);
      const TSInputEdit edit = apply_range_change(text, cursor, cursor, insert);
      edited_tree.edit(edit);
      ++cursor;
      ++keys;
      DocumentState next = analyse_change(state, text, edited_tree, edit);
      ASSERT_EQ(published(next), full_analysis(next.tree.get(), text, next.tree.recovery()))
          << "after typing " << text.substr(at, cursor - at);
      if (reused_all_but(next, 1)) ++carried;
      state = std::move(next);
    }
    std::cout << "[ typing ] " << (closing ? "closing" : "plain") << ": " << carried << " of " << keys
              << " keys reusing every other unit\n";
    EXPECT_GE(carried * 4, keys * 3) << carried << " of " << keys;
  }
}

// Keys typed at places spread over a module that is one long function, then
// a change of what the function reads (a global's type): a key inside the
// body is checked from the checkpoints the function's previous checks kept,
// every state publishes what a full analysis does, and the change of the
// signature checks the function whole again.
TEST(Incremental, KeysInALongFunctionResumeFromCheckpoints) {
  const std::string module = bench::generate_shape(bench::Shape::HugeFunction, 64 * 1024);
  DocumentState state = new_state(module);
  parse_document(state, nullptr);
  std::string text = module;
  auto change = [&](std::size_t start, std::size_t end, const std::string& replacement) {
    TreeHandle edited_tree = state.tree;
    const TSInputEdit edit = apply_range_change(text, start, end, replacement);
    edited_tree.edit(edit);
    DocumentState next = analyse_change(state, text, edited_tree, edit);
    EXPECT_EQ(published(next), full_analysis(next.tree.get(), text, next.tree.recovery()))
        << "after [" << start << ", " << end << ") \"" << replacement << "\"";
    state = std::move(next);
  };
  constexpr std::size_t KEYS = 24;
  std::size_t digits = 0;
  std::size_t resumed = 0;  // of the digits (a broken form is read from a repaired text)
  for (std::size_t i = 0; i < KEYS; ++i) {
    // A digit, a broken form and its repair, spread over the body.
    const std::size_t at = text.find("i32.const ", text.size() * (i + 1) / (KEYS + 2));
    ASSERT_NE(at, std::string::npos);
    change(at + 10, at + 10, i % 3 == 2 ? "(" : "7");
    if (i % 3 != 2) {
      ++digits;
      resumed += state.resumed_units;
    }
    if (i % 3 == 2) change(at + 10, at + 11, "");
    if (HasFailure()) return;
  }
  EXPECT_EQ(resumed, digits);
  // The signature changed (a global declared before the function): the
  // function is checked whole, its words read, and the next key resumes.
  const std::size_t module_start = text.find("(module");
  ASSERT_NE(module_start, std::string::npos);
  change(module_start + 7, module_start + 7, "\n  (global $extra i32 (i32.const 0))");
  EXPECT_EQ(state.resumed_units, 0u);
  EXPECT_LT(state.reused_units, state.units);
  const std::size_t at = text.find("i32.const ", text.size() / 2);
  change(at + 10, at + 10, "3");
  EXPECT_EQ(state.resumed_units, 1u);
}

// Edits of a function's header that no other field sees (its local
// declarations, its parameters' names; a module-wide finding about the rest
// of the header, a taken export name, stays), of an export's name and
// inside a comment between fields recheck the edited unit only; a comment
// broken in two, the two units it makes. Edits that change what other
// units read (the function's name, its type) recheck those. Either way the
// lists are those of a full analysis, and the tables (doc comments
// included) those of the text.
TEST(Incremental, HeaderAndCommentEdits) {
  struct Case {
    const char* name;
    std::string find;  // the edited bytes: the first occurrence
    std::string replacement;
    std::size_t checked;  // the units checked again, at most
  };
  const std::string text =
      "(module\n"
      "  ;;; Adds one.\n"
      "  ;; More words.\n"
      "  (func $a (export \"a\") (export \"a\") (param $p i32) (result i32) (local $l i64)\n"
      "    local.get $p\n"
      "    local.get $l\n"
      "    drop)\n"
      "  (; a block\n"
      "     comment ;)\n"
      "  (func $b (param $q i32) local.get $unknown drop)\n"
      "  (memory 1)\n"
      "  (func $c (param i32 i32) (local $m f32) (local $m i32) nop))\n";
  const std::vector<Case> cases = {
      {"a local added", "(local $l i64)", "(local $l i64) (local f32)", 1},
      {"a local removed, its use now unknown", "(local $l i64)", "", 1},
      {"a local renamed", "$l i64", "$k i64", 1},
      {"a local's type changed", "$l i64", "$l f64", 1},
      {"a parameter renamed, its use now unknown", "$p i32", "$pp i32", 1},
      {"a parameter's name taken", "(param $p i32) (result", "(param i32) (result", 1},
      {"a duplicate local added", "(local $l i64)", "(local $l i64) (local $p i32)", 1},
      {"a duplicate local renamed", "(local $m i32)", "(local $n i32)", 1},
      {"a row added among the locals", "(local $l i64)", "(local $l i64)\n    (local $z i32)", 1},
      {"a local declared where none was, a use found", "(param $q i32) local", "(param $q i32) (local $unknown i32) local", 1},
      {"the function renamed", "func $a", "func $aa", 1},
      {"a parameter's type changed", "$p i32", "$p i64", 1},
      {"an export renamed", "(export \"a\")", "(export \"b\")", 1},
      {"a result added", "(result i32)", "(result i32 i32)", 1},
      {"a doc comment edited", ";;; Adds one.", ";;; Adds two.", 1},
      {"a doc marker added", ";; More", ";;; More", 1},
      {"a word typed at a comment's end", "More words.", "More words. And more.", 1},
      {"a block comment above a function edited", "a block", "a long block", 1},
      {"a row added in a block comment", "a block\n", "a block\n     more\n", 1},
      {"a row removed from a block comment", "a block\n     comment", "a block comment", 1},
      {"a line comment broken in two", ";; More words.", ";; More\nwords.", 2},
      {"a block comment closed early", "a block", "a ;) block", ANY_UNITS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_replacement(text, c.find, c.replacement, c.checked, c.name);
  }
}

}  // namespace
}  // namespace quarnel
