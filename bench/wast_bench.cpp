// The reference parser's module parse (the delayed run's reference step) on
// generated modules of 1 MB and 10 MB. lsp_driver puts it beside wabt.
#include <benchmark/benchmark.h>

#include <string>

#include "generator/wat_generator.h"
#include "wast/parser.h"

namespace {

using quarnel::wast::make_parse_buffer;
using quarnel::wast::parse_module;
using quarnel::wast::ParseBuffer;

void BM_ParseModule(benchmark::State& state) {
  const std::string text = quarnel::bench::generate_wat_module(static_cast<std::size_t>(state.range(0)) << 20);
  for (auto _ : state) {
    auto buffer = make_parse_buffer(text);
    auto* parsed = std::get_if<ParseBuffer>(&buffer);
    if (parsed == nullptr || parse_module(*parsed)) {
      state.SkipWithError("the generated module does not parse");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseModule)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
