// Differential oracle for the grammar generator: one program linking two
// records of the same grammar, the official generator's (`shipped`) and ours,
// compares their tables, automata and lexers, then the trees they produce on
// a sample of files found on this machine, on mutated copies of them, and
// after random incremental edits.
#include "automaton_walk.h"
#include "corpus.h"
#include "language_tables.h"
#include "lexer_probe.h"
#include "parse_trace.h"
#include "query_compare.h"
#include "report.h"
#include "table_access.h"
#include "timed_parse.h"
#include "tree_compare.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

// Both records are linked into the program and obtained through these two C functions.
extern "C" const TSLanguage *oracle_shipped_language(void);
extern "C" const TSLanguage *oracle_generated_language(void);

namespace {

// Defaults used when a flag is absent; sizes are in bytes.
struct Options {
  std::string name = "grammar";
  std::vector<std::string> roots, extensions, files, queries;
  uint64_t max_size = 512 * 1024;
  size_t sample = 500;
  uint64_t seed = 1;
  size_t mutations = 500;
  uint64_t mutation_max_size = 64 * 1024;
  size_t edit_files = 100;
  size_t edits = 8;
  size_t query_files = 100;
  uint64_t edit_max_size = 64 * 1024;
  std::set<std::string> skip;
  // Per stage, the number of differences described in detail; later ones are only counted.
  int max_diffs = 3;
  // Caps the items listed in the automaton and lexer notes.
  int max_listed = 8;
  unsigned timeout_seconds = 30;
  double minimize_seconds = 20;
  bool trace = true;
  // Still prints FAIL, but the exit status becomes 0.
  bool report_only = false;
  // Makes warnings count as failures in the final result.
  bool strict = false;
  std::string dump_dir;
  std::string reproduce;  // command prefix printed for reproducing one file
};

void usage() {
  std::fprintf(stderr,
    "usage: tsgen_oracle [options]\n"
    "  --name NAME            grammar name for messages\n"
    "  --root DIR             corpus root (repeatable)\n"
    "  --ext .EXT             corpus file extension (repeatable)\n"
    "  --file PATH            compare this file instead of a sample (repeatable)\n"
    "  --files N              sample size (default 500)\n"
    "  --seed S               sample and mutation seed (default 1)\n"
    "  --max-size BYTES       largest corpus file (default 524288)\n"
    "  --mutations N          mutated copies in total (default 500)\n"
    "  --mutation-max-size B  largest file to mutate (default 65536)\n"
    "  --edit-files N         files given edit sequences (default 100)\n"
    "  --edits N              edits per sequence (default 8)\n"
    "  --query FILE           query source compiled and matched with both records (repeatable)\n"
    "  --query-files N        files the queries run on (default 100)\n"
    "  --skip STAGE           tables|automaton|lexer|corpus|mutations|edits|queries (repeatable)\n"
    "  --max-diffs N          differences described in detail per stage (default 3)\n"
    "  --timeout S            seconds per parse before giving up (default 30)\n"
    "  --minimize-seconds S   budget for shrinking the first differing input (0: off)\n"
    "  --no-trace             do not compare parse logs on the first difference\n"
    "  --dump-dir DIR         write differing inputs there\n"
    "  --reproduce CMD        command prefix printed to reproduce a file\n"
    "  --report-only          print agreement but exit 0 on differences\n"
    "  --strict               warnings (automaton, lexer, changed ranges) fail too\n");
}

// Reads flags in order; any unknown argument prints usage and returns false. value() consumes the
// next argument and exits with status 2 when there is none. Repeated list flags append, and
// numeric flags go through std::stoul and related functions, which throw on text that is not a
// number.
bool parse_options(int argc, char **argv, Options &o) {
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) { std::fprintf(stderr, "missing value for %s\n", a.c_str()); std::exit(2); }
      return argv[++i];
    };
    if (a == "--name") o.name = value();
    else if (a == "--root") o.roots.push_back(value());
    else if (a == "--ext") o.extensions.push_back(value());
    else if (a == "--file") o.files.push_back(value());
    else if (a == "--files") o.sample = std::stoul(value());
    else if (a == "--seed") o.seed = std::stoull(value());
    else if (a == "--max-size") o.max_size = std::stoull(value());
    else if (a == "--mutations") o.mutations = std::stoul(value());
    else if (a == "--mutation-max-size") o.mutation_max_size = std::stoull(value());
    else if (a == "--edit-files") o.edit_files = std::stoul(value());
    else if (a == "--edits") o.edits = std::stoul(value());
    else if (a == "--query") o.queries.push_back(value());
    else if (a == "--query-files") o.query_files = std::stoul(value());
    else if (a == "--skip") o.skip.insert(value());
    else if (a == "--max-diffs") o.max_diffs = std::stoi(value());
    else if (a == "--timeout") o.timeout_seconds = std::stoul(value());
    else if (a == "--minimize-seconds") o.minimize_seconds = std::stod(value());
    else if (a == "--no-trace") o.trace = false;
    else if (a == "--dump-dir") o.dump_dir = value();
    else if (a == "--reproduce") o.reproduce = value();
    else if (a == "--report-only") o.report_only = true;
    else if (a == "--strict") o.strict = true;
    else { usage(); return false; }
  }
  return true;
}

// A lexer that never stops would hang the runtime inside one parse, out of
// reach of its timeout; the alarm names the input before ending the process.
char ACTIVITY[1024] = "";

// Runs as a signal handler, so it uses only write and _exit. ACTIVITY is filled before each parse,
// so the message names the input without allocating. Exit status 3 marks the timeout.
void on_alarm(int) {
  const char prefix[] = "\nFAIL: parse did not finish in time (a lexer loop?) while ";
  [[maybe_unused]] ssize_t w = write(2, prefix, sizeof prefix - 1);
  w = write(2, ACTIVITY, strnlen(ACTIVITY, sizeof ACTIVITY));
  w = write(2, "\n", 1);
  _exit(3);
}

// A record that crashes the runtime ends the process; say where first.
void on_crash(int signal) {
  const char prefix[] = "\nFAIL: the comparison program crashed while ";
  [[maybe_unused]] ssize_t w = write(2, prefix, sizeof prefix - 1);
  w = write(2, ACTIVITY, strnlen(ACTIVITY, sizeof ACTIVITY));
  w = write(2, "\n", 1);
  // Restores default handling and re-raises, so the process still ends by the original signal.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// snprintf truncates the text to fit the 1024-byte buffer, terminator included.
void set_activity(const std::string &what) {
  std::snprintf(ACTIVITY, sizeof ACTIVITY, "%s", what.c_str());
}

// Mixes each byte into the hash with xor then multiply. The result depends only on the text, so a
// file's mutation and edit seeds depend on --seed and its path.
uint64_t hash_text(const std::string &s) {
  uint64_t h = 1469598103934665603ULL;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ULL;
  return h;
}

// compared counts inputs, and agreed includes the both_failed cases. detailed counts differences,
// which are printed only while it is below max_diffs.
struct Stats {
  long compared = 0, agreed = 0, both_failed = 0;
  int detailed = 0;
};

// An empty stage reports 100%. Example: 3 of 4 gives "75.00%".
std::string percent(long part, long whole) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f%%", whole ? 100.0 * part / whole : 100.0);
  return buf;
}

// State shared by all stages. ps and po get the shipped and our records in main. minimized_once
// limits shrinking to the first difference of the run, and dumped numbers the saved files.
struct OracleRun {
  Options opt;
  const TSLanguage *shipped = nullptr, *ours = nullptr;
  TSParser *ps = nullptr, *po = nullptr;
  Tally tally;
  std::vector<std::string> tokens;  // anonymous token literals, for mutations
  bool minimized_once = false;
  int dumped = 0;
};

// The alarm is a backstop at twice the per-parse timeout plus 5 s, e.g. 65 s for 30. It fires only
// if parse_within cannot give up by itself, and alarm(0) cancels it afterwards. Callers treat a
// null tree as a parse that did not finish.
TSTree *parse(OracleRun &o, TSParser *p, const std::string &text, TSTree *old, const std::string &what) {
  set_activity(what);
  alarm(o.opt.timeout_seconds * 2 + 5);
  TSTree *t = parse_within(p, text, old, o.opt.timeout_seconds);
  alarm(0);
  return t;
}

// Predicate for shrinking: a side that does not finish also counts as differing, so timeouts can
// be minimized too.
bool trees_differ(OracleRun &o, const std::string &text) {
  TSTree *a = parse(o, o.ps, text, nullptr, "minimizing (shipped)");
  TSTree *b = parse(o, o.po, text, nullptr, "minimizing (ours)");
  bool differ = !a || !b || compare_trees(a, b).differs;
  if (a) ts_tree_delete(a);
  if (b) ts_tree_delete(b);
  return differ;
}

// Greedy shrinking: drop chunks of lines, then of bytes, while the trees
// still differ; stops when the time budget is spent.
std::string minimize(OracleRun &o, std::string text) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(o.opt.minimize_seconds);
  auto in_time = [&]() { return std::chrono::steady_clock::now() < deadline; };
  auto pass = [&](const std::function<std::vector<size_t>(const std::string &)> &cuts) {
    for (size_t chunk = 64; chunk >= 1 && in_time(); chunk /= 2) {
      bool progress = true;
      while (progress && in_time()) {
        progress = false;
        std::vector<size_t> b = cuts(text);  // unit boundaries, b.front() == 0, b.back() == size
        size_t units = b.size() - 1;
        for (size_t u = 0; u + chunk <= units && in_time(); u += chunk) {
          std::string candidate = text.substr(0, b[u]) + text.substr(b[u + chunk]);
          // A cut that removes no bytes would repeat forever without shrinking; the size check
          // rules it out.
          if (candidate.size() < text.size() && trees_differ(o, candidate)) {
            text = candidate;
            progress = true;
            break;
          }
        }
      }
    }
  };
  // Line units: a boundary after each newline, plus the end when the text does not end in one.
  pass([](const std::string &t) {
    std::vector<size_t> b{0};
    for (size_t i = 0; i < t.size(); i++) if (t[i] == '\n') b.push_back(i + 1);
    if (b.back() != t.size()) b.push_back(t.size());
    return b;
  });
  // Byte units: every offset from 0 to the size, inclusive.
  pass([](const std::string &t) {
    std::vector<size_t> b;
    for (size_t i = 0; i <= t.size(); i++) b.push_back(i);
    return b;
  });
  return text;
}

// Returns empty when no directory is set. Otherwise the file is <dir>/<name>-<n><suffix>, with n
// counting from 1 across every dump of the run.
std::string dump(OracleRun &o, const std::string &text, const std::string &suffix) {
  if (o.opt.dump_dir.empty()) return "";
  std::string path = o.opt.dump_dir + "/" + o.opt.name + "-" + std::to_string(++o.dumped) + suffix;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

void explain(OracleRun &o, const std::string &text, const TreeDifference &d, const std::string &origin) {
  std::printf("%s", describe_difference(d, text, "    ").c_str());
  std::string subject = text;
  // Shrinks only the first difference of the run, only with a positive budget, and only for inputs
  // of at most 256 KiB.
  if (!o.minimized_once && o.opt.minimize_seconds > 0 && text.size() <= 256 * 1024) {
    o.minimized_once = true;
    std::string small = minimize(o, text);
    TSTree *a = parse(o, o.ps, small, nullptr, "minimized input (shipped)");
    TSTree *b = parse(o, o.po, small, nullptr, "minimized input (ours)");
    // If either side fails to finish on the shrunk text, the original input stays the subject of
    // the log comparison.
    if (a && b) {
      TreeDifference md = compare_trees(a, b);
      std::string where = dump(o, small, ".min");
      std::printf("    minimized to %zu bytes%s%s:\n", small.size(), where.empty() ? "" : ", saved as ", where.c_str());
      // Shrunk inputs of at most 600 bytes are printed in full between markers.
      if (small.size() <= 600) std::printf("      >>>%s<<<\n", excerpt(small, 0, static_cast<uint32_t>(small.size()), 2000).c_str());
      std::printf("%s", describe_difference(md, small, "      ").c_str());
      subject = small;
    }
    if (a) ts_tree_delete(a);
    if (b) ts_tree_delete(b);
  }
  // Parse logs are compared on the shrunk input when there is one, since logs of large inputs are
  // costly.
  if (o.opt.trace && subject.size() <= 256 * 1024) {
    auto la = parse_log(o.ps, subject, o.opt.timeout_seconds), lb = parse_log(o.po, subject, o.opt.timeout_seconds);
    std::printf("%s", describe_log_divergence(la, lb, "    ").c_str());
  }
  std::string where = dump(o, text, ".input");
  if (!where.empty()) std::printf("    input saved as %s (%s)\n", where.c_str(), origin.c_str());
}

// Parses `text` with both records and compares the trees.
void compare_fresh(OracleRun &o, const std::string &text, const std::string &origin, Stats &st) {
  // Both sides timing out counts as agreement and as both_failed. Only one side timing out is a
  // difference; otherwise the tree comparison decides.
  st.compared++;
  TSTree *a = parse(o, o.ps, text, nullptr, origin + " (shipped)");
  TSTree *b = parse(o, o.po, text, nullptr, origin + " (ours)");
  if (!a && !b) {
    st.both_failed++;
    st.agreed++;
  } else if (!a || !b) {
    // Every difference raises detailed, but only the first max_diffs are printed.
    if (st.detailed++ < o.opt.max_diffs)
      std::printf("  DIFF %s: only %s finished within %us\n", origin.c_str(), a ? "shipped" : "ours", o.opt.timeout_seconds);
  } else {
    TreeDifference d = compare_trees(a, b);
    if (!d.differs) st.agreed++;
    else if (st.detailed++ < o.opt.max_diffs) {
      std::printf("  DIFF %s\n", origin.c_str());
      explain(o, text, d, origin);
    }
  }
  if (a) ts_tree_delete(a);
  if (b) ts_tree_delete(b);
}

void finish_stage(OracleRun &o, const char *what, const Stats &st) {
  std::string line = std::string(what) + ": " + std::to_string(st.agreed) + "/" + std::to_string(st.compared) +
                     " agree (" + percent(st.agreed, st.compared) + ")";
  if (st.both_failed) line += ", " + std::to_string(st.both_failed) + " timed out on both sides";
  // Any disagreement fails the stage; full agreement is only a note.
  if (st.agreed != st.compared) report_fail(o.tally, line);
  else report_note(line);
}

// Empty when --reproduce was not given; otherwise the prefix plus this run's seed and the file.
std::string reproduce_hint(const OracleRun &o, const std::string &path) {
  if (o.opt.reproduce.empty()) return "";
  return "    reproduce: " + o.opt.reproduce + " --seed " + std::to_string(o.opt.seed) + " --file " + path + "\n";
}

void run_corpus(OracleRun &o, const std::vector<CorpusFile> &sample, Stats &st) {
  for (const auto &f : sample) {
    std::string text;
    if (!read_file(f.path, text)) continue;
    long before = st.agreed;
    compare_fresh(o, text, f.path, st);
    // agreed not moving marks a difference. Because detailed has just been raised, <= matches the
    // differences printed in detail. Example: with max_diffs 3, the first three get hints and the
    // fourth does not.
    if (st.agreed == before && st.detailed <= o.opt.max_diffs) std::printf("%s", reproduce_hint(o, f.path).c_str());
  }
}

// k % count picks the file and k / count numbers the copy. Example: 3 eligible files and 7
// mutations give files 0,1,2,0,1,2,0 with copies 0,0,0,1,1,1,2. The seed mixes in 1000 + copy, so
// each copy gets its own reproducible stream.
void run_mutations(OracleRun &o, const std::vector<CorpusFile> &sample, Stats &st) {
  std::vector<const CorpusFile *> eligible;
  for (const auto &f : sample) if (f.size <= o.opt.mutation_max_size) eligible.push_back(&f);
  if (eligible.empty()) return;
  for (size_t k = 0; k < o.opt.mutations; k++) {
    const CorpusFile &f = *eligible[k % eligible.size()];
    size_t copy = k / eligible.size();
    std::string text;
    if (!read_file(f.path, text)) continue;
    Rng rng{mix_seed(o.opt.seed, hash_text(f.path), 1000 + copy)};
    std::string label;
    std::string mutated = mutate_text(text, rng, o.tokens, label);
    long before = st.agreed;
    compare_fresh(o, mutated, f.path + " mutated #" + std::to_string(copy) + " (" + label + ")", st);
    if (st.agreed == before && st.detailed <= o.opt.max_diffs) std::printf("%s", reproduce_hint(o, f.path).c_str());
  }
}

// Rows and columns are both counted in bytes from zero, and offsets past the end stop at the end.
// Example: "ab\ncd" at byte 4 gives row 1, column 1.
TSPoint point_at(const std::string &text, uint32_t byte) {
  TSPoint p{0, 0};
  for (uint32_t i = 0; i < byte && i < text.size(); i++) {
    if (text[i] == '\n') { p.row++; p.column = 0; }
    else p.column++;
  }
  return p;
}

// Formats the ranges as byte pairs so the two sides can be compared as strings; an empty list
// reads " (none)".
std::string ranges_text(const TSRange *r, uint32_t n) {
  std::string out;
  for (uint32_t i = 0; i < n; i++) out += " [" + std::to_string(r[i].start_byte) + "," + std::to_string(r[i].end_byte) + ")";
  return out.empty() ? " (none)" : out;
}

// Files over edit_max_size are skipped without counting toward edit_files. Each file gets up to
// `edits` random edits. Every edit is applied to the text and to both old trees before both
// reparse incrementally. A sequence ends once either side has no tree, or at the first
// disagreement.
void run_edits(OracleRun &o, const std::vector<CorpusFile> &sample, Stats &st, Stats &ranges, long &self_s, long &self_o) {
  size_t done = 0;
  for (const auto &f : sample) {
    if (done >= o.opt.edit_files) break;
    if (f.size > o.opt.edit_max_size) continue;
    std::string text;
    if (!read_file(f.path, text)) continue;
    done++;
    // The constant 7 keeps a file's edit stream apart from its mutation streams.
    Rng rng{mix_seed(o.opt.seed, hash_text(f.path), 7)};
    TSTree *ts = parse(o, o.ps, text, nullptr, f.path + " before edits (shipped)");
    TSTree *to = parse(o, o.po, text, nullptr, f.path + " before edits (ours)");
    std::string history;
    for (size_t e = 0; e < o.opt.edits && ts && to; e++) {
      TextEdit edit = random_edit(text, rng, o.tokens);
      TSInputEdit ie;
      ie.start_byte = edit.start;
      ie.old_end_byte = edit.start + edit.removed;
      ie.new_end_byte = edit.start + static_cast<uint32_t>(edit.inserted.size());
      // Start and old end points must come from the text before the edit, and the new end point
      // from the text after it; this order of lines keeps that.
      ie.start_point = point_at(text, ie.start_byte);
      ie.old_end_point = point_at(text, ie.old_end_byte);
      std::string before = text;
      apply_edit(text, edit);
      ie.new_end_point = point_at(text, ie.new_end_byte);
      history += (history.empty() ? "" : "; ") + edit.label;
      // The runtime needs each old tree edited exactly as the text was before it can reparse
      // incrementally.
      ts_tree_edit(ts, &ie);
      ts_tree_edit(to, &ie);
      std::string origin = f.path + " after edits (" + history + ")";
      TSTree *ns = parse(o, o.ps, text, ts, origin + " incremental (shipped)");
      TSTree *no = parse(o, o.po, text, to, origin + " incremental (ours)");
      st.compared++;
      bool agree = false;
      if (!ns || !no) {
        // Both timing out is agreement, but the sequence still ends because no tree is left to
        // edit.
        if (!ns && !no) { st.agreed++; st.both_failed++; agree = true; }
        else if (st.detailed++ < o.opt.max_diffs)
          std::printf("  DIFF %s: only %s finished within %us\n", origin.c_str(), ns ? "shipped" : "ours", o.opt.timeout_seconds);
      } else {
        TreeDifference d = compare_trees(ns, no);
        agree = !d.differs;
        if (agree) st.agreed++;
        else if (st.detailed++ < o.opt.max_diffs) {
          std::printf("  DIFF %s\n", origin.c_str());
          std::printf("%s", describe_difference(d, text, "    ").c_str());
          std::string where = dump(o, before, ".before-edit");
          if (!where.empty()) std::printf("    text before the last edit saved as %s\n", where.c_str());
          std::printf("%s", reproduce_hint(o, f.path).c_str());
        }
        // Changed ranges are compared whenever both reparses finished, even when the trees differ.
        // A mismatch is printed only for agreeing trees, where it is not explained by the tree
        // difference.
        uint32_t na = 0, nb = 0;
        TSRange *ra = ts_tree_get_changed_ranges(ts, ns, &na);
        TSRange *rb = ts_tree_get_changed_ranges(to, no, &nb);
        ranges.compared++;
        std::string sa = ranges_text(ra, na), sb = ranges_text(rb, nb);
        if (sa == sb) ranges.agreed++;
        else if (agree && ranges.detailed++ < o.opt.max_diffs)
          std::printf("  changed ranges differ on %s: shipped%s | ours%s\n", origin.c_str(), sa.c_str(), sb.c_str());
        // The range arrays are owned by the caller.
        std::free(ra);
        std::free(rb);
        // Self-consistency, for information: incremental result vs fresh parse.
        TSTree *fs = parse(o, o.ps, text, nullptr, origin + " fresh (shipped)");
        TSTree *fo = parse(o, o.po, text, nullptr, origin + " fresh (ours)");
        if (fs && compare_trees(ns, fs).differs) self_s++;
        if (fo && compare_trees(no, fo).differs) self_o++;
        if (fs) ts_tree_delete(fs);
        if (fo) ts_tree_delete(fo);
      }
      // The old trees are released and the new ones, possibly null, become the base for the next
      // edit; a null ends the loop through its condition.
      ts_tree_delete(ts);
      ts_tree_delete(to);
      ts = ns;
      to = no;
      if (!agree) break;  // later steps would only repeat this difference
    }
    // Frees the trees left after the last edit or a break.
    if (ts) ts_tree_delete(ts);
    if (to) ts_tree_delete(to);
  }
}

}  // namespace

// The lexer stage needs the automaton walk, so the walk runs whenever either stage is enabled. A
// hang found by the lexer probe disables every tree stage, since such a parse would loop.
int main(int argc, char **argv) {
  OracleRun o;
  if (!parse_options(argc, argv, o.opt)) return 2;
  std::signal(SIGALRM, on_alarm);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(sig, on_crash);
  // Line buffering writes each finished line at once, so output is not lost when on_alarm ends the
  // process with _exit.
  setvbuf(stdout, nullptr, _IOLBF, 0);
  o.shipped = oracle_shipped_language();
  o.ours = oracle_generated_language();
  o.ps = ts_parser_new();
  o.po = ts_parser_new();
  // The runtime refuses a record whose ABI version lies outside the range it accepts; for ours
  // that range is printed.
  if (!ts_parser_set_language(o.ps, o.shipped)) { std::printf("FAIL: the runtime rejects the shipped record\n"); return 1; }
  if (!ts_parser_set_language(o.po, o.ours)) {
    std::printf("FAIL: the runtime rejects our record (version %u; accepted: %d..%d)\n", ts_language_abi_version(o.ours),
                TREE_SITTER_MIN_COMPATIBLE_LANGUAGE_VERSION, TREE_SITTER_LANGUAGE_VERSION);
    return 1;
  }
  // Mutation and edit inputs borrow the anonymous visible literals of the shipped record, skipping
  // symbol 0.
  for (uint32_t s = 1; s < o.shipped->token_count; s++) {
    const TSSymbolMetadata &m = o.shipped->symbol_metadata[s];
    if (m.visible && !m.named && o.shipped->symbol_names[s]) o.tokens.emplace_back(o.shipped->symbol_names[s]);
  }
  auto skipped = [&](const char *stage) { return o.opt.skip.count(stage) > 0; };

  std::vector<CorpusFile> sample;
  // An explicit --file list replaces sampling; unreadable files are reported and left out.
  if (!o.opt.files.empty()) {
    for (const auto &p : o.opt.files) {
      std::string t;
      if (read_file(p, t)) sample.push_back({p, t.size()});
      else std::printf("cannot read %s\n", p.c_str());
    }
  } else {
    auto all = list_corpus(o.opt.roots, o.opt.extensions, o.opt.max_size);
    sample = sample_corpus(all, o.opt.seed, o.opt.sample);
    std::printf("corpus: %zu candidate files under", all.size());
    for (const auto &r : o.opt.roots) std::printf(" %s", r.c_str());
    std::printf("; sample of %zu with seed %llu\n", sample.size(), static_cast<unsigned long long>(o.opt.seed));
    if (sample.empty()) report_warn(o.tally, "no corpus files found: trees are not compared");
  }

  if (!skipped("tables")) {
    report_section("tables");
    set_activity("comparing the tables");
    compare_tables(o.shipped, o.ours, o.tally);
    Tally harness;
    // The shipped record is checked with a throwaway tally, so its violations never change the
    // result.
    if (validate_tables(o.shipped, "shipped", harness)) report_note("(the shipped record itself breaks the validator: a validator fault, not counted)");
    validate_tables(o.ours, "ours", o.tally);
  }
  AutomatonWalk walk;
  if (!skipped("automaton") || !skipped("lexer")) {
    report_section("automaton");
    set_activity("walking the automata");
    walk = walk_automata(o.shipped, o.ours, o.tally, o.opt.max_listed);
  }
  if (!skipped("lexer")) {
    report_section("lexer");
    set_activity("probing the lexers");
    // Probes point into literals and contents, which stay unchanged while the probes are in use.
    // Probes over contents are added only after contents is complete.
    std::vector<std::string> literals, contents;
    token_probes(o.shipped, literals);
    std::vector<LexProbe> probes;
    for (const auto &t : literals) probes.push_back({&t, 0});
    contents.reserve(std::min<size_t>(sample.size(), 40));
    // A separate stream, numbered 99, picks the probe offsets.
    Rng rng{mix_seed(o.opt.seed, 99)};
    for (size_t i = 0; i < sample.size() && contents.size() < 40; i++) {
      std::string t;
      if (!read_file(sample[i].path, t)) continue;
      if (t.size() > 16384) t.resize(16384);
      contents.push_back(std::move(t));
    }
    for (const auto &t : contents)
      for (int k = 0; k < 40; k++) probes.push_back({&t, static_cast<uint32_t>(rng.below(t.size() + 1))});
    if (probe_lexers(o.shipped, o.ours, walk, probes, o.tally, o.opt.max_listed) > 0) {
      report_fail(o.tally, "tree stages skipped: parsing would hang at end of input");
      for (const char *stage : {"corpus", "mutations", "edits", "queries"}) o.opt.skip.insert(stage);
    }
  }

  Stats corpus, mutated, edits, ranges;
  long self_s = 0, self_o = 0;
  if (!skipped("corpus")) {
    report_section("trees: corpus");
    run_corpus(o, sample, corpus);
    finish_stage(o, "corpus files", corpus);
  }
  if (!skipped("mutations")) {
    report_section("trees: mutated copies");
    run_mutations(o, sample, mutated);
    finish_stage(o, "mutated copies", mutated);
  }
  if (!skipped("edits")) {
    report_section("trees: incremental edits");
    run_edits(o, sample, edits, ranges, self_s, self_o);
    finish_stage(o, "incremental reparses", edits);
    std::string line = "changed ranges: " + std::to_string(ranges.agreed) + "/" + std::to_string(ranges.compared) + " agree";
    if (ranges.agreed != ranges.compared) report_warn(o.tally, line);
    else report_note(line);
    report_note("incremental tree differs from a fresh parse (information): shipped " + std::to_string(self_s) + ", ours " +
                std::to_string(self_o) + " of " + std::to_string(edits.compared));
  }

  if (!skipped("queries")) {
    report_section("queries");
    set_activity("comparing query matches");
    // The queries run on the first query_files files of the sample.
    std::vector<CorpusFile> subset(sample.begin(), sample.begin() + std::min(sample.size(), o.opt.query_files));
    compare_queries(o.shipped, o.ours, o.ps, o.po, oracle_query_source(o.shipped, o.opt.queries), subset,
                    o.opt.timeout_seconds, o.tally);
  }

  // The overall figure covers the three tree stages; changed ranges and queries are not included.
  long agreed = corpus.agreed + mutated.agreed + edits.agreed;
  long compared = corpus.compared + mutated.compared + edits.compared;
  std::printf("AGREEMENT %s: corpus %ld/%ld, mutated %ld/%ld, incremental %ld/%ld; overall %s\n", o.opt.name.c_str(),
              corpus.agreed, corpus.compared, mutated.agreed, mutated.compared, edits.agreed, edits.compared,
              percent(agreed, compared).c_str());
  // Failures always fail, and warnings fail only with --strict; --report-only changes just the
  // exit status.
  bool failed = o.tally.failures > 0 || (o.opt.strict && o.tally.warnings > 0);
  std::printf("RESULT %s: %s (%d failures, %d warnings)%s\n", o.opt.name.c_str(), failed ? "FAIL" : "PASS",
              o.tally.failures, o.tally.warnings, failed && o.opt.report_only ? " [report only]" : "");
  ts_parser_delete(o.ps);
  ts_parser_delete(o.po);
  return failed && !o.opt.report_only ? 1 : 0;
}
