// Scheduling the delayed diagnostics of one document while 1 or 100
// documents are open: the maps are snapshotted, not copied, so the cost must
// not grow with the number of open documents; nor may the writes of the next
// change, which copy only the shard they change.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <tree_sitter/api.h>

#include "native/server/backend.h"
#include "native/server/delayed_diagnostics.h"
#include "parser/module_symbols.h"
#include "tree_sitter_bindings/parser.h"

namespace {

using namespace quarnel;

const std::string DOCUMENT =
    "(module\n  (memory 1)\n  (func $add (param $a i32) (param $b i32) (result i32)\n"
    "    local.get $a\n    local.get $b\n    i32.add))\n";

TreeHandle parse(const std::string& text) {
  TSParser* parser = create_parser();
  TreeHandle tree(ts_parser_parse_string(parser, nullptr, text.data(), static_cast<uint32_t>(text.size())));
  ts_parser_delete(parser);
  return tree;
}

// Stores one document's text, symbol tables and tree, as an update does.
void store(Backend& backend, const std::string& key, const TreeHandle& tree) {
  backend.documents.insert(key, std::make_shared<const std::string>(DOCUMENT));
  backend.symbols.insert(key,
                         std::make_shared<const std::vector<ModuleSymbols>>(collect_module_symbols(tree.get(), DOCUMENT)));
  backend.trees.insert(key, tree);
}

std::shared_ptr<Backend> backend_with_documents(boost::asio::io_context& background, int count, const TreeHandle& tree) {
  auto backend = make_backend(lsp::ClientHandle{}, background.get_executor());
  for (int i = 0; i < count; ++i) store(*backend, "file:///doc" + std::to_string(i) + ".wat", tree);
  return backend;
}

void BM_ScheduleDiagnostics(benchmark::State& state) {
  boost::asio::io_context background;
  TreeHandle tree = parse(DOCUMENT);
  auto backend = backend_with_documents(background, static_cast<int>(state.range(0)), tree);
  for (auto _ : state) {
    schedule_diagnostics(*backend, "file:///doc0.wat");
    // Lets the task just cancelled end, so that tasks do not pile up.
    background.poll();
  }
}
BENCHMARK(BM_ScheduleDiagnostics)->Arg(1)->Arg(100);

// The store's part of one change: the three writes, which copy a shard that
// the pending run's snapshot still shares, then the schedule. The analysis
// is left out (the symbol tables are built outside the timing).
void BM_StoreAndSchedule(benchmark::State& state) {
  boost::asio::io_context background;
  TreeHandle tree = parse(DOCUMENT);
  auto backend = backend_with_documents(background, static_cast<int>(state.range(0)), tree);
  const std::string key = "file:///doc0.wat";
  auto modules = std::make_shared<const std::vector<ModuleSymbols>>(collect_module_symbols(tree.get(), DOCUMENT));
  auto text = std::make_shared<const std::string>(DOCUMENT);
  schedule_diagnostics(*backend, key);
  for (auto _ : state) {
    backend->symbols.insert(key, modules);
    backend->documents.insert(key, text);
    backend->trees.insert(key, tree);
    schedule_diagnostics(*backend, key);
    background.poll();
  }
}
BENCHMARK(BM_StoreAndSchedule)->Arg(1)->Arg(100);

}  // namespace
