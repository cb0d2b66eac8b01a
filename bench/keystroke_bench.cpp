// Where the time of one keystroke goes, phase by phase, on the generated
// modules of 1 MB and 10 MB: the text splice (today a copy of the whole text
// and an insertion), the tree edit and incremental re-parse, the changed
// ranges between the two trees, the syntax diagnostics, the symbol tables,
// the semantic diagnostics, the publication's JSON body, a position's byte
// offset on the last line, whether the parentheses balance (read whole, and
// followed from the previous text), and the whole analysis of a change as
// the server runs it, whole and from the previous state's analysis (which
// takes every unit's findings but the edited function's). The keystroke inserts one
// space at the start of a line in the middle of the text. The incremental
// re-parse is also measured on three of the scaling benchmark's shapes (many
// small functions, with and without a comment line above each, and one huge
// function) at 1, 4 and 10 MB. Other edits (a local declared, a local
// renamed, a doc comment edited, a body edit of the comment's shape beside
// it, a parameter added, an export renamed, a function inserted) are
// analysed whole at 1 MB and from the previous state at 1 and 10 MB.
// Keystrokes spread over a module that is one 1 MB function are analysed
// from a state that keeps no checkpoints of the function's body (a fresh
// open's: the function is checked whole) and from one that does (a
// keystroke's: checked again from the checkpoint before the edit), with the
// median and 95th percentile of the keystrokes.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "diagnostics_core/diagnostics.h"
#include "diagnostics_core/tree_sitter.h"
#include "generator/shapes.h"
#include "generator/wat_generator.h"
#include "native/lsp/client_handle.h"
#include "native/server/parse_pipeline.h"
#include "native/server/positions.h"
#include "native/server/protocol_diagnostics.h"
#include "parser/module_symbols.h"
#include "parser/parentheses_index.h"
#include "tree_sitter_bindings/parser.h"
#include "utils/position.h"
#include "utils/text_edit.h"

namespace {

using namespace quarnel;

// A module, its tree, and the same module after the keystroke with the
// edited old tree and the tree re-parsed from it.
struct Reparse {
  std::string before;
  std::string after;
  lsp::Range range;  // of the keystroke, in the text before (ASCII: characters are bytes)
  TSInputEdit edit{};
  TreeHandle old_tree;     // the tree of `before`
  TreeHandle edited_tree;  // a copy of it with the edit recorded
  TreeHandle new_tree;     // `after` re-parsed from the edited tree
};

// A change as the server applies it: the editor's range resolved to byte
// offsets through the text's line starts, then the splice, which brings the
// line starts up to date.
TSInputEdit splice(std::string& text, LineStarts& lines, const lsp::Range& range, std::string_view new_text) {
  return apply_range_change(text, lines, position_to_offset(text, lines, range.start),
                            position_to_offset(text, lines, range.end), new_text);
}

TSInputEdit splice(std::string& text, const lsp::Range& range, std::string_view new_text) {
  LineStarts lines = build_line_starts(text);
  return splice(text, lines, range, new_text);
}

// The keystroke in `text`, its trees made.
void make_reparse(Reparse& k, std::string text) {
  k.before = std::move(text);
  const std::size_t at = k.before.find('\n', k.before.size() / 2) + 1;
  const TextPoint p = point_at_offset(k.before, at);
  k.range = lsp::Range{{p.line, p.column}, {p.line, p.column}};
  k.after = k.before;
  k.edit = splice(k.after, k.range, " ");
  std::unique_ptr<TSParser, decltype(&ts_parser_delete)> parser(create_parser(), ts_parser_delete);
  k.old_tree = TreeHandle(parse_text(parser.get(), nullptr, k.before));
  k.edited_tree = k.old_tree;
  k.edited_tree.edit(k.edit);
  k.new_tree = TreeHandle(parse_text(parser.get(), k.edited_tree.get(), k.after));
}

// The keystroke in the generated module, with its analysis.
struct Keystroke : Reparse {
  std::vector<ModuleSymbols> modules;
  std::vector<lsp::Diagnostic> semantic;
  DocumentState previous;      // `before` analysed, as the server stores it
  TreeHandle previous_edited;  // a copy of its tree with the edit recorded
};

const Keystroke& keystroke(std::size_t megabytes) {
  static std::map<std::size_t, std::unique_ptr<Keystroke>> made;
  std::unique_ptr<Keystroke>& k = made[megabytes];
  if (k) return *k;
  k = std::make_unique<Keystroke>();
  make_reparse(*k, bench::generate_wat_module(megabytes << 20));
  k->modules = collect_module_symbols(k->new_tree.get(), k->after);
  append_lsp_diagnostics(compute_semantic_diagnostics(k->new_tree.get(), k->after, k->modules), k->after,
                         build_line_starts(k->after), k->semantic);
  k->previous.text = std::make_shared<const std::string>(k->before);
  parse_document(k->previous, nullptr);
  k->previous_edited = k->previous.tree;
  k->previous_edited.edit(k->edit);
  return *k;
}

// The keystroke in a module of a scaling shape.
const Reparse& shape_keystroke(bench::Shape shape, std::size_t megabytes) {
  static std::map<std::pair<bench::Shape, std::size_t>, std::unique_ptr<Reparse>> made;
  std::unique_ptr<Reparse>& k = made[{shape, megabytes}];
  if (k) return *k;
  k = std::make_unique<Reparse>();
  make_reparse(*k, bench::generate_shape(shape, megabytes << 20));
  return *k;
}

// The top-level nodes of the text's module form.
std::vector<TSNode> module_children(const TSTree* tree) {
  TSNode module = ts_node_named_child(ts_tree_root_node(tree), 0);
  std::vector<TSNode> children(ts_node_child_count(module));
  for (std::uint32_t i = 0; i < children.size(); ++i) children[i] = ts_node_child(module, i);
  return children;
}

std::size_t megabytes(const benchmark::State& state) { return static_cast<std::size_t>(state.range(0)); }

// What a change does to the text: copies the stored text and its line
// starts (both immutable in the stored state), then splices.
void BM_TextCopyAndSplice(benchmark::State& state) {
  const Keystroke& k = keystroke(megabytes(state));
  const LineStarts lines_before = build_line_starts(k.before);
  for (auto _ : state) {
    std::string text = k.before;
    LineStarts lines = lines_before;
    benchmark::DoNotOptimize(splice(text, lines, k.range, " "));
  }
}

// The splice alone, in a text that is not copied (an insertion, then the
// deletion that undoes it, per iteration), line starts kept up to date.
void BM_TextSpliceInPlace(benchmark::State& state) {
  const Keystroke& k = keystroke(megabytes(state));
  std::string text = k.before;
  LineStarts lines = build_line_starts(text);
  const lsp::Range inserted{k.range.start, {k.range.start.line, k.range.start.character + 1}};
  for (auto _ : state) {
    benchmark::DoNotOptimize(splice(text, lines, k.range, " "));
    benchmark::DoNotOptimize(splice(text, lines, inserted, ""));
  }
}

// The line starts of the whole text (what a line index built from scratch costs).
void BM_LineStarts(benchmark::State& state) {
  const Keystroke& k = keystroke(megabytes(state));
  for (auto _ : state) benchmark::DoNotOptimize(build_line_starts(k.after));
}

// position_to_offset on the last line: a scan of the text from its start.
void BM_PositionToOffsetLastLine(benchmark::State& state) {
  const Keystroke& k = keystroke(megabytes(state));
  const TextPoint end = point_at_offset(k.after, k.after.size());
  for (auto _ : state) benchmark::DoNotOptimize(position_to_offset(k.after, end.line, 0));
}

// The same through the line starts, as the server resolves positions.
void BM_PositionToOffsetIndexed(benchmark::State& state) {
  const Keystroke& k = keystroke(megabytes(state));
  const LineStarts lines = build_line_starts(k.after);
  const TextPoint end = point_at_offset(k.after, k.after.size());
  for (auto _ : state) benchmark::DoNotOptimize(position_to_offset(k.after, lines, lsp::Position{end.line, 0}));
}

void BM_TreeCopyAndEdit(benchmark::State& state) {
  const Keystroke& k = keystroke(megabytes(state));
  for (auto _ : state) {
    TreeHandle tree = k.old_tree;
    tree.edit(k.edit);
    benchmark::DoNotOptimize(tree.get());
  }
}

void BM_IncrementalParse(benchmark::State& state) {
  const Keystroke& k = keystroke(megabytes(state));
  std::unique_ptr<TSParser, decltype(&ts_parser_delete)> parser(create_parser(), ts_parser_delete);
  for (auto _ : state) TreeHandle tree(parse_text(parser.get(), k.edited_tree.get(), k.after));
}

// The re-parse on a shape (the first argument), with the number of top-level
// nodes of the new tree and of those that the parser built again rather than
// took over from the old tree (a node taken over keeps its id).
void BM_IncrementalParseShape(benchmark::State& state) {
  const auto shape = static_cast<bench::Shape>(state.range(0));
  const Reparse& k = shape_keystroke(shape, static_cast<std::size_t>(state.range(1)));
  state.SetLabel(std::string(bench::shape_name(shape)));
  std::unique_ptr<TSParser, decltype(&ts_parser_delete)> parser(create_parser(), ts_parser_delete);
  for (auto _ : state) TreeHandle tree(parse_text(parser.get(), k.edited_tree.get(), k.after));

  std::set<const void*> old_ids;
  for (TSNode node : module_children(k.edited_tree.get())) old_ids.insert(node.id);
  const std::vector<TSNode> children = module_children(k.new_tree.get());
  std::size_t built = 0;
  for (TSNode node : children) built += old_ids.count(node.id) == 0;
  state.counters["top_level"] = static_cast<double>(children.size());
  state.counters["built_again"] = static_cast<double>(built);
}

void BM_ChangedRanges(benchmark::State& state) {
  const Keystroke& k = keystroke(megabytes(state));
  for (auto _ : state) {
    std::uint32_t count = 0;
    TSRange* ranges = ts_tree_get_changed_ranges(k.edited_tree.get(), k.new_tree.get(), &count);
    benchmark::DoNotOptimize(ranges);
    std::free(ranges);
  }
}

void BM_SyntaxDiagnostics(benchmark::State& state) {
  const Keystroke& k = keystroke(megabytes(state));
  for (auto _ : state) benchmark::DoNotOptimize(compute_syntax_diagnostics(k.new_tree.get(), k.after));
}

void BM_SymbolTables(benchmark::State& state) {
  const Keystroke& k = keystroke(megabytes(state));
  for (auto _ : state) benchmark::DoNotOptimize(collect_module_symbols(k.new_tree.get(), k.after));
}

void BM_SemanticDiagnostics(benchmark::State& state) {
  const Keystroke& k = keystroke(megabytes(state));
  for (auto _ : state) benchmark::DoNotOptimize(compute_semantic_diagnostics(k.new_tree.get(), k.after, k.modules));
}

void BM_PublicationBody(benchmark::State& state) {
  const Keystroke& k = keystroke(megabytes(state));
  const std::string uri = "file:///bench/generated.wat";
  state.counters["diagnostics"] = static_cast<double>(k.semantic.size());
  for (auto _ : state) benchmark::DoNotOptimize(lsp::ClientHandle::publication_body(uri, k.semantic));
}

// The whole analysis of the change as the server runs it (the splice and
// the tree edit excluded).
void analyse_whole_each_time(benchmark::State& state, const std::string& after, const TreeHandle& edited_tree) {
  auto text = std::make_shared<const std::string>(after);
  for (auto _ : state) {
    DocumentState document;
    document.text = text;
    parse_document(document, &edited_tree);
    benchmark::DoNotOptimize(document.semantic.data());
  }
}

void BM_AnalyseChange(benchmark::State& state) {
  const Keystroke& k = keystroke(megabytes(state));
  analyse_whole_each_time(state, k.after, k.edited_tree);
}

// Whether the parentheses balance: a scan of every token of the text, and
// the same answer followed from the previous text's index (the difference of
// the two texts found, then the tokens around the edit read again).
void BM_ParenthesesWhole(benchmark::State& state) {
  const Keystroke& k = keystroke(megabytes(state));
  for (auto _ : state) benchmark::DoNotOptimize(parentheses_balance(index_parentheses(k.after)));
}

void BM_ParenthesesFollowed(benchmark::State& state) {
  const Keystroke& k = keystroke(megabytes(state));
  const ParenthesesIndex before = index_parentheses(k.before);
  for (auto _ : state) {
    const TextDifference difference = text_difference(k.before, k.after);
    benchmark::DoNotOptimize(parentheses_balance(follow_parentheses(before, k.after, difference)));
  }
}

// The same analysis given the previous state and the edit, as the change
// path runs it: "reused" counts the units whose findings it took from the
// previous analysis, of "units".
void analyse_from_previous_each_time(benchmark::State& state, const std::string& after, const TreeHandle& edited_tree,
                                    const DocumentState& previous, const TSInputEdit& edit) {
  auto text = std::make_shared<const std::string>(after);
  std::size_t units = 0;
  std::size_t reused = 0;
  for (auto _ : state) {
    DocumentState document;
    document.text = text;
    parse_document(document, &edited_tree, &previous, edit_difference(edit));
    units = document.units;
    reused = document.reused_units;
    benchmark::DoNotOptimize(document.semantic.data());
  }
  state.counters["units"] = static_cast<double>(units);
  state.counters["reused"] = static_cast<double>(reused);
}

void BM_AnalyseChangeFromPrevious(benchmark::State& state) {
  const Keystroke& k = keystroke(megabytes(state));
  analyse_from_previous_each_time(state, k.after, k.previous_edited, k.previous, k.edit);
}

// Edits that the change path carries over, each in the middle of a module
// of about the size given: inserted at an anchor's first occurrence after
// the middle, that many bytes after its start.
struct EditKindCase {
  bool one_liners;  // the commented-one-liners shape, else the generated module
  std::string_view anchor;
  std::size_t skip;
  std::string_view inserted;
};
constexpr EditKindCase EDIT_KINDS[] = {
    {false, "(local $i i32)", 0, "(local $n i32) "},  // 0: a local declared before a function's first
    {false, "(local $i i32)", 9, "x"},                // 1: a local renamed, its uses now unknown
    {true, ";; Returns", 3, "x"},                     // 2: typed in the doc comment above a function
    {true, "(i32.const ", 11, "1"},                   // 3: a body edit of the same shape, for comparison
    {false, "(param $a i32)", 0, "(param f64) "},      // 4: a parameter added to a function's header
    {false, "(export \"", 9, "x"},                    // 5: an export renamed
    {false, "\n  (func ", 1, "(func $inserted (param i32) (result i32) local.get 0)\n  "},  // 6: a function inserted
};

struct EditCase {
  std::string after;
  TSInputEdit edit{};
  TreeHandle edited_tree;  // the tree of the text before, with the edit recorded
  DocumentState previous;  // the text before, analysed
};

const EditCase& edit_case(int kind, std::size_t megabytes) {
  static std::map<std::pair<int, std::size_t>, std::unique_ptr<EditCase>> made;
  std::unique_ptr<EditCase>& k = made[{kind, megabytes}];
  if (k) return *k;
  k = std::make_unique<EditCase>();
  const EditKindCase& c = EDIT_KINDS[kind];
  std::string before = c.one_liners ? bench::generate_shape(bench::Shape::CommentedOneLiners, megabytes << 20)
                                    : bench::generate_wat_module(megabytes << 20);
  const std::size_t at = before.find(c.anchor, before.size() / 2) + c.skip;
  k->previous.text = std::make_shared<const std::string>(before);
  parse_document(k->previous, nullptr);
  k->after = before;
  k->edit = apply_range_change(k->after, at, at, c.inserted);
  k->edited_tree = k->previous.tree;
  k->edited_tree.edit(k->edit);
  return *k;
}

// The analysis of the edit as a whole run and as the change path runs it
// from the previous state.
void BM_AnalyseEditWhole(benchmark::State& state) {
  const EditCase& k = edit_case(static_cast<int>(state.range(0)), static_cast<std::size_t>(state.range(1)));
  analyse_whole_each_time(state, k.after, k.edited_tree);
}

void BM_AnalyseEditFromPrevious(benchmark::State& state) {
  const EditCase& k = edit_case(static_cast<int>(state.range(0)), static_cast<std::size_t>(state.range(1)));
  analyse_from_previous_each_time(state, k.after, k.edited_tree, k.previous, k.edit);
}

// Keystrokes in a module that is one function: a digit typed into an
// "i32.const" operand at points spread over the body, each from the same
// previous state. Without checkpoints (range 0) that state is the open's;
// with them (range 1) it is the state after a first keystroke, which keeps
// the function's checkpoints.
struct HugeFunctionKeystrokes {
  DocumentState previous;
  std::vector<std::shared_ptr<const std::string>> after;
  std::vector<TreeHandle> edited_trees;
  std::vector<TSInputEdit> edits;
};

const HugeFunctionKeystrokes& huge_function_keystrokes(bool checkpoints) {
  static std::map<bool, std::unique_ptr<HugeFunctionKeystrokes>> made;
  std::unique_ptr<HugeFunctionKeystrokes>& k = made[checkpoints];
  if (k) return *k;
  k = std::make_unique<HugeFunctionKeystrokes>();
  std::string text = bench::generate_shape(bench::Shape::HugeFunction, std::size_t{1} << 20);
  k->previous.text = std::make_shared<const std::string>(text);
  parse_document(k->previous, nullptr);
  if (checkpoints) {
    DocumentState opened = std::move(k->previous);
    std::string first = text;
    const std::size_t at = first.rfind("i32.const ") + 10;
    const TSInputEdit edit = apply_range_change(first, at, at, "1");
    TreeHandle edited = opened.tree;
    edited.edit(edit);
    k->previous = DocumentState{};
    k->previous.text = std::make_shared<const std::string>(std::move(first));
    parse_document(k->previous, &edited, &opened, edit_difference(edit));
    text = *k->previous.text;
  }
  constexpr std::size_t KEYSTROKES = 64;
  for (std::size_t i = 0; i < KEYSTROKES; ++i) {
    const std::size_t at = text.find("i32.const ", text.size() * (2 * i + 1) / (2 * KEYSTROKES)) + 10;
    std::string after = text;
    const TSInputEdit edit = apply_range_change(after, at, at, "1");
    k->after.push_back(std::make_shared<const std::string>(std::move(after)));
    k->edited_trees.push_back(k->previous.tree);
    k->edited_trees.back().edit(edit);
    k->edits.push_back(edit);
  }
  return *k;
}

void BM_KeystrokeInHugeFunction(benchmark::State& state) {
  const HugeFunctionKeystrokes& k = huge_function_keystrokes(state.range(0) != 0);
  std::vector<double> times;
  for (auto _ : state) {
    const std::size_t i = times.size() % k.after.size();
    const auto start = std::chrono::steady_clock::now();
    DocumentState document;
    document.text = k.after[i];
    parse_document(document, &k.edited_trees[i], &k.previous, edit_difference(k.edits[i]));
    benchmark::DoNotOptimize(document.semantic.data());
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  state.counters["p50_ms"] = times[times.size() / 2];
  state.counters["p95_ms"] = times[std::min(times.size() - 1, times.size() * 95 / 100)];
}

#define KEYSTROKE_PHASE(name) BENCHMARK(name)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)
KEYSTROKE_PHASE(BM_TextCopyAndSplice);
KEYSTROKE_PHASE(BM_TextSpliceInPlace);
KEYSTROKE_PHASE(BM_LineStarts);
KEYSTROKE_PHASE(BM_PositionToOffsetLastLine);
KEYSTROKE_PHASE(BM_PositionToOffsetIndexed);
KEYSTROKE_PHASE(BM_TreeCopyAndEdit);
KEYSTROKE_PHASE(BM_IncrementalParse);
BENCHMARK(BM_IncrementalParseShape)
    ->ArgsProduct({{static_cast<int>(bench::Shape::SmallFunctions), static_cast<int>(bench::Shape::CommentedOneLiners),
                    static_cast<int>(bench::Shape::HugeFunction)},
                   {1, 4, 10}})
    ->Unit(benchmark::kMillisecond);
KEYSTROKE_PHASE(BM_ChangedRanges);
KEYSTROKE_PHASE(BM_SyntaxDiagnostics);
KEYSTROKE_PHASE(BM_SymbolTables);
KEYSTROKE_PHASE(BM_SemanticDiagnostics);
KEYSTROKE_PHASE(BM_PublicationBody);
KEYSTROKE_PHASE(BM_ParenthesesWhole);
KEYSTROKE_PHASE(BM_ParenthesesFollowed);
KEYSTROKE_PHASE(BM_AnalyseChange);
KEYSTROKE_PHASE(BM_AnalyseChangeFromPrevious);
BENCHMARK(BM_AnalyseEditWhole)->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyseEditFromPrevious)->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {1, 10}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeystrokeInHugeFunction)->Arg(0)->Arg(1)->Iterations(128)->Unit(benchmark::kMillisecond);

}  // namespace
