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
// "suite-functions" (driver/suite_functions.h), "huge-function" and
// "types-and-imports" (generator/shapes.h).
inline constexpr std::array<std::string_view, 4> EDIT_SHAPES = {"generated", "suite-functions", "huge-function",
                                                                "types-and-imports"};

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
  std::vector<double> open;
  std::map<EditKind, std::vector<double>> samples;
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
