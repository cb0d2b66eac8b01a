// Completion and signature help on large documents: many functions to list,
// and a call deep inside nested folded expressions.

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "features/completion.h"
#include "features/signature.h"
#include "native/server/request_frame.h"
#include "parser/module_symbols.h"
#include "tree_sitter_bindings/analysis_parse.h"
#include "tree_sitter_bindings/parser.h"
#include "utils/position.h"

namespace {

using namespace quarnel;

// A document parsed as the server parses it for analysis (a half-typed
// text is read through its repair).
struct Document {
  std::string text;
  AnalysisParse parsed;
  std::vector<ModuleSymbols> modules;
  LineStarts lines;

  explicit Document(std::string source) : text(std::move(source)), lines(build_line_starts(text)) {
    TSParser* parser = create_parser();
    parsed = parse_for_analysis(parser, text, nullptr, nullptr);
    ts_parser_delete(parser);
    modules = collect_module_symbols(parsed.tree, parsed.recovery ? parsed.recovered_text : text,
                                     parsed.recovery.get());
  }
  ~Document() { ts_tree_delete(parsed.tree); }
  // A request at a position, as the server builds it.
  RequestContext at(std::uint32_t line, std::uint32_t character) const {
    RequestContext context = context_at(text, lines, parsed.tree, modules, {line, character});
    context.recovery = parsed.recovery.get();
    return context;
  }
};

// `functions` functions of two parameters, and a last one whose body nests
// `depth` folded calls; the cursor goes on the innermost callee.
std::string large_module(int functions, int depth) {
  std::string text = "(module\n";
  for (int i = 0; i < functions; ++i) {
    text += fmt::format("  (func $f{} (param $a i32) (param $b i32) (result i32) local.get $a)\n", i);
  }
  text += "  (func $deep (result i32)\n    ";
  for (int i = 0; i < depth; ++i) text += "(call $f0 (i32.const 1) ";
  text += "(i32.const 2)";
  for (int i = 0; i < depth; ++i) text += ")";
  text += "\n    call $\n  ))\n";
  return text;
}

void BM_CompleteFunctionNames(benchmark::State& state) {
  Document doc(large_module(static_cast<int>(state.range(0)), 1));
  const auto line = static_cast<std::uint32_t>(state.range(0) + 3);
  for (auto _ : state) benchmark::DoNotOptimize(completions(doc.at(line, 10)));
}
BENCHMARK(BM_CompleteFunctionNames)->Arg(100)->Arg(5000);

// The names after "$" typed at the end of one long function of `lines`
// folded items: the forms open there are read from the function's start.
void BM_CompleteAtEndOfLongFunction(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  std::string text = "(module\n  (func $f (param $p i32)\n";
  for (int i = 0; i < lines; ++i) text += fmt::format("    (drop (i32.add (local.get $p) (i32.const {})))\n", i);
  text += "    (drop (local.get $\n  )\n)\n";
  Document doc(std::move(text));
  const auto line = static_cast<std::uint32_t>(lines + 2);
  for (auto _ : state) benchmark::DoNotOptimize(completions(doc.at(line, 22)));
}
BENCHMARK(BM_CompleteAtEndOfLongFunction)->Arg(1000)->Arg(80000)->Unit(benchmark::kMicrosecond);

void BM_SignatureHelpInNestedCalls(benchmark::State& state) {
  const int depth = static_cast<int>(state.range(0));
  Document doc(large_module(10, depth));
  // On "$f0" of the innermost call.
  const std::uint32_t line = 12;
  const auto character = static_cast<std::uint32_t>(4 + (depth - 1) * 24 + 7);
  for (auto _ : state) {
    auto help = signature_help(doc.at(line, character));
    if (!help) state.SkipWithError("no signature");
    benchmark::DoNotOptimize(help);
  }
}
BENCHMARK(BM_SignatureHelpInNestedCalls)->Arg(10)->Arg(1000);

// Inside the innermost operand: the walk goes up through the operand to the
// folded call around it.
void BM_SignatureHelpWalkToRoot(benchmark::State& state) {
  const int depth = static_cast<int>(state.range(0));
  Document doc(large_module(10, depth));
  const auto character = static_cast<std::uint32_t>(4 + depth * 24 + 3);
  for (auto _ : state) {
    auto help = signature_help(doc.at(12, character));
    if (!help) state.SkipWithError("no signature");
    benchmark::DoNotOptimize(help);
  }
}
BENCHMARK(BM_SignatureHelpWalkToRoot)->Arg(10)->Arg(1000);

}  // namespace
