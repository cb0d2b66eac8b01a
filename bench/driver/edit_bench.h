#pragma once

// The edit benchmark: every kind of edit of edit_kinds.h through the
// protocol, on modules of several shapes and sizes, each beside wat2wasm
// --enable-all on the same file in the same run. Per shape and size a fresh
// server opens the module (the open is timed too), then makes each kind's
// samples one after another, each timed from its didChange (its write) to
// the immediate publication, which must hold no Error where the module is
// valid.

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "driver/edit_kinds.h"

namespace quarnel::bench {

// The shapes of module, by name: "generated" (generator/wat_generator.h),
// "suite-functions" (driver/suite_functions.h), "huge-function",
// "types-and-imports", "long-function" and "one-line-globals"
// (generator/shapes.h). The last is measured once, at ONE_LINE_GLOBALS
// globals (or at the largest size asked for when that is smaller).
inline constexpr std::array<std::string_view, 6> EDIT_SHAPES = {
    "generated", "suite-functions", "huge-function", "types-and-imports", "long-function", "one-line-globals"};
inline constexpr std::size_t ONE_LINE_GLOBALS = 200'000;

struct EditBenchOptions {
  std::vector<std::size_t> sizes = {1024 * 1024, 10 * 1024 * 1024};
  std::vector<std::string> shapes{EDIT_SHAPES.begin(), EDIT_SHAPES.end()};
  std::vector<EditKind> kinds;  // every kind when empty
  std::size_t samples = 20;     // of each kind, at most
  std::size_t least = 5;        // of each kind, however long they take
  double budget_seconds = 15;   // no more samples of a kind once its samples took this long
  std::size_t opens = 3;        // didOpen samples
  std::size_t peer_runs = 5;    // wat2wasm runs
  bool peer = true;
  std::filesystem::path suite;  // the test suite's directory; empty: no "suite-functions"
};

struct EditShapeResults {
  std::string shape;
  std::size_t size = 0;   // asked for
  std::size_t bytes = 0;  // of the module
  std::string column;     // the shape and size, as the tables name them
  std::vector<double> open;
  std::map<EditKind, std::vector<double>> samples;
  // The server's resident memory when it started, and with the module open
  // (its first didOpen and delayed run done, nothing edited yet).
  std::size_t resident_at_start = 0;
  std::size_t resident_open = 0;
  // Around TypedUnclosed: before its first key, after its last, and the
  // keys typed.
  std::size_t resident_before_typing = 0;
  std::size_t resident_after_typing = 0;
  std::size_t keys_typed = 0;
  std::optional<double> wat2wasm;
  std::string load;  // the load average (1, 5, 15 min) when the server started
  std::string note;  // why the shape was not measured, when it was not
};

// Runs the benchmark with the server at `server`; `work` is a directory for
// files.
std::vector<EditShapeResults> measure_edit_kinds(const EditBenchOptions& o, const std::string& server,
                                                 const std::filesystem::path& work);

// The tables: a summary of each kind's p50 / wat2wasm per shape and size,
// then one table per shape and size.
std::string edit_kinds_report(const EditBenchOptions& o, const std::vector<EditShapeResults>& results);

// The lines around the edit benchmark's tables in bench/results.md.
inline constexpr std::string_view EDIT_KINDS_BEGIN = "<!-- edit kinds -->";
inline constexpr std::string_view EDIT_KINDS_END = "<!-- /edit kinds -->";

// The kinds by their names, comma-separated; throws on an unknown one.
std::vector<EditKind> parse_edit_kinds(const std::string& names);

}  // namespace quarnel::bench
