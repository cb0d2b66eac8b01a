// The scaling benchmark: how the time of each step grows with the size of a
// document. For every shape of bench/generator/shapes.h and every size
// (0.25, 0.5, 1, 2 and 4 MB unless told otherwise) a fresh server opens the
// module and the driver measures through the protocol: the open and a
// keystroke to their immediate publication, and every request an editor
// makes (hover, completion, signature help, definition, references,
// document symbols, folding ranges, prepare rename and rename). The table
// gives the medians, the ratio of each size's time to the previous size's,
// and the exponent k of the fit time ~ size^k over all sizes: doubling the
// size should at most double the time (k near 1); a path whose exponent
// says worse is listed.
//
// A step that takes longer than --budget seconds at one size is not
// measured at the larger sizes of its shape (a quadratic path would
// otherwise take hours). Exits non-zero when the server publishes an Error
// diagnostic on a module (they are valid) or stops answering. --smoke runs
// two small sizes of every shape once, for a quick look.

#include <cmath>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/json/object.hpp>
#include <fmt/format.h>

#include "driver/machine.h"
#include "driver/session.h"
#include "driver/sizes.h"
#include "driver/stats.h"
#include "generator/shapes.h"

namespace {

using namespace quarnel::bench;
using namespace std::chrono_literals;
namespace json = boost::json;

constexpr std::size_t MB = 1024 * 1024;

struct Options {
  std::string server = QUARNEL_SERVER_PATH;
  std::vector<std::size_t> sizes = {MB / 4, MB / 2, MB, 2 * MB, 4 * MB};
  std::vector<Shape> shapes{ALL_SHAPES.begin(), ALL_SHAPES.end()};
  std::size_t edits = 10;     // keystrokes per shape and size
  std::size_t requests = 3;   // samples of each request per shape and size
  double budget_seconds = 30;  // a step slower than this is not measured at larger sizes
  std::string output;
  std::string label;
};

Options parse_options(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::runtime_error("missing value after " + arg);
      return argv[++i];
    };
    if (arg == "--smoke") {
      o.sizes = {32 * 1024, 64 * 1024};
      o.edits = 2;
      o.requests = 1;
    } else if (arg == "--server") {
      o.server = value();
    } else if (arg == "--sizes") {
      o.sizes = parse_list(value());
    } else if (arg == "--shapes") {
      o.shapes.clear();
      std::stringstream in(value());
      std::string name;
      while (std::getline(in, name, ',')) {
        Shape shape;
        if (!shape_from_name(name, shape)) throw std::runtime_error("unknown shape " + name);
        o.shapes.push_back(shape);
      }
    } else if (arg == "--edits") {
      o.edits = std::stoull(value());
    } else if (arg == "--requests") {
      o.requests = std::stoull(value());
    } else if (arg == "--budget") {
      o.budget_seconds = std::stod(value());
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

// The steps, in the order of the table.
const std::vector<std::string> STEPS = {
    "didOpen → immediate publication",
    "keystroke → immediate publication",
    "hover",
    "completion",
    "signatureHelp",
    "definition",
    "references",
    "documentSymbol",
    "foldingRange",
    "prepareRename",
    "rename",
};

// Medians in milliseconds of one shape, by step and size; a step left out
// at a size has no entry.
using ShapeResults = std::map<std::string, std::map<std::size_t, double>>;

struct ShapeRun {
  ShapeResults times;
  std::map<std::size_t, double> memory_ratio;  // resident memory above the start / text size
  std::set<std::string> over_budget;           // steps not measured at the larger sizes
};

json::value document_params(const std::string& uri) { return json::object{{"textDocument", json::object{{"uri", uri}}}}; }

// `samples` round trips of one request, each with the parameters of one
// place (the places are used in turn); stops early once one takes longer
// than the budget.
double measure_request(ServerSession& server, std::string_view method, const std::vector<json::value>& params,
                       std::size_t samples, double budget_ms) {
  std::vector<double> times;
  for (std::size_t i = 0; i < samples; ++i) {
    const double t = server.request(method, params[i % params.size()]);
    if (t < 0) throw std::runtime_error(fmt::format("no answer to {}", method));
    times.push_back(t);
    if (t > budget_ms) break;
  }
  return median(times);
}

void measure_shape_size(const Options& o, Shape shape, std::size_t size, ShapeRun& run) {
  const std::string name = fmt::format("{} {}", shape_name(shape), size_name(size));
  const double budget_ms = o.budget_seconds * 1000;
  std::string text = generate_shape(shape, size);
  ServerSession server(o.server);
  const std::size_t baseline = server.resident_bytes();
  const std::string uri = "file:///bench/scaling.wat";
  auto wanted = [&](const std::string& step) { return !run.over_budget.count(step); };
  auto record = [&](const std::string& step, double t) {
    run.times[step][size] = t;
    if (t > budget_ms) run.over_budget.insert(step);
  };

  std::cerr << "  " << name << ": open" << std::flush;
  Publication opened = server.open(uri, text);
  require_no_errors(opened, name + ", immediate publication after didOpen");
  record(STEPS[0], opened.ms);
  // The delayed run of the open, so that it does not overlap what follows.
  require_no_errors(server.next_publication(uri, Clock::now()), name + ", delayed publication after didOpen");
  run.memory_ratio[size] =
      static_cast<double>(server.resident_bytes() - std::min(baseline, server.resident_bytes())) / text.size();

  if (wanted(STEPS[1])) {
    std::cerr << ", keystrokes" << std::flush;
    std::vector<double> keystrokes;
    for (std::size_t i = 0; i < o.edits; ++i) {
      Publication p = server.change(uri, next_edit(text, i, o.edits));
      require_no_errors(p, name + ", immediate publication after a keystroke");
      keystrokes.push_back(p.ms);
      if (p.ms > budget_ms) break;
    }
    record(STEPS[1], median(keystrokes));
    server.next_publication(uri, Clock::now());
    server.settle(uri, 1s);
  }

  std::cerr << ", requests" << std::endl;
  const std::size_t places = std::max<std::size_t>(o.requests, 1);
  auto at = [&](std::string_view before, std::string_view extra_key = {}, json::value extra = nullptr) {
    std::vector<json::value> params;
    for (Position p : spread_positions(text, before, places)) {
      json::value v = position_params(uri, p);
      if (!extra_key.empty()) v.as_object()[extra_key] = extra;
      params.push_back(std::move(v));
    }
    if (params.empty()) throw std::runtime_error(fmt::format("{}: no \"{}\" in the module", name, before));
    return params;
  };
  struct Request {
    const std::string& step;
    std::string_view method;
    std::vector<json::value> params;
  };
  const std::vector<Request> requests = {
      {STEPS[2], "textDocument/hover", at("(local.get ")},
      {STEPS[3], "textDocument/completion", at("(local.get ")},
      {STEPS[4], "textDocument/signatureHelp", at("(call $")},
      {STEPS[5], "textDocument/definition", at("(call $")},
      {STEPS[6], "textDocument/references", at("(func $", "context", json::object{{"includeDeclaration", true}})},
      {STEPS[7], "textDocument/documentSymbol", {document_params(uri)}},
      {STEPS[8], "textDocument/foldingRange", {document_params(uri)}},
      {STEPS[9], "textDocument/prepareRename", at("(func $")},
      {STEPS[10], "textDocument/rename", at("(func $", "newName", "$renamed")},
  };
  for (const Request& r : requests) {
    if (wanted(r.step)) record(r.step, measure_request(server, r.method, r.params, o.requests, budget_ms));
  }
}

// The exponent k of time ~ size^k: the least-squares slope of log time
// over log size through every size measured (one noisy size moves it less
// than it moves a ratio).
std::optional<double> exponent(const std::map<std::size_t, double>& times) {
  if (times.size() < 2) return std::nullopt;
  double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (const auto& [size, t] : times) {
    if (t <= 0) return std::nullopt;
    const double x = std::log(static_cast<double>(size)), y = std::log(t);
    n += 1, sx += x, sy += y, sxx += x * x, sxy += x * y;
  }
  return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

// Worse than linear: an exponent clearly above 1 on times large enough to
// be measured well. A single doubling that more than triples a time is
// marked in the table as well (on a loaded machine one size may be slow).
constexpr double FLAG_RATIO = 3;
constexpr double FLAG_EXPONENT = 1.15;
constexpr double NOISE_MS = 5;  // times below this are too noisy to flag on

std::string report(const Options& o, const std::map<Shape, ShapeRun>& runs, const std::string& load_before) {
  std::string out;
  out += fmt::format("Measured {}{} on {}.\n", utc_now(), o.label.empty() ? "" : " at " + o.label,
                     machine_description());
  out += fmt::format(
      "Load average (1, 5, 15 min) before: {}; after: {}. One fresh server per shape and size; medians of {} "
      "keystrokes and {} samples of each request. Ratios: each size's time over the previous size's; k: the "
      "exponent of time ~ size^k fitted over the sizes measured (least squares on the logarithms). ⚠ marks a ratio "
      "above {} (on times of {} ms or more) and k above {}; the list at the end names the paths whose k is above it "
      "or that went over the budget.\n",
      load_before, load_average(), o.edits, o.requests, FLAG_RATIO, NOISE_MS, FLAG_EXPONENT);
  std::vector<std::string> flagged;
  for (const auto& [shape, run] : runs) {
    out += fmt::format("\n| {}, ms |", shape_name(shape));
    for (std::size_t size : o.sizes) out += fmt::format(" {} |", size_name(size));
    out += " ratios per doubling | k |\n|---|";
    for (std::size_t i = 0; i < o.sizes.size(); ++i) out += "---:|";
    out += "---|---:|\n";
    for (const std::string& step : STEPS) {
      auto found = run.times.find(step);
      if (found == run.times.end()) continue;
      const std::map<std::size_t, double>& times = found->second;
      out += fmt::format("| {} |", step);
      for (std::size_t size : o.sizes) {
        auto t = times.find(size);
        out += t == times.end() ? std::string(" — |") : fmt::format(" {} |", ms(t->second));
      }
      std::string ratios;
      for (auto it = times.begin(); std::next(it) != times.end(); ++it) {
        const auto next = std::next(it);
        const double r = next->second / std::max(it->second, 1e-3);
        const bool over = r > FLAG_RATIO && next->second >= NOISE_MS;
        ratios += fmt::format("{}{:.1f}{}", ratios.empty() ? "" : " ", r, over ? "⚠" : "");
      }
      const std::optional<double> k = exponent(times);
      const bool steep = k && *k > FLAG_EXPONENT && times.rbegin()->second >= NOISE_MS;
      if (run.over_budget.count(step)) ratios += fmt::format(" (over {:g} s: larger sizes left out)", o.budget_seconds);
      out += fmt::format(" {} | {}{} |\n", ratios, k ? fmt::format("{:.2f}", *k) : "", steep ? " ⚠" : "");
      if (steep || run.over_budget.count(step))
        flagged.push_back(fmt::format("{}: {} (k = {})", shape_name(shape), step, k ? fmt::format("{:.2f}", *k) : "?"));
    }
    out += "| resident memory after open ÷ text size |";
    for (std::size_t size : o.sizes) {
      auto m = run.memory_ratio.find(size);
      out += m == run.memory_ratio.end() ? std::string(" — |") : fmt::format(" {:.0f} |", m->second);
    }
    out += " | |\n";
  }
  out += "\nWorse than linear: ";
  if (flagged.empty()) {
    out += "none.\n";
  } else {
    out += "\n\n";
    for (const std::string& f : flagged) out += "- " + f + "\n";
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Options o = parse_options(argc, argv);
    const std::string load_before = load_average();
    std::map<Shape, ShapeRun> runs;
    for (Shape shape : o.shapes) {
      ShapeRun& run = runs[shape];
      for (std::size_t size : o.sizes) {
        if (run.over_budget.count(STEPS[0])) break;  // the open alone is over budget
        measure_shape_size(o, shape, size, run);
      }
    }
    const std::string table = report(o, runs, load_before);
    std::cout << table << std::flush;
    if (!o.output.empty()) std::ofstream(o.output) << table;
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "lsp_scaling: " << error.what() << "\n";
    return 1;
  }
}
