// The end-to-end benchmark: starts the server, opens generated modules of
// 100 KB, 1 MB and 10 MB and measures through the protocol what an editor's
// user meets (open, keystrokes, the delayed run, requests, memory with many
// open documents), with wabt's wat2wasm and wast2json on the same files as
// the peer; then every kind of edit on modules of four shapes at 1 MB and
// 10 MB beside wat2wasm (driver/edit_bench.h). Prints Markdown tables and
// writes them to --output.
//
// Exits non-zero when the server publishes an Error diagnostic on a
// generated module (a false error: the modules are valid) or stops
// answering. --smoke runs a few seconds' worth of every step, for CI;
// --edit-kinds-only runs the edit benchmark alone, --quick a short look at
// it (1 MB, a few samples), --large-edits the edit benchmark on the kinds
// and shapes of large documents alone (still at 1 MB and 10 MB);
// --scripts-only the script benchmark alone (driver/script_bench.h).

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/json/object.hpp>
#include <fmt/format.h>

#include "driver/edit_bench.h"
#include "driver/machine.h"
#include "driver/peer.h"
#include "driver/script_bench.h"
#include "driver/session.h"
#include "driver/sizes.h"
#include "driver/stats.h"
#include "generator/wat_generator.h"

namespace {

using namespace quarnel::bench;
using namespace std::chrono_literals;
namespace json = boost::json;

// Settings for every section of the run. The defaults give the full benchmark, and parse_options
// overwrites them one flag at a time, so a later flag wins over an earlier one: --smoke followed
// by --sizes 1048576 measures 1 MB with the other smoke settings.
struct Options {
  // QUARNEL_SERVER_PATH unless --server names another binary.
  std::string server = QUARNEL_SERVER_PATH;
  std::vector<std::size_t> sizes = {100 * 1024, 1024 * 1024, 10 * 1024 * 1024};
  std::size_t runs = 3;            // fresh servers per size; samples are pooled
  std::size_t edits = 200;         // keystrokes per run and size
  std::size_t delayed = 3;         // delayed-run samples per run and size
  std::size_t requests = 20;       // samples of each request per run and size
  std::size_t peer_runs = 5;       // runs of each wabt program per size
  std::vector<std::size_t> open_documents = {1, 10, 100};
  // Only measure_open_documents uses this; --document-size takes just the first value of its list.
  std::size_t document_size = 1024 * 1024;  // of each of the many open documents
  std::size_t change_edits = 50;   // keystrokes with 1 and with the most open documents
  bool peer = true;
  // When false, main empties `sizes` and `open_documents`, so neither the per-size loop nor the
  // open-documents section runs.
  bool sections = true;    // the sections before the edit benchmark
  bool edit_kinds = true;  // the edit benchmark
  EditBenchOptions edit_bench;
  bool scripts = true;     // the script benchmark
  ScriptBenchOptions script_bench;
  std::string output;
  std::string label;
};

Options parse_options(int argc, char** argv) {
  Options o;
  o.edit_bench.suite = QUARNEL_TESTSUITE_DIR;
  o.script_bench.suite = QUARNEL_TESTSUITE_DIR;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Consumes the next argument as this flag's value, moving `i` past it so the loop does not
    // read it as a flag; a flag at the end of the line throws, and main turns that into exit
    // status 1.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::runtime_error("missing value after " + arg);
      return argv[++i];
    };
    // Shrinks every section but keeps them all, and turns the peer off in each, so the run takes
    // seconds.
    if (arg == "--smoke") {
      o.sizes = {100 * 1024};
      o.runs = 1;
      o.edits = 10;
      o.delayed = 1;
      o.requests = 2;
      o.open_documents = {1, 3};
      o.document_size = 100 * 1024;
      o.change_edits = 4;
      o.peer = false;
      o.edit_bench.sizes = {32 * 1024};
      o.edit_bench.samples = 1;
      o.edit_bench.least = 1;
      o.edit_bench.opens = 1;
      o.edit_bench.peer = false;
      o.script_bench.sizes = {64 * 1024};
      o.script_bench.samples = 1;
      o.script_bench.opens = 1;
      o.script_bench.peer = false;
    } else if (arg == "--quick") {
      o.sections = false;
      o.scripts = false;
      o.edit_bench.sizes = {1024 * 1024};
      o.edit_bench.samples = 5;
      o.edit_bench.least = 3;
      o.edit_bench.budget_seconds = 5;
      o.edit_bench.opens = 2;
      o.edit_bench.peer_runs = 3;
    } else if (arg == "--edit-kinds-only") {
      o.sections = false;
      o.scripts = false;
    } else if (arg == "--large-edits") {
      // The edit benchmark on what large documents meet in the states users
      // type in: a long function typed into unclosed, its header, a shared
      // type, a type inserted first, an unclosed paste, the first key after
      // an open, the open and the memory kept, and one-line globals.
      o.sections = false;
      o.scripts = false;
      // Only these three shapes; the kinds are the eight named in the string below.
      o.edit_bench.shapes = {"generated", "long-function", "one-line-globals"};
      o.edit_bench.kinds = parse_edit_kinds(
          "body,global,typing,long-header,shared-type,type-first,paste-unclosed,first-key");
    } else if (arg == "--scripts-only") {
      o.sections = false;
      o.edit_kinds = false;
    } else if (arg == "--no-scripts") {
      o.scripts = false;
    } else if (arg == "--script-sizes") {
      o.script_bench.sizes = parse_list(value());
    } else if (arg == "--script-samples") {
      o.script_bench.samples = std::stoull(value());
    } else if (arg == "--no-edit-kinds") {
      o.edit_kinds = false;
    } else if (arg == "--edit-sizes") {
      o.edit_bench.sizes = parse_list(value());
    } else if (arg == "--edit-shapes") {
      // Replaces the default shapes rather than adding to them; the value is split at commas, and
      // an empty piece such as the middle of "a,,b" is kept as an empty name.
      o.edit_bench.shapes.clear();
      std::stringstream in(value());
      for (std::string name; std::getline(in, name, ',');) o.edit_bench.shapes.push_back(name);
    } else if (arg == "--edit-kinds") {
      o.edit_bench.kinds = parse_edit_kinds(value());
    } else if (arg == "--edit-samples") {
      o.edit_bench.samples = std::stoull(value());
    } else if (arg == "--edit-least") {
      o.edit_bench.least = std::stoull(value());
    } else if (arg == "--edit-budget") {
      o.edit_bench.budget_seconds = std::stod(value());
    } else if (arg == "--edit-opens") {
      o.edit_bench.opens = std::stoull(value());
    } else if (arg == "--suite") {
      // One test suite path serves both the edit and the script benchmark.
      o.edit_bench.suite = o.script_bench.suite = value();
    } else if (arg == "--server") {
      o.server = value();
    } else if (arg == "--sizes") {
      o.sizes = parse_list(value());
    } else if (arg == "--runs") {
      o.runs = std::stoull(value());
    } else if (arg == "--edits") {
      o.edits = std::stoull(value());
    } else if (arg == "--delayed") {
      o.delayed = std::stoull(value());
    } else if (arg == "--requests") {
      o.requests = std::stoull(value());
    } else if (arg == "--open-documents") {
      o.open_documents = parse_list(value());
    } else if (arg == "--document-size") {
      o.document_size = parse_list(value()).at(0);
    } else if (arg == "--change-edits") {
      o.change_edits = std::stoull(value());
    } else if (arg == "--no-peer") {
      o.peer = false;
      o.edit_bench.peer = false;
    } else if (arg == "--output") {
      o.output = value();
    } else if (arg == "--label") {
      o.label = value();
    } else {
      throw std::runtime_error("unknown option " + arg);
    }
  }
  return o;
}

// Timings for one module size, pooled over every run and turned into medians and quantiles only by
// report.
struct SizeResults {
  std::vector<double> open, keystroke, delayed, hover, completion, references, symbols;
  // References asked right after a keystroke inside a function's body.
  std::vector<double> references_after_edit;
  // An expression typed key by key into a body, no parenthesis closed by
  // the editor: most of the texts in between do not parse.
  std::vector<double> typing;
  // Hovers on a small document while this one opens, while four documents
  // of this size open, and while four outlines of this one are computed.
  std::vector<double> hover_beside, hover_beside_four, hover_beside_outlines;
  // Empty when the peer is off or any wabt run on this size failed; the table then shows "n/a".
  std::optional<double> wat2wasm, wast2json;
};

// For one count of open documents: resident bytes above the server's start, the server's peak
// resident bytes so far, and keystroke timings on the first document.
struct DocumentCountResults {
  std::size_t resident = 0;
  std::size_t peak = 0;
  std::vector<double> keystroke;
};

// Each run starts a fresh server and goes through a fixed order: the small document is opened
// first so hovers can go to it while the large one opens; the open's delayed publication is
// awaited so no run is pending when keystrokes start; then keystrokes, delayed runs, requests and
// typing follow, each section settling the server before the next.
void measure_size(const Options& o, std::size_t size, const std::string& original, SizeResults& r) {
  for (std::size_t run = 0; run < o.runs; ++run) {
    std::cerr << fmt::format("  {} run {}: open", size_name(size), run + 1) << std::flush;
    ServerSession server(o.server);
    const std::string uri = "file:///bench/generated.wat";
    // A fresh copy per run, so every run starts from the same module; positions are computed from
    // this text, so it is kept in step with the server's copy (the typing loop below inserts each
    // key into it as it sends it).
    std::string text = original;
    // A small document beside it, hovered while the large one opens.
    const std::string small_uri = "file:///bench/small.wat";
    // The same 4 KB module of seed 7 serves as the small document in measure_hovers_beside_four.
    const std::string small = generate_wat_module(4 * 1024, 7);
    require_no_errors(server.open(small_uri, small), "immediate publication after didOpen");
    // The first "(local.get " of the small module is where every hover on it is asked.
    const Position small_at = spread_positions(small, "(local.get ", 1).at(0);
    ServerSession::OpenWithHovers opened = server.hovers_while_opening({{uri, text}}, small_uri, small_at);
    require_no_errors(opened.opened.front(), "immediate publication after didOpen");
    r.open.push_back(opened.opened.front().ms);
    r.hover_beside.insert(r.hover_beside.end(), opened.hovers.begin(), opened.hovers.end());
    // Waits for the delayed publication of the open before any keystroke, so its run is not
    // counted in a keystroke's time.
    Publication first_delayed = server.next_publication(uri, Clock::now());
    require_no_errors(first_delayed, "delayed publication after didOpen");

    std::cerr << ", keystrokes" << std::flush;
    for (std::size_t i = 0; i < o.edits; ++i) {
      Publication p = server.change(uri, next_edit(text, i, o.edits));
      require_no_errors(p, "immediate publication after a keystroke");
      r.keystroke.push_back(p.ms);
    }
    // The last keystroke's delayed run, and any older one still on its way.
    server.next_publication(uri, Clock::now());
    server.settle(uri, 1s);

    std::cerr << ", delayed" << std::flush;
    for (std::size_t i = 0; i < o.delayed; ++i) {
      // Uses even indices out of twice the count, e.g. 0, 2 and 4 of 6 when `delayed` is 3.
      Edit edit = next_edit(text, 2 * i, 2 * o.delayed);
      // The clock starts before the change is sent, so the sample covers the whole way from change
      // to delayed publication.
      const Clock::time_point start = Clock::now();
      server.change(uri, edit);
      Publication p = server.next_publication(uri, start);
      require_no_errors(p, "delayed publication after a keystroke");
      // The table reports only the time beyond 500 ms: a delayed publication 620 ms after the
      // change records 120.
      r.delayed.push_back(p.ms - 500.0);
      // A pause so the next sample's delayed publication is not confused with this one's.
      server.settle(uri, 300ms);
    }

    std::cerr << ", requests" << std::endl;
    // Hover and completion are asked at the same positions, one pair per position.
    for (Position at : spread_positions(text, "(local.get ", o.requests)) {
      r.hover.push_back(server.request("textDocument/hover", position_params(uri, at)));
      r.completion.push_back(server.request("textDocument/completion", position_params(uri, at)));
    }
    for (Position at : spread_positions(text, "(func ", o.requests)) {
      json::value params = position_params(uri, at);
      // References include the declaration itself, as editors usually ask.
      params.as_object()["context"] = json::object{{"includeDeclaration", true}};
      r.references.push_back(server.request("textDocument/references", std::move(params)));
    }
    // Each references request follows a keystroke without waiting for its delayed run; positions
    // are recomputed from the edited text each time so they still point at a "(func ".
    for (std::size_t i = 0; i < o.requests; ++i) {
      require_no_errors(server.change(uri, next_edit(text, 2 * i, 2 * o.requests)),
                        "immediate publication after a keystroke");
      json::value params = position_params(uri, spread_positions(text, "(func ", o.requests).at(i));
      params.as_object()["context"] = json::object{{"includeDeclaration", true}};
      r.references_after_edit.push_back(server.request("textDocument/references", std::move(params)));
    }
    // Lets the last keystroke's delayed run finish so it does not overlap the documentSymbol
    // timings.
    server.settle(uri, 1s);
    for (std::size_t i = 0; i < o.requests; ++i) {
      r.symbols.push_back(
          server.request("textDocument/documentSymbol", json::object{{"textDocument", json::object{{"uri", uri}}}}));
    }
    // Four outlines of the large document are requested while the small one is hovered; the
    // returned hover times are pooled.
    const std::vector<double> beside_outlines = server.hovers_during_outlines(uri, 4, small_uri, small_at);
    r.hover_beside_outlines.insert(r.hover_beside_outlines.end(), beside_outlines.begin(), beside_outlines.end());

    std::cerr << fmt::format("  {} run {}: typing", size_name(size), run + 1) << std::endl;
    // Pushes an i32 and drops it, so the stack is as it was once typed; every key is its own
    // change, so most of the texts in between hold unclosed parentheses.
    static constexpr std::string_view TYPED = "(i32.add (local.get 0) (i32.const 1)) drop ";
    // Types before the first "(local.get " in the second half of the text, or before the first
    // anywhere when the second half has none.
    std::size_t cursor = text.find("(local.get ", text.size() / 2);
    if (cursor == std::string::npos) cursor = text.find("(local.get ");
    for (const char key : TYPED) {
      const Position p = position_of(text, cursor);
      // The Edit is an empty range at `p`, an insertion matching the local insert; cursor++ puts
      // the next key right after this one.
      text.insert(cursor++, 1, key);
      r.typing.push_back(server.change(uri, Edit{p, p, std::string(1, key)}).ms);
    }
    // Lets the typing's delayed runs finish before the session of this run ends.
    server.settle(uri, 1s);
  }
}

// Hovers on a small document while four documents of `size` open at once,
// on a server of their own, once per run.
void measure_hovers_beside_four(const Options& o, std::size_t size, SizeResults& r) {
  // The four modules (seeds 2 to 5) are generated once and reused for every run.
  std::vector<std::string> texts;
  for (std::uint64_t seed = 2; seed < 6; ++seed) texts.push_back(generate_wat_module(size, seed));
  for (std::size_t run = 0; run < o.runs; ++run) {
    std::cerr << fmt::format("  {} run {}: four documents open", size_name(size), run + 1) << std::endl;
    ServerSession server(o.server);
    const std::string small_uri = "file:///bench/small.wat";
    const std::string small = generate_wat_module(4 * 1024, 7);
    require_no_errors(server.open(small_uri, small), "immediate publication after didOpen");
    const Position small_at = spread_positions(small, "(local.get ", 1).at(0);
    // The views point into `texts`, which outlives `documents` for the whole loop.
    std::vector<std::pair<std::string, std::string_view>> documents;
    for (std::size_t i = 0; i < texts.size(); ++i) documents.emplace_back(fmt::format("file:///bench/four{}.wat", i), texts[i]);
    ServerSession::OpenWithHovers opened = server.hovers_while_opening(documents, small_uri, small_at);
    for (const Publication& p : opened.opened) require_no_errors(p, "immediate publication after didOpen");
    r.hover_beside_four.insert(r.hover_beside_four.end(), opened.hovers.begin(), opened.hovers.end());
  }
}

// One server for every count: documents are only added, never closed, so each count reuses the
// ones already open and opens the rest; a count not above the previous one opens nothing new.
std::map<std::size_t, DocumentCountResults> measure_open_documents(const Options& o) {
  std::map<std::size_t, DocumentCountResults> results;
  ServerSession server(o.server);
  std::vector<std::string> uris;
  // Taken before any document is open, so the figures below are the documents' share of memory.
  const std::size_t baseline = server.resident_bytes();
  std::string first_text;
  for (std::size_t count : o.open_documents) {
    std::cerr << fmt::format("  {} open documents of {}", count, size_name(o.document_size)) << std::endl;
    const std::size_t opened_before = uris.size();
    while (uris.size() < count) {
      const std::size_t n = uris.size();
      // Seed 1000 + n gives every document its own module.
      std::string text = generate_wat_module(o.document_size, 1000 + n);
      uris.push_back(fmt::format("file:///bench/open{}.wat", n));
      require_no_errors(server.open(uris.back(), text), "immediate publication after didOpen");
      // Keystrokes go to the first document for every count, continuing from the text the previous
      // count left.
      if (n == 0) first_text = std::move(text);
    }
    // Every new document's delayed run, so that memory is measured at rest.
    for (std::size_t n = opened_before; n < uris.size(); ++n) {
      require_no_errors(server.next_publication(uris[n], Clock::now()), "delayed publication after didOpen");
    }
    DocumentCountResults& r = results[count];
    // The min keeps the subtraction from going below zero: with a baseline of 50 MB and 48 MB
    // resident now, the result is 0.
    r.resident = server.resident_bytes() - std::min(baseline, server.resident_bytes());
    // The peak covers the whole life of the server so far, not just this count.
    r.peak = server.peak_resident_bytes();
    for (std::size_t i = 0; i < o.change_edits; ++i) {
      r.keystroke.push_back(server.change(uris[0], next_edit(first_text, i, o.change_edits)).ms);
    }
    // Drains the keystrokes' delayed run and lets stragglers arrive before the next count opens
    // more documents.
    server.next_publication(uris[0], Clock::now());
    server.settle(uris[0], 1s);
  }
  return results;
}

// Formats an optional timing, printing "n/a" when it is empty.
std::string ms_or_na(const std::optional<double>& v) { return v ? ms(*v) : "n/a"; }
// Like the library's ratio, but "n/a" when our own value is missing; the qualified call reaches
// that function rather than this one.
std::string ratio(std::optional<double> ours, std::optional<double> theirs) {
  return ours ? quarnel::bench::ratio(*ours, theirs) : "n/a";
}

// Builds the Markdown tables: one column per size, in the map's ascending order, then the
// open-documents table when that section ran.
std::string report(const Options& o, const std::map<std::size_t, SizeResults>& sizes,
                   const std::map<std::size_t, DocumentCountResults>& documents) {
  std::string out;
  out += fmt::format("Medians over {} run(s), {} keystrokes each.\n\n", o.runs, o.edits);

  out += "| milliseconds |";
  for (const auto& [size, r] : sizes) out += fmt::format(" {} |", size_name(size));
  out += "\n|---|";
  for (std::size_t i = 0; i < sizes.size(); ++i) out += "---:|";
  out += "\n";
  // Appends one table row, calling `cell` on each size's results in column order.
  auto row = [&](const std::string& name, auto&& cell) {
    out += fmt::format("| {} |", name);
    for (const auto& [size, r] : sizes) out += fmt::format(" {} |", cell(r));
    out += "\n";
  };
  row("didOpen → immediate publication", [](const SizeResults& r) { return ms(median(r.open)); });
  row("keystroke → immediate publication, p50", [](const SizeResults& r) { return ms(median(r.keystroke)); });
  row("keystroke → immediate publication, p95", [](const SizeResults& r) { return ms(quantile(r.keystroke, 0.95)); });
  row("keystroke → immediate publication, max", [](const SizeResults& r) { return ms(maximum(r.keystroke)); });
  row("last change → delayed publication − 500 ms", [](const SizeResults& r) { return ms(median(r.delayed)); });
  row("typing an expression, key → immediate publication, p50",
      [](const SizeResults& r) { return ms(median(r.typing)); });
  row("typing an expression, key → immediate publication, p95",
      [](const SizeResults& r) { return ms(quantile(r.typing, 0.95)); });
  row("hover, p50", [](const SizeResults& r) { return ms(median(r.hover)); });
  row("hover on a small document during this one's didOpen, p50",
      [](const SizeResults& r) { return ms(median(r.hover_beside)); });
  row("hover on a small document during this one's didOpen, max",
      [](const SizeResults& r) { return ms(maximum(r.hover_beside)); });
  row("hover on a small document while four of this size open, p50",
      [](const SizeResults& r) { return ms(median(r.hover_beside_four)); });
  row("hover on a small document while four of this size open, max",
      [](const SizeResults& r) { return ms(maximum(r.hover_beside_four)); });
  row("hover on a small document during four outlines of this one, p50",
      [](const SizeResults& r) { return ms(median(r.hover_beside_outlines)); });
  row("hover on a small document during four outlines of this one, max",
      [](const SizeResults& r) { return ms(maximum(r.hover_beside_outlines)); });
  row("completion, p50", [](const SizeResults& r) { return ms(median(r.completion)); });
  row("references, p50", [](const SizeResults& r) { return ms(median(r.references)); });
  row("references right after a keystroke, p50",
      [](const SizeResults& r) { return ms(median(r.references_after_edit)); });
  row("documentSymbol, p50", [](const SizeResults& r) { return ms(median(r.symbols)); });
  row("wabt: wat2wasm --enable-all", [](const SizeResults& r) { return ms_or_na(r.wat2wasm); });
  row("wabt: two-step parse (wat2wasm + wast2json)", [](const SizeResults& r) {
    return r.wat2wasm && r.wast2json ? ms(*r.wat2wasm + *r.wast2json) : std::string("n/a");
  });
  // Smaller is better: 0.25 means a keystroke takes a quarter of a wat2wasm run.
  row("**ratio** keystroke p50 / wat2wasm (target ≤ 0.25 on 1 MB and 10 MB)",
      [](const SizeResults& r) { return ratio(median(r.keystroke), r.wat2wasm); });
  row("**ratio** delayed run / two-step parse (target ≤ 1 on 10 MB)", [](const SizeResults& r) {
    std::optional<double> two_step;
    if (r.wat2wasm && r.wast2json) two_step = *r.wat2wasm + *r.wast2json;
    return ratio(median(r.delayed), two_step);
  });

  if (!documents.empty()) {
    out += fmt::format("\n| open documents of {} |", size_name(o.document_size));
    for (const auto& [count, r] : documents) out += fmt::format(" {} |", count);
    out += "\n|---|";
    for (std::size_t i = 0; i < documents.size(); ++i) out += "---:|";
    out += "\n| server memory above its start (resident MB) |";
    // Bytes to MB by 1048576.
    for (const auto& [count, r] : documents) out += fmt::format(" {:.0f} |", static_cast<double>(r.resident) / 1048576.0);
    out += "\n| peak resident MB |";
    for (const auto& [count, r] : documents) out += fmt::format(" {:.0f} |", static_cast<double>(r.peak) / 1048576.0);
    out += "\n| **per document ÷ document size** (target ≤ 10) |";
    for (const auto& [count, r] : documents)
      out += fmt::format(" {:.1f} |", static_cast<double>(r.resident) / static_cast<double>(count * o.document_size));
    out += "\n| keystroke on one of them → immediate publication, p50 ms |";
    for (const auto& [count, r] : documents) out += fmt::format(" {} |", ms(median(r.keystroke)));
    // The map orders counts ascending, so the first entry is the smallest count, against which
    // every column's keystroke median is compared.
    const double fewest = median(documents.begin()->second.keystroke);
    out += fmt::format("\n| **ratio** to {} open (target: no growth) |", documents.begin()->first);
    for (const auto& [count, r] : documents) out += fmt::format(" {} |", ratio(median(r.keystroke), fewest));
    out += "\n";
  }
  return out;
}

}  // namespace

// Parses options, runs the per-size sections, the open-documents section, the edit benchmark and
// the script benchmark in that order, all sharing one temporary directory, then prints the tables
// and writes them to --output.
int main(int argc, char** argv) {
  try {
    Options o = parse_options(argc, argv);
    const std::string load_before = load_average();
    const std::string started = utc_now();
    // The peer runs only when asked for and wabt is found.
    const bool peer = o.peer && wabt_available();
    if (o.peer && !peer) std::cerr << "wabt is not installed: no peer figures\n";

    // mkdtemp replaces the X's in place with a fresh name and creates the directory.
    char pattern[] = "/tmp/quarnel-bench-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("cannot make a temporary directory");
    const std::filesystem::path dir = pattern;

    // With the sections off, these lists are emptied so the loop below and the open-documents
    // section do nothing.
    if (!o.sections) {
      o.sizes.clear();
      o.open_documents.clear();
    }
    std::map<std::size_t, SizeResults> sizes;
    for (std::size_t size : o.sizes) {
      const std::string text = generate_wat_module(size);
      SizeResults& r = sizes[size];
      if (peer) {
        const std::string file = (dir / "generated.wat").string();
        // The same text the server gets, written for wabt to read.
        std::ofstream(file, std::ios::binary) << text;
        std::vector<double> wat2wasm, wast2json;
        for (std::size_t i = 0; i < o.peer_runs; ++i) {
          if (auto t = time_wabt("wat2wasm", file, "/dev/null")) wat2wasm.push_back(*t);
          if (auto t = time_wabt("wast2json", file, (dir / "out.json").string())) wast2json.push_back(*t);
        }
        // A median is kept only when every run succeeded; one failure leaves the figure empty and
        // shown as "n/a".
        if (wat2wasm.size() == o.peer_runs) r.wat2wasm = median(wat2wasm);
        if (wast2json.size() == o.peer_runs) r.wast2json = median(wast2json);
        if (!r.wat2wasm || !r.wast2json) std::cerr << "wabt rejects the generated " << size_name(size) << " module\n";
      }
      measure_size(o, size, text, r);
      measure_hovers_beside_four(o, size, r);
    }
    std::map<std::size_t, DocumentCountResults> documents;
    if (!o.open_documents.empty()) documents = measure_open_documents(o);
    std::vector<EditShapeResults> edits;
    if (o.edit_kinds) {
      std::cerr << "edit kinds" << std::endl;
      edits = measure_edit_kinds(o.edit_bench, o.server, dir);
    }
    std::vector<ScriptResults> scripts;
    if (o.scripts) {
      std::cerr << "scripts" << std::endl;
      scripts = measure_scripts(o.script_bench, o.server, dir);
    }
    std::filesystem::remove_all(dir);

    // The edit benchmark's tables stand between markers, so that bench/run
    // can replace them alone after a run of the edit benchmark alone.
    const std::string measured =
        fmt::format("Measured {}{} on {}.\nLoad average (1, 5, 15 min) before: {}; after: {}.", started,
                    o.label.empty() ? "" : " at " + o.label, machine_description(), load_before, load_average());
    std::string table;
    // The "Measured" line appears once, ahead of whichever part comes first: the sections, else
    // the edit benchmark, else the scripts.
    if (o.sections) table = measured + " " + report(o, sizes, documents) + "\n";
    if (o.edit_kinds) {
      // The markers enclose only the edit benchmark's tables, so those can be replaced alone.
      table += std::string(EDIT_KINDS_BEGIN) + "\n";
      if (!o.sections) table += measured + "\n\n";
      table += edit_kinds_report(o.edit_bench, edits) + std::string(EDIT_KINDS_END) + "\n";
    }
    if (o.scripts) {
      table += std::string(SCRIPTS_BEGIN) + "\n";
      if (!o.sections && !o.edit_kinds) table += measured + "\n\n";
      table += scripts_report(scripts) + std::string(SCRIPTS_END) + "\n";
    }
    std::cout << table << std::flush;
    // The same text that went to standard output.
    if (!o.output.empty()) std::ofstream(o.output) << table;
    return 0;
  } catch (const std::exception& error) {
    // Every exception, including an unknown option or a missing value, ends the run with status 1.
    std::cerr << "lsp_driver: " << error.what() << "\n";
    return 1;
  }
}
