/*
 * Measures how quickly a language server answers each kind of edit on modules of several shapes
 * and sizes, and writes the timings as Markdown tables. measure_edit_kinds builds each shape and
 * size's text with module_text. When the peer is wanted, it times wat2wasm on the same file. It
 * then hands the text to measure_one, which starts a fresh ServerSession, opens the module several
 * times, and runs each kind's samples against one running copy of the text (`current`).
 * edit_sample and measure_typing take that copy by reference, so each edit sent is described
 * against the text the server holds. edit_kinds_report reads the filled EditShapeResults and
 * writes a summary table and then one table per shape and size.
 */
#include "driver/edit_bench.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include <fmt/format.h>

#include "driver/machine.h"
#include "driver/peer.h"
#include "driver/session.h"
#include "driver/sizes.h"
#include "driver/stats.h"
#include "driver/suite_functions.h"
#include "generator/shapes.h"
#include "generator/wat_generator.h"

namespace quarnel::bench {
namespace fs = std::filesystem;

namespace {

// An empty kinds option means every kind in EDIT_KINDS order; measure_one, summary and the report
// all go through this, so their rows match.
std::vector<EditKind> kinds_of(const EditBenchOptions& o) {
  if (!o.kinds.empty()) return o.kinds;
  std::vector<EditKind> all;
  for (const EditKindInfo& k : EDIT_KINDS) all.push_back(k.kind);
  return all;
}

// A kind missing from EDIT_KINDS is a programming error, so it throws logic_error rather than a
// runtime_error that would only mark one shape as not measured.
const EditKindInfo& info(EditKind kind) {
  for (const EditKindInfo& k : EDIT_KINDS) {
    if (k.kind == kind) return k;
  }
  throw std::logic_error("an edit kind without a name");
}

// The modules of the test suite that can be merged, read once.
struct SuiteModules {
  // Empty until the first "suite-functions" size needs it; it is then read once and reused for
  // every later size.
  std::optional<std::vector<std::string>> modules;
  // Holds the message when reading the suite threw, so later sizes rethrow it instead of reading
  // the suite again.
  std::string failure;
};

// Every shape except "suite-functions" is generated afresh for each size. Each throw here becomes
// the note of that column in measure_edit_kinds.
std::string module_text(const EditBenchOptions& o, const std::string& shape, std::size_t size, SuiteModules& suite,
                        const fs::path& work) {
  if (shape == "generated") return generate_wat_module(size);
  if (shape == "huge-function") return generate_shape(Shape::FieldsAndHugeFunction, size);
  if (shape == "types-and-imports") return generate_shape(Shape::TypesAndImports, size);
  if (shape == "long-function") return generate_shape(Shape::LongFunction, size);
  if (shape == "one-line-globals") return generate_shape(Shape::OneLineGlobals, size);
  if (shape != "suite-functions") throw std::runtime_error("unknown shape " + shape);
  if (o.suite.empty() || !fs::is_directory(o.suite)) throw std::runtime_error("no test suite (--suite DIR)");
  if (!suite.failure.empty()) throw std::runtime_error(suite.failure);
  if (!suite.modules) {
    // A small run reads only as many scripts as it needs.
    std::size_t largest = 0;
    // The read limit is the largest size asked for when that is under 1 MiB, else 0; for example,
    // sizes {65536} pass 65536, and sizes {1 MiB, 10 MiB} pass 0.
    for (std::size_t s : o.sizes) largest = std::max(largest, s);
    try {
      suite.modules = suite_module_fields(o.suite, work, largest < 1024 * 1024 ? largest : 0);
    } catch (const std::exception& error) {
      // The failure is recorded before rethrowing, so this size and every later one report the
      // same message.
      suite.failure = error.what();
      throw;
    }
  }
  // Every size is cut from the same fields, read once above.
  return suite_functions_module(*suite.modules, size, work);
}

bool measures(const EditBenchOptions& o, EditKind kind) {
  const std::vector<EditKind> kinds = kinds_of(o);
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// TypedUnclosed: the expression typed key by key, one change a key, until
// it is whole or TYPING_BUDGET times the kind's time is spent (at least
// `least` keys); then it goes again in one change (unmeasured), which
// leaves the module as it was.
constexpr double TYPING_BUDGET = 4;

// Types the expression one character per didChange at the place typing_place chose, inserting each
// key into `current` as it is sent. The position is taken before the insert, because the Edit is
// an empty range in the text as it was.
void measure_typing(const EditBenchOptions& o, ServerSession& server, const std::string& uri, std::string& current,
                    const std::string& where, EditShapeResults& r) {
  const std::optional<TypingPlace> place = typing_place(current);
  // Without a place (no function with an i32 parameter and a body line), no sample is made and the
  // kind's cells show "–".
  if (!place) return;
  std::vector<double>& samples = r.samples[EditKind::TypedUnclosed];
  r.resident_before_typing = server.resident_bytes();
  const Clock::time_point began = Clock::now();
  std::size_t typed = 0;
  for (const char key : place->typed) {
    const double spent = std::chrono::duration<double>(Clock::now() - began).count();
    // The budget stops typing only after `least` keys; with the defaults (least 5, budget 15 s)
    // typing gives up once 60 s are spent.
    if (typed >= o.least && spent > TYPING_BUDGET * o.budget_seconds) break;
    const Position at = position_of(current, place->at + typed);
    current.insert(place->at + typed, 1, key);
    const Publication p = server.change(uri, Edit{at, at, std::string(1, key)});
    // Only the completed expression is checked for errors, because every shorter prefix is
    // unclosed on purpose.
    if (++typed == place->typed.size()) require_no_errors(p, where + ", the expression typed whole");
    samples.push_back(p.ms);
  }
  r.resident_after_typing = server.resident_bytes();
  r.keys_typed = typed;
  // The deletion removes exactly the `typed` keys, including when the budget stopped short, which
  // returns the module to its text before typing.
  require_no_errors(server.change(uri, splice(current, place->at, place->at + typed, "")),
                    where + ", the typed expression deleted");
}

// A fresh server for each shape and size keeps one module's memory and state out of the next one's
// measurements.
void measure_one(const EditBenchOptions& o, const std::string& server_path, const std::string& text,
                 EditShapeResults& r) {
  const std::string& where = r.column;
  std::cerr << "  " << where << ": open" << std::flush;
  r.load = load_average();
  ServerSession server(server_path);
  r.resident_at_start = server.resident_bytes();
  // Creates an empty list for each selected kind, so the report's samples.at(kind) finds every
  // kind even when it made no sample.
  for (EditKind kind : kinds_of(o)) r.samples[kind];
  std::string current;
  const std::string uri = open_repeatedly(
      server, text, o.opens, "file:///bench/edits", ".wat", where, r.open,
      [&](std::size_t n, const std::string& opened) {
        // The callback gets the open's index and uri; resident memory is read after the first open
        // only, and `current` is reset on each open because the first-key edit changed it.
        if (n == 0) r.resident_open = server.resident_bytes();
        current = text;
        if (!measures(o, EditKind::FirstKeyAfterOpen)) return;
        // When the longest function has no short i32.const operand, no first-key sample is taken
        // for this open.
        if (std::optional<Edit> key = key_in_longest_function(current)) {
          const Publication p = server.change(opened, *key);
          require_no_errors(p, where + ", the first keystroke after didOpen");
          r.samples[EditKind::FirstKeyAfterOpen].push_back(p.ms);
        }
      });

  // Name uses are counted once from the text as opened and are not recounted after the edits.
  const NameUses uses = name_uses(text);
  for (EditKind kind : kinds_of(o)) {
    // This kind was already measured inside the open callback.
    if (kind == EditKind::FirstKeyAfterOpen) continue;
    std::cerr << ", " << info(kind).name << std::flush;
    std::vector<double>& samples = r.samples[kind];
    if (kind == EditKind::TypedUnclosed) {
      measure_typing(o, server, uri, current, where, r);
      std::cerr << " (" << samples.size() << ")" << std::flush;
      continue;
    }
    const Clock::time_point began = Clock::now();
    // Takes at most o.samples samples, and stops only after `least` samples once the budget is
    // spent; with the defaults, that is 20 samples, at least 5, and 15 s.
    for (std::size_t i = 0; i < o.samples; ++i) {
      const double spent = std::chrono::duration<double>(Clock::now() - began).count();
      if (i >= o.least && spent > o.budget_seconds) break;
      std::optional<std::vector<EditStep>> steps = edit_sample(kind, current, i, uses);
      // No place for this kind in the module ends its samples early.
      if (!steps) break;
      for (const EditStep& step : *steps) {
        const Publication p = server.changes(uri, step.edits);
        // Steps marked valid must leave the module without errors; the others are sent unchecked.
        if (step.valid) require_no_errors(p, fmt::format("{}, {} (sample {})", where, info(kind).label, i + 1));
        // Steps that only restore the text are sent but not timed.
        if (step.measured) samples.push_back(p.ms);
      }
    }
    std::cerr << " (" << samples.size() << ")" << std::flush;
  }
  std::cerr << std::endl;
}

double megabytes(std::size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// Resident memory with the module open, and its ratio to the text's size.
std::string resident_open(const EditShapeResults& r) {
  // A zero reading or an empty text shows "n/a" instead of a ratio.
  if (r.resident_open == 0 || r.bytes == 0) return "n/a";
  return fmt::format("{:.0f} MB ({:.1f} ×)", megabytes(r.resident_open),
                     static_cast<double>(r.resident_open) / static_cast<double>(r.bytes));
}

// Resident memory before and after the typed keys.
std::string resident_typing(const EditShapeResults& r) {
  // "–" when no key was typed, either because the kind was not selected or because there was no
  // place to type.
  if (r.keys_typed == 0) return "–";
  return fmt::format("{:.0f} → {:.0f} MB ({} keys)", megabytes(r.resident_before_typing),
                     megabytes(r.resident_after_typing), r.keys_typed);
}

// Each kind's p50 / wat2wasm, a column per shape and size.
std::string summary(const std::vector<EditKind>& kinds, const std::vector<const EditShapeResults*>& measured) {
  // Only called when some result has a wat2wasm time; each cell is the median divided by that
  // time, and a kind without samples shows "–".
  std::string out = "| p50 / wat2wasm |";
  for (const EditShapeResults* r : measured) out += fmt::format(" {} |", r->column);
  out += "\n|---|";
  for (std::size_t i = 0; i < measured.size(); ++i) out += "---:|";
  out += "\n| didOpen → immediate publication |";
  for (const EditShapeResults* r : measured) out += fmt::format(" {} |", ratio(median(r->open), r->wat2wasm));
  for (EditKind kind : kinds) {
    out += fmt::format("\n| {} |", info(kind).label);
    for (const EditShapeResults* r : measured) {
      const std::vector<double>& s = r->samples.at(kind);
      out += fmt::format(" {} |", s.empty() ? std::string("–") : ratio(median(s), r->wat2wasm));
    }
  }
  out += "\n| resident memory with the module open (÷ text size) |";
  for (const EditShapeResults* r : measured) out += fmt::format(" {} |", resident_open(*r));
  // The typing memory row appears only when TypedUnclosed is among the kinds.
  if (std::find(kinds.begin(), kinds.end(), EditKind::TypedUnclosed) != kinds.end()) {
    out += "\n| resident memory before → after the typed keys |";
    for (const EditShapeResults* r : measured) out += fmt::format(" {} |", resident_typing(*r));
  }
  out += "\n| wat2wasm --enable-all, ms |";
  for (const EditShapeResults* r : measured) out += fmt::format(" {} |", r->wat2wasm ? ms(*r->wat2wasm) : "n/a");
  out += "\n";
  return out;
}

}  // namespace

// Splits on commas and looks each piece up by name; a name given twice adds its kind twice.
std::vector<EditKind> parse_edit_kinds(const std::string& names) {
  std::vector<EditKind> kinds;
  std::stringstream in(names);
  for (std::string name; std::getline(in, name, ',');) {
    bool known = false;
    for (const EditKindInfo& k : EDIT_KINDS) {
      if (k.name == name) {
        kinds.push_back(k.kind);
        known = true;
      }
    }
    if (!known) throw std::runtime_error("unknown edit kind " + name);
  }
  return kinds;
}

std::vector<EditShapeResults> measure_edit_kinds(const EditBenchOptions& o, const std::string& server,
                                                 const fs::path& work) {
  std::vector<EditShapeResults> results;
  // Peer timings need both the option and a wabt installation.
  const bool peer = o.peer && wabt_available();
  SuiteModules suite;
  std::size_t largest = 0;
  for (std::size_t size : o.sizes) largest = std::max(largest, size);
  // "(module\n", a line of 27 bytes a global, ")\n".
  constexpr std::size_t ALL_GLOBALS = 8 + 27 * ONE_LINE_GLOBALS + 2;
  const std::size_t globals_bytes = std::min(largest, ALL_GLOBALS);
  for (const std::string& shape : o.shapes) {
    const bool globals = shape == "one-line-globals";
    // One-line-globals runs once at globals_bytes; every other shape runs once per size.
    for (std::size_t size : globals ? std::vector<std::size_t>{globals_bytes} : o.sizes) {
      EditShapeResults& r = results.emplace_back();
      r.shape = shape;
      r.size = size;
      // The column names the globals count only for the full module: 200,000 / 1000 = 200 and
      // 200,000 % 1000 = 0 give "one-line-globals 200,000"; other sizes go through size_name.
      r.column = size == ALL_GLOBALS ? fmt::format("{} {},{:03}", shape, ONE_LINE_GLOBALS / 1000, ONE_LINE_GLOBALS % 1000)
                                     : fmt::format("{} {}", shape, size_name(size));
      std::string text;
      try {
        text = module_text(o, shape, size, suite, work);
      } catch (const std::exception& error) {
        // The entry stays in results with its note, so the report lists it as not measured.
        r.note = error.what();
        std::cerr << "  " << r.column << ": not measured: " << r.note << std::endl;
        continue;
      }
      r.bytes = text.size();
      if (peer) {
        const std::string file = (work / "edits.wat").string();
        // wat2wasm reads the same text from a file in `work`.
        std::ofstream(file, std::ios::binary) << text;
        std::vector<double> times;
        for (std::size_t i = 0; i < o.peer_runs; ++i) {
          if (auto t = time_wabt("wat2wasm", file, "/dev/null")) times.push_back(*t);
        }
        // The median is kept only when every run succeeded; a single failed run leaves wat2wasm
        // empty and prints the rejection.
        if (times.size() == o.peer_runs) r.wat2wasm = median(times);
        if (!r.wat2wasm) std::cerr << "wat2wasm rejects the " << r.column << " module\n";
      }
      measure_one(o, server, text, r);
    }
  }
  return results;
}

std::string edit_kinds_report(const EditBenchOptions& o, const std::vector<EditShapeResults>& results) {
  std::string out =
      "Edit kinds: each edit sent as an editor sends it, timed from its didChange to the immediate publication, "
      "beside `wat2wasm --enable-all` on the same file in the same run (targets: every edit p50 ≤ 0.25 × wat2wasm "
      "at 1 MB and ≤ 0.5 × at 10 MB, an expression typed unclosed ≤ 0.1 × per key; didOpen ≤ 3 × at 1 MB; "
      "resident memory ≤ 20 × the text). On huge-function the body keystroke lands in the one huge function; "
      "long-function is one function of one-line statements, one-line-globals a module of one-line globals only. "
      "The i32 → i64 step of a shared type and the pasted text ending inside a function leave errors in the "
      "module, as may a type inserted first where types are named by number.\n\n";
  std::vector<const EditShapeResults*> measured;
  for (const EditShapeResults& r : results) {
    // Results with a note get a sentence instead of a table and are left out of the summary.
    if (r.note.empty()) {
      measured.push_back(&r);
    } else {
      out += fmt::format("{}: not measured ({}).\n\n", r.column, r.note);
    }
  }
  if (measured.empty()) return out;
  const std::vector<EditKind> kinds = kinds_of(o);

  // The summary of ratios is written only when at least one result has a wat2wasm time.
  const bool peer = std::any_of(measured.begin(), measured.end(), [](const EditShapeResults* r) { return r->wat2wasm; });
  if (peer) out += summary(kinds, measured);

  for (const EditShapeResults* r : measured) {
    out += fmt::format(
        "\n{} ({} bytes); wat2wasm --enable-all {} ms; load average {} at the start; resident memory {:.0f} MB at the "
        "server's start, {} with the module open, {} around the typed keys:\n\n",
        r->column, r->bytes, r->wat2wasm ? ms(*r->wat2wasm) : "n/a", r->load, megabytes(r->resident_at_start),
        resident_open(*r), resident_typing(*r));
    out += "| milliseconds | p50 | p95 | samples | p50 / wat2wasm |\n|---|---:|---:|---:|---:|\n";
    // samples_row takes the wat2wasm time for its p50 ratio column.
    auto row = [&](std::string_view label, const std::vector<double>& s) { out += samples_row(label, s, r->wat2wasm); };
    row("didOpen → immediate publication", r->open);
    for (EditKind kind : kinds) row(info(kind).label, r->samples.at(kind));
  }
  return out;
}

}  // namespace quarnel::bench
