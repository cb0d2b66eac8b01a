// The protocol's own cost: reading a didOpen that carries a whole document
// (framing, JSON parse, parameter decoding), reading one keystroke's
// didChange, and writing a publication of many diagnostics.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>

#include "generator/wat_generator.h"
#include "native/lsp/framing.h"
#include "native/lsp/json_rpc.h"
#include "native/lsp/types.h"

namespace {

using namespace quarnel;
namespace json = boost::json;

// Splits the framed bytes into reads of 64 KB, as a pipe hands them out.
void read_messages(const std::string& framed, benchmark::State& state) {
  // A fresh decoder per pass, so each iteration starts with no leftover bytes and frames split
  // across 64 KB reads are put back together.
  lsp::FrameDecoder decoder;
  for (std::size_t at = 0; at < framed.size(); at += 65536) {
    // feed yields one event for each frame this chunk completes, and none while a frame is still
    // partial.
    for (lsp::FrameEvent& event : decoder.feed(std::string_view(framed).substr(at, 65536))) {
      lsp::IncomingMessage message = lsp::parse_message(event.text);
      if (message.method == "textDocument/didOpen") {
        // DoNotOptimize keeps the decoded result alive so that decoding cannot be elided.
        benchmark::DoNotOptimize(lsp::decode_did_open(message.params));
      } else if (message.method == "textDocument/didChange") {
        benchmark::DoNotOptimize(lsp::decode_did_change(message.params));
      } else {
        // Any other method fails the benchmark instead of timing an incomplete path.
        state.SkipWithError("unexpected message");
      }
    }
  }
}

void BM_ReadDidOpen(benchmark::State& state) {
  // The argument is megabytes, so Arg(10) asks for 10 << 20 = 10485760 bytes of text.
  const std::string text = bench::generate_wat_module(static_cast<std::size_t>(state.range(0)) << 20);
  json::object params{{"textDocument", json::object{{"uri", "file:///a.wat"}, {"languageId", "wat"}, {"version", 1},
                                                    {"text", text}}}};
  // Encoding and framing happen once, outside the timed loop, so only reading is measured.
  const std::string framed = lsp::encode_frame(
      json::serialize(json::object{{"jsonrpc", "2.0"}, {"method", "textDocument/didOpen"}, {"params", params}}));
  for (auto _ : state) read_messages(framed, state);
  // Throughput counts the framed bytes, header included.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * framed.size()));
}
BENCHMARK(BM_ReadDidOpen)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_ReadKeystroke(benchmark::State& state) {
  // A one-character replacement deep in a document, as a single keystroke sends.
  json::object range{{"start", json::object{{"line", 12000}, {"character", 17}}},
                     {"end", json::object{{"line", 12000}, {"character", 18}}}};
  json::object params{{"textDocument", json::object{{"uri", "file:///a.wat"}, {"version", 7}}},
                      {"contentChanges", json::array{json::object{{"range", range}, {"text", "7"}}}}};
  const std::string framed = lsp::encode_frame(
      json::serialize(json::object{{"jsonrpc", "2.0"}, {"method", "textDocument/didChange"}, {"params", params}}));
  for (auto _ : state) read_messages(framed, state);
}
BENCHMARK(BM_ReadKeystroke)->Unit(benchmark::kMicrosecond);

void BM_WritePublication(benchmark::State& state) {
  std::vector<lsp::Diagnostic> diagnostics;
  // One diagnostic per line i, all with the same range columns and message, so size grows only
  // with the argument.
  for (std::uint32_t i = 0; i < state.range(0); ++i) {
    diagnostics.push_back(lsp::Diagnostic{lsp::Range{{i, 4}, {i, 17}}, 1, std::nullopt, std::string("quarnel"),
                                          "Type mismatch: expected i32, found i64"});
  }
  // Conversion to JSON, serialization and framing are all inside the timed loop.
  for (auto _ : state) {
    json::array list;
    list.reserve(diagnostics.size());
    for (const lsp::Diagnostic& d : diagnostics) list.push_back(lsp::to_json(d));
    json::object params{{"uri", "file:///a.wat"}, {"diagnostics", std::move(list)}};
    benchmark::DoNotOptimize(
        lsp::encode_frame(lsp::serialize_notification("textDocument/publishDiagnostics", params)));
  }
}
BENCHMARK(BM_WritePublication)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
