/*
 * Builds one large test script by joining the suite's .wast files, opens it through a
 * ServerSession, then applies four kinds of edit at places spread over it and times each
 * publication. scripts_report turns the results into markdown tables. top_forms splits the text
 * into top-level forms. place_from and one_digit_constant pick an edit site, and script_sample
 * makes the edit. Each edit is applied both to the server and to the local copy `current`, so the
 * two texts stay equal. Later samples, and later kinds, see every earlier edit.
 */
#include "driver/script_bench.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>

#include <fmt/format.h>

#include "driver/machine.h"
#include "driver/peer.h"
#include "driver/session.h"
#include "driver/sizes.h"
#include "driver/stats.h"
#include "generator/wat_text.h"

namespace quarnel::bench {
namespace fs = std::filesystem;

namespace {

// Pairs each edit kind with its report label; KINDS gives the order kinds are measured in and the
// order of their report rows.
struct KindInfo {
  ScriptEdit kind;
  std::string_view label;
};

constexpr KindInfo KINDS[] = {
    {ScriptEdit::ModuleKeystroke, "keystroke in a module's function"},
    {ScriptEdit::AssertionKeystroke, "keystroke in an assertion's argument"},
    {ScriptEdit::ModulePasted, "module and assertion pasted"},
    {ScriptEdit::UnclosedParen, "unclosed ( typed in an early module"},
};

// A form at the top of a script: its text is [begin, end), its keyword the
// word after its "(".
struct TopForm {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string_view keyword;
};

// Uses parenthesis depth over the tokens: a "(" at depth 0 opens a form and the matching ")"
// closes it. A form's end starts at text.size(), so a form that is never closed runs to the end.
// For "(module (func)) (assert_return …)", the first form has keyword "module" and ends just after
// its second ")".
std::vector<TopForm> top_forms(std::string_view text) {
  std::vector<TopForm> forms;
  unsigned depth = 0;
  for_each_token(text, [&](std::size_t at, std::size_t) {
    if (text[at] == '(' && depth++ == 0) {
      std::size_t end = at + 1;
      while (end < text.size() && name_char(text[end])) ++end;
      forms.push_back(TopForm{at, text.size(), text.substr(at + 1, end - at - 1)});
    } else if (text[at] == ')' && depth > 0 && --depth == 0) {
      forms.back().end = at + 1;
    }
  });
  return forms;
}

// Only the first 64 bytes of the form are searched, so a module whose head holds " binary", "
// quote" or " instance" is not counted as a text module.
bool text_module(std::string_view text, const TopForm& f) {
  if (f.keyword != "module") return false;
  const std::string_view head = text.substr(f.begin, std::min<std::size_t>(f.end - f.begin, 64));
  return head.find(" binary") == std::string_view::npos && head.find(" quote") == std::string_view::npos &&
         head.find(" instance") == std::string_view::npos;
}

// The first form from the one at `place` on (going round) for which
// `wanted` gives a place, and that place.
std::optional<std::size_t> place_from(const std::vector<TopForm>& forms, std::size_t place,
                                      const std::function<std::optional<std::size_t>(const TopForm&)>& wanted) {
  // `first` is the first form that ends after `place`. The loop then tries every form once,
  // wrapping round. For example, with 5 forms and first = 3, it tries 3, 4, 0, 1, 2. If `place` is
  // past every form, the search starts at form 0. With no forms, the result is none.
  std::size_t first = 0;
  while (first < forms.size() && forms[first].end <= place) ++first;
  for (std::size_t n = 0; n < forms.size(); ++n) {
    if (std::optional<std::size_t> at = wanted(forms[(first + n) % forms.size()])) return at;
  }
  return std::nullopt;
}

// The digit of the first "i32.const D" with one decimal digit D in
// [from, to) after `after` (when given) within it.
std::optional<std::size_t> one_digit_constant(std::string_view text, std::size_t from, std::size_t to,
                                              std::string_view after) {
  // The search for the constant starts where `after` first occurs, which must lie before `to`.
  if (!after.empty()) {
    const std::size_t at = text.find(after, from);
    if (at == std::string_view::npos || at >= to) return std::nullopt;
    from = at;
  }
  static constexpr std::string_view OP = "i32.const ";
  for (std::size_t at = text.find(OP, from); at != std::string_view::npos && at < to; at = text.find(OP, at + 1)) {
    const std::size_t d = at + OP.size();
    // The digit must be followed by ")", a space or a newline, so multi-digit constants such as
    // "i32.const 12" are passed over. The test d + 1 < to keeps that following byte inside the
    // form.
    if (d + 1 < to && text[d] >= '0' && text[d] <= '9' && (text[d + 1] == ')' || text[d + 1] == ' ' || text[d + 1] == '\n'))
      return d;
  }
  return std::nullopt;
}

// `measured`: its time goes into the kind's samples. `valid`: the publication after it must hold
// no Error.
struct Step {
  Edit edit;
  bool measured = true;
  bool valid = true;
};

// The steps of sample `i` of a kind, applied to `text` as they are made;
// none when the script has no place for it.
std::optional<std::vector<Step>> script_sample(ScriptEdit kind, std::string& text, std::size_t i) {
  const std::vector<TopForm> forms = top_forms(text);
  const double golden = 0.6180339887498949;
  // Successive samples step by the golden ratio's fraction, so their places spread over the script
  // without repeating. i = 0 gives 0.5, i = 1 about 0.118, and i = 2 about 0.736 of the text's
  // size.
  const double share = std::fmod(0.5 + static_cast<double>(i) * golden, 1.0);
  const std::size_t place = static_cast<std::size_t>(share * static_cast<double>(text.size()));
  switch (kind) {
    case ScriptEdit::ModuleKeystroke:
    case ScriptEdit::AssertionKeystroke: {
      // A module keystroke looks for a constant after "(func" inside a text module; an assertion
      // keystroke looks anywhere inside an assert_return form.
      const bool module = kind == ScriptEdit::ModuleKeystroke;
      const std::optional<std::size_t> at = place_from(forms, place, [&](const TopForm& f) -> std::optional<std::size_t> {
        if (module ? !text_module(text, f) : f.keyword != "assert_return") return std::nullopt;
        return one_digit_constant(text, f.begin, f.end, module ? "(func" : "");
      });
      if (!at) return std::nullopt;
      // The new digit stays a single digit: '3' becomes '4', while '9' becomes '8'.
      const char digit = text[*at] == '9' ? '8' : static_cast<char>(text[*at] + 1);
      return std::vector<Step>{{splice(text, *at, *at + 1, std::string(1, digit))}};
    }
    case ScriptEdit::ModulePasted: {
      const std::optional<std::size_t> at = place_from(forms, place, [&](const TopForm& f) -> std::optional<std::size_t> {
        // Inserting at the start of an assert_ form puts the pasted text between two top-level
        // commands.
        if (f.keyword.starts_with("assert_")) return f.begin;
        return std::nullopt;
      });
      if (!at) return std::nullopt;
      // The module adds i % 100 to its argument, and the assertion invokes it with 1, expecting i
      // % 100 + 1. For i = 7, it adds 7 and expects 8. Each sample's module gets its own name,
      // $pasted7 in that case.
      const std::string pasted = fmt::format(
          "(module $pasted{0}\n  (func (export \"f\") (param i32) (result i32)\n"
          "    (i32.add (local.get 0) (i32.const {1}))))\n"
          "(assert_return (invoke $pasted{0} \"f\" (i32.const 1)) (i32.const {2}))\n",
          i, i % 100, i % 100 + 1);
      std::vector<Step> steps{{splice(text, *at, *at, pasted)}};
      // Deleting the pasted text restores the script for the next sample. That step is not timed,
      // but its publication must still be free of Errors.
      steps.push_back(Step{splice(text, *at, *at + pasted.size(), ""), false, true});
      return steps;
    }
    case ScriptEdit::UnclosedParen: {
      // In one of the first four modules' functions, at the start of its
      // body's first line.
      std::vector<std::size_t> bodies;
      // Takes at most the first four text modules whose first function has a line after "(func"
      // that begins, past its indentation, with "(". A find result of npos is also at or past
      // f.end, so missing text skips the form.
      for (const TopForm& f : forms) {
        if (bodies.size() == 4) break;
        if (!text_module(text, f)) continue;
        const std::size_t func = text.find("(func", f.begin);
        if (func >= f.end) continue;
        const std::size_t line = text.find('\n', func);
        if (line >= f.end) continue;
        std::size_t at = line + 1;
        while (at < f.end && (text[at] == ' ' || text[at] == '\t')) ++at;
        if (at < f.end && text[at] == '(') bodies.push_back(at);
      }
      if (bodies.empty()) return std::nullopt;
      // Samples rotate over the found bodies: with 3 bodies, sample 5 uses bodies[2].
      const std::size_t at = bodies[i % bodies.size()];
      // The "(" is the sample (the script is broken then); its deletion is not.
      std::vector<Step> steps{{splice(text, at, at, "("), true, false}};
      steps.push_back(Step{splice(text, at, at + 1, ""), false, true});
      return steps;
    }
  }
  // Reached only for a value outside the listed kinds.
  return std::nullopt;
}

}  // namespace

std::string suite_script(const fs::path& suite, std::size_t size, const std::function<bool(const fs::path&)>& accept,
                         std::size_t& count) {
  // Only the directory's top level is read. Sorting makes a given size always give the same
  // script.
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(suite))
    if (entry.path().extension() == ".wast") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::string script;
  count = 0;
  for (const fs::path& file : files) {
    // Files are whole, so the script can exceed `size` by most of the last file. The check comes
    // before `accept`, so no file is tested once enough text has been gathered.
    if (script.size() >= size) break;
    if (!accept(file)) continue;
    std::ifstream in(file, std::ios::binary);
    script.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The newline keeps the last form of one file from running into the first form of the next.
    script += "\n";
    ++count;
  }
  // `count` still holds the number of files taken even when the result is empty.
  if (script.size() < size) return {};
  return script;
}

std::vector<ScriptResults> measure_scripts(const ScriptBenchOptions& o, const std::string& server,
                                           const fs::path& work) {
  std::vector<ScriptResults> results;
  // The peer is used only when asked for and both wabt programs can be started.
  const bool peer = o.peer && wabt_available();
  // The scripts wast2json reads (all of them without the peer).
  const fs::path out = work / "script.json";
  // With the peer, a file is taken only when one wast2json run on it succeeds; the optional time
  // converts to that success. Without the peer, every file is taken.
  auto accept = [&](const fs::path& file) { return !peer || time_wabt("wast2json", file.string(), out.string()); };
  for (std::size_t size : o.sizes) {
    ScriptResults& r = results.emplace_back();
    r.size = size;
    const std::string text = suite_script(o.suite, size, accept, r.scripts);
    if (text.empty()) {
      r.note = "the suite's scripts make less";
      continue;
    }
    r.bytes = text.size();
    const fs::path file = work / "bench.wast";
    // The joined script is written for wast2json to read.
    std::ofstream(file, std::ios::binary) << text;
    if (peer) {
      std::vector<double> times;
      for (std::size_t i = 0; i < o.peer_runs; ++i)
        if (auto t = time_wabt("wast2json", file.string(), out.string())) times.push_back(*t);
      // The median is kept only when every run succeeded; otherwise the report shows "n/a".
      if (times.size() == o.peer_runs) r.wast2json = median(times);
    }
    const std::string where = fmt::format("script {}", size_name(size));
    std::cerr << "  " << where << ": open" << std::flush;
    r.load = load_average();
    ServerSession session(server);
    // The returned uri is that of the last open, which stays open and receives every edit below.
    const std::string uri = open_repeatedly(session, text, o.opens, "file:///bench/script", ".wast", where, r.open);
    std::string current = text;
    for (const KindInfo& k : KINDS) {
      std::cerr << ", " << k.label << std::flush;
      std::vector<double>& samples = r.samples[k.kind];
      for (std::size_t i = 0; i < o.samples; ++i) {
        std::optional<std::vector<Step>> steps = script_sample(k.kind, current, i);
        // A kind with no place left ends early, with fewer samples than asked.
        if (!steps) break;
        for (const Step& step : *steps) {
          const Publication p = session.change(uri, step.edit);
          // An Error after a valid step throws out of measure_scripts and ends the whole
          // benchmark.
          if (step.valid) require_no_errors(p, fmt::format("{}, {} (sample {})", where, k.label, i + 1));
          if (step.measured) samples.push_back(p.ms);
        }
      }
    }
    std::cerr << std::endl;
  }
  return results;
}

// Produces one markdown table per size, or one line with the reason when that size was not
// measured.
std::string scripts_report(const std::vector<ScriptResults>& results) {
  std::string out =
      "Test scripts: the test suite's scripts that wast2json reads, one after another, opened and edited through "
      "the protocol, each edit timed from its didChange to the immediate publication, beside `wast2json "
      "--enable-all` on the same file in the same run (the targets of a module: every edit p50 ≤ 0.25 × the peer "
      "at 1 MB; didOpen ≤ 3 ×).\n";
  for (const ScriptResults& r : results) {
    if (!r.note.empty()) {
      out += fmt::format("\nscript {}: not measured ({}).\n", size_name(r.size), r.note);
      continue;
    }
    out += fmt::format("\nscript {} ({} bytes, {} scripts of the suite); wast2json --enable-all {} ms; load average {} "
                       "at the start:\n\n",
                       size_name(r.size), r.bytes, r.scripts, r.wast2json ? ms(*r.wast2json) : "n/a", r.load);
    out += "| milliseconds | p50 | p95 | samples | p50 / wast2json |\n|---|---:|---:|---:|---:|\n";
    // The peer's time goes to samples_row for the ratio column.
    auto row = [&](std::string_view label, const std::vector<double>& s) { out += samples_row(label, s, r.wast2json); };
    row("didOpen → immediate publication", r.open);
    // Every kind has an entry, because measure_scripts creates one through operator[] even when no
    // sample was taken.
    for (const KindInfo& k : KINDS) row(k.label, r.samples.at(k.kind));
  }
  return out;
}

}  // namespace quarnel::bench
