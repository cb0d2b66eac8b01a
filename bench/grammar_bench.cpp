// Parse speed of the WAT grammar and the size of its trees: a full parse of
// large generated modules, the incremental reparse after a one-character
// edit, a bare cursor walk over every node, the memory one tree holds, and
// the error recovery over deep unclosed nesting.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstddef>
#include <string>
#include <string_view>

#include <tree_sitter/api.h>

#include "generator/wat_generator.h"
#include "tree_sitter_bindings/parser.h"

namespace {

using quarnel::bench::generate_wat_module;

TSTree* parse(const std::string& text, const TSTree* old) {
  TSParser* parser = quarnel::create_parser();
  TSTree* tree = ts_parser_parse_string(parser, old, text.data(), static_cast<uint32_t>(text.size()));
  ts_parser_delete(parser);
  return tree;
}

// Visits every node of `tree` in pre-order with one cursor, reading nothing
// but the structure; returns the number of nodes.
std::size_t walk(const TSTree* tree) {
  std::size_t nodes = 0;
  TSTreeCursor cursor = ts_tree_cursor_new(ts_tree_root_node(tree));
  for (bool more = true; more;) {
    ++nodes;
    if (ts_tree_cursor_goto_first_child(&cursor)) continue;
    while (!ts_tree_cursor_goto_next_sibling(&cursor)) {
      if (!ts_tree_cursor_goto_parent(&cursor)) {
        more = false;
        break;
      }
    }
  }
  ts_tree_cursor_delete(&cursor);
  return nodes;
}

void BM_FullParse10MB(benchmark::State& state) {
  std::string text = generate_wat_module(10 * 1024 * 1024);
  for (auto _ : state) {
    TSTree* tree = parse(text, nullptr);
    benchmark::DoNotOptimize(tree);
    ts_tree_delete(tree);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_FullParse10MB)->Unit(benchmark::kMillisecond)->Iterations(4);

// Also reports the bytes that the tree holds once the parser is gone, per
// byte of text and per node.
void BM_FullParse1MB(benchmark::State& state) {
  std::string text = generate_wat_module(1024 * 1024);
  std::size_t held = 0;
  for (auto _ : state) {
    const std::size_t before = mallinfo2().uordblks;
    TSTree* tree = parse(text, nullptr);
    held = mallinfo2().uordblks - before;
    benchmark::DoNotOptimize(tree);
    ts_tree_delete(tree);
  }
  TSTree* tree = parse(text, nullptr);
  const std::size_t nodes = walk(tree);
  ts_tree_delete(tree);
  state.counters["tree_MB"] = static_cast<double>(held) / (1024.0 * 1024.0);
  state.counters["bytes_per_text_byte"] = static_cast<double>(held) / static_cast<double>(text.size());
  state.counters["bytes_per_node"] = static_cast<double>(held) / static_cast<double>(nodes);
  state.counters["nodes"] = static_cast<double>(nodes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_FullParse1MB)->Unit(benchmark::kMillisecond);

// The bare walk of a 1 MB module's tree.
void BM_CursorWalk1MB(benchmark::State& state) {
  std::string text = generate_wat_module(1024 * 1024);
  TSTree* tree = parse(text, nullptr);
  std::size_t nodes = 0;
  for (auto _ : state) {
    nodes = walk(tree);
    benchmark::DoNotOptimize(nodes);
  }
  ts_tree_delete(tree);
  state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_CursorWalk1MB)->Unit(benchmark::kMillisecond);

// Replaces one digit in the middle of a 1 MB module (alternating between two
// values, so the text stays valid) and reparses from the edited tree.
void BM_IncrementalOneCharEdit1MB(benchmark::State& state) {
  std::string text = generate_wat_module(1024 * 1024);
  TSTree* tree = parse(text, nullptr);
  size_t offset = text.find("(i32.const ", text.size() / 2) + 11;
  TSPoint point{0, 0};
  for (size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      point.row++;
      point.column = 0;
    } else {
      point.column++;
    }
  }
  for (auto _ : state) {
    text[offset] = text[offset] == '7' ? '8' : '7';
    TSInputEdit edit{static_cast<uint32_t>(offset), static_cast<uint32_t>(offset + 1),
                     static_cast<uint32_t>(offset + 1), point, {point.row, point.column + 1},
                     {point.row, point.column + 1}};
    TSTree* old = ts_tree_copy(tree);
    ts_tree_edit(old, &edit);
    TSTree* next = parse(text, old);
    ts_tree_delete(old);
    ts_tree_delete(tree);
    tree = next;
  }
  ts_tree_delete(tree);
}
BENCHMARK(BM_IncrementalOneCharEdit1MB)->Unit(benchmark::kMicrosecond);

// Error recovery: nesting left open where the grammar allows it (blocks in a
// function) and closed where it allows none (blocks in a struct field's
// type), `range(0)` levels deep. Each ends in one error node gathering
// every token of the nesting.
std::string repeat(std::string_view piece, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

void parse_once_per_iteration(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    TSTree* tree = parse(text, nullptr);
    benchmark::DoNotOptimize(tree);
    ts_tree_delete(tree);
  }
}

void BM_ParseUnclosedBlocks(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  parse_once_per_iteration(state, "(module (func $f\n" + repeat("(block $l (result i32)\n", n) + "nop\n");
}
BENCHMARK(BM_ParseUnclosedBlocks)->Arg(5'000)->Arg(20'000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ParseBlocksInAFieldType(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  parse_once_per_iteration(state,
                           "(module\n(type $t (struct (field " + repeat("(block\n", n) + "nop\n" + repeat(")\n", n) + "))))\n");
}
BENCHMARK(BM_ParseBlocksInAFieldType)->Arg(5'000)->Arg(20'000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
