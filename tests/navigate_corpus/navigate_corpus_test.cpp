// The navigation features over the WebAssembly test suite: at many positions
// of each document the symbol under the cursor, its references, its
// definition, prepare rename and rename; for each document the folding ranges
// and the outline. Nothing may crash, and every range must lie inside its
// document, both as byte columns and after the conversion to UTF-16 units.
//
// A document is the text modules of one script, one after another (so most
// documents hold several modules). The positions are the starts and ends of
// its tokens and two positions no token has; a spread of a few hundred of
// them per document is tried. Two longer runs, not for CI:
// QUARNEL_NAVIGATE_SWEEP=all tries every position with every request, and
// QUARNEL_NAVIGATE_SWEEP=whole opens every script whole instead, as an editor
// would (the commands of a script are no module syntax, and their error
// recovery makes the parse of a large script take seconds).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <boost/json/serialize.hpp>
#include <fmt/chrono.h>
#include <fmt/format.h>

#include "support/script_modules.h"
#include "features/definition.h"
#include "features/document_symbols.h"
#include "features/folding.h"
#include "features/references_core.h"
#include "features/rename.h"
#include "native/lsp/text_buffers.h"
#include "native/server/outline_json.h"
#include "native/server/request_frame.h"
#include "support/parsed.h"
#include "utils/node.h"
#include "utils/text.h"
#include "utils/word.h"

namespace quarnel {
namespace {

namespace json = boost::json;
using test_support::ParsedDocument;

std::vector<std::filesystem::path> corpus_files() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(QUARNEL_CORPUS_DIR)) {
    const std::string ext = entry.path().extension().string();
    if (entry.is_regular_file() && (ext == ".wast" || ext == ".wat")) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The document made of a script: the script itself, or its text modules.
std::string document_text(const std::filesystem::path& path, bool whole) {
  std::string script = read_file(path);
  if (whole || path.extension() == ".wat") return script;
  std::string text;
  for (const test_support::ScriptModule& m : test_support::script_modules(path.filename().string(), script))
    text += m.text + "\n";
  return text;
}

// The lines of a text as the server splits them, with their lengths in bytes
// and in UTF-16 units.
struct Lines {
  std::vector<std::uint32_t> bytes;
  std::vector<std::uint32_t> units;

  explicit Lines(std::string_view text) {
    for (std::uint32_t line = 0;; ++line) {
      std::optional<std::string_view> t = text_line(text, line);
      if (!t) break;
      bytes.push_back(static_cast<std::uint32_t>(t->size()));
      std::uint32_t u = 0;
      for (unsigned char c : *t) {
        if ((c & 0xC0) != 0x80) u += c >= 0xF0 ? 2 : 1;
      }
      units.push_back(u);
    }
  }
};

// Why a range does not lie inside the document; empty when it does.
std::string outside(const Range& r, const std::vector<std::uint32_t>& widths) {
  if (std::pair(r.start_line, r.start_character) > std::pair(r.end_line, r.end_character)) return "ends before it starts";
  if (r.end_line >= widths.size()) return "ends after the last line";
  if (r.start_character > widths[r.start_line]) return "starts after its line's end";
  if (r.end_character > widths[r.end_line]) return "ends after its line's end";
  return {};
}

struct Checker {
  const std::string& file;
  const ParsedDocument& doc;
  Lines lines;
  RangeConverter convert;
  std::vector<std::string> faults;
  unsigned ranges = 0;

  Checker(const std::string& f, const ParsedDocument& d) : file(f), doc(d), lines(d.text), convert(d.text) {}

  void check(const Range& r, std::string_view what, std::uint32_t line, std::uint32_t character) {
    ++ranges;
    std::string why = outside(r, lines.bytes);
    if (why.empty()) {
      lsp::Range l = convert(r);
      why = outside(Range{l.start.line, l.start.character, l.end.line, l.end.character}, lines.units);
      if (!why.empty()) why = "in UTF-16 units: " + why;
    }
    if (!why.empty())
      fault(fmt::format("{} at {}:{} gives {}:{}-{}:{}: {}", what, line, character, r.start_line, r.start_character,
                        r.end_line, r.end_character, why));
  }

  void fault(const std::string& what) {
    if (faults.size() < 20) faults.push_back(file + ": " + what);
  }

  // Every outline range lies in the document, every selection range in its
  // entry's range and every child in its parent's.
  void check_outline(const std::vector<SymbolNode>& nodes, const SymbolNode* parent = nullptr) {
    auto contains = [](const Range& outer, const Range& inner) {
      return std::pair(outer.start_line, outer.start_character) <= std::pair(inner.start_line, inner.start_character) &&
             std::pair(inner.end_line, inner.end_character) <= std::pair(outer.end_line, outer.end_character);
    };
    for (const SymbolNode& node : nodes) {
      check(node.range, "outline entry " + node.name, 0, 0);
      if (!contains(node.range, node.selection_range)) fault("outline selection outside its entry: " + node.name);
      if (parent && !contains(parent->range, node.range)) fault("outline child outside its parent: " + node.name);
      if (node.children) check_outline(*node.children, &node);
    }
  }
};

// The LSP position (UTF-16 character) of a point of the tree.
std::pair<std::uint32_t, std::uint32_t> lsp_point(std::string_view text, const LineStarts& lines, TSPoint p) {
  lsp::Position start = range_to_lsp(text, lines, Range{p.row, p.column, p.row, p.column}).start;
  return {start.line, start.character};
}

// The starts and ends of every leaf of the tree, in document order.
std::vector<std::pair<std::uint32_t, std::uint32_t>> token_positions(const ParsedDocument& doc) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> positions;
  const LineStarts lines = build_line_starts(doc.text);
  for_each_descendant(doc.root(), [&](TSNode node) {
    if (ts_node_child_count(node) == 0) {
      positions.push_back(lsp_point(doc.text, lines, ts_node_start_point(node)));
      positions.push_back(lsp_point(doc.text, lines, ts_node_end_point(node)));
    }
    return true;
  });
  return positions;
}

TEST(NavigateCorpus, EveryRequestAnswersInsideTheDocument) {
  const std::string sweep = std::getenv("QUARNEL_NAVIGATE_SWEEP") ? std::getenv("QUARNEL_NAVIGATE_SWEEP") : "";
  const bool sweep_all = sweep == "all";
  const bool whole = sweep == "whole";
  // By default, positions spread over each file: this many for the requests
  // at one position, a few of them also for references and rename, which
  // walk the whole tree.
  constexpr std::size_t POSITIONS = 400;
  constexpr std::size_t COSTLY_EVERY = 8;

  std::vector<std::filesystem::path> files = corpus_files();
  ASSERT_GT(files.size(), 100u);
  unsigned documents = 0, multi_module = 0, positions = 0, symbols = 0, references = 0, definitions = 0;
  unsigned renames = 0, folds = 0, outline = 0;
  std::vector<std::string> faults;
  for (const std::filesystem::path& path : files) {
    const auto started = std::chrono::steady_clock::now();
    const std::string name = path.filename().string();
    if (const char* only = std::getenv("QUARNEL_NAVIGATE_FILE"); only && name != only) continue;
    ParsedDocument doc(document_text(path, whole));
    Checker checker(name, doc);
    ASSERT_FALSE(doc.modules.empty()) << name;
    ++documents;
    if (doc.modules.size() >= 2) ++multi_module;

    for (const FoldingEntry& f : folding_ranges(doc.whole())) {
      ++folds;
      checker.check(Range{f.start_line, 0, f.end_line, 0}, "fold", f.start_line, 0);
    }
    std::vector<SymbolNode> nodes = document_symbols(doc.whole());
    outline += static_cast<unsigned>(nodes.size());
    checker.check_outline(nodes);

    std::vector<std::pair<std::uint32_t, std::uint32_t>> at = token_positions(doc);
    // Positions no token has: past a line's end, past the last line.
    at.emplace_back(0, 100000);
    at.emplace_back(static_cast<std::uint32_t>(checker.lines.bytes.size()) + 3, 0);
    const std::size_t stride = sweep_all ? 1 : std::max<std::size_t>(1, at.size() / POSITIONS);
    for (std::size_t i = 0, n = 0; i < at.size(); ++i) {
      const bool last_two = i + 2 >= at.size();
      if (i % stride != 0 && !last_two) continue;
      const bool costly = sweep_all || n++ % COSTLY_EVERY == 0 || last_two;
      const auto [line, character] = at[i];
      ++positions;
      const RequestContext request = doc.at(line, character);
      ASSERT_NE(request.module, nullptr);
      const std::optional<Range> limit = request.search_limit();

      SymbolRef symbol = symbol_at_position(request);
      if (symbol.kind != SymbolRefKind::None) ++symbols;
      if (std::optional<Range> r = definition(request)) {
        ++definitions;
        checker.check(*r, "definition", line, character);
        // (A script's command, outside every module, names a module's
        // export or the module.)
        if (limit && range_within(Range{line, character, line, character}, *limit) && !range_within(*r, *limit))
          checker.fault(fmt::format("definition at {}:{} outside its module", line, character));
      }
      std::optional<Range> prepared = prepare_rename(request);
      if (prepared) checker.check(*prepared, "prepare rename", line, character);

      if (!costly || symbol.kind == SymbolRefKind::None) continue;
      for (const Range& r : quarnel::references(request, true)) {
        ++references;
        checker.check(r, "reference", line, character);
        if (limit && !range_within(r, *limit)) checker.fault(fmt::format("reference at {}:{} outside its module", line, character));
      }
      RenamePlan plan = rename(request);
      if (plan.outcome == RenameOutcome::Edits) ++renames;
      for (const Range& r : plan.ranges) checker.check(r, "rename edit", line, character);
      // What prepare rename offers is what the rename replaces.
      if (prepared && plan.outcome == RenameOutcome::Edits &&
          std::find(plan.ranges.begin(), plan.ranges.end(), *prepared) == plan.ranges.end())
        checker.fault(fmt::format("rename at {}:{} leaves the name under the cursor: {}", line, character,
                                  text_line(doc.text, line).value_or("")));
    }
    faults.insert(faults.end(), checker.faults.begin(), checker.faults.end());
    if (std::getenv("QUARNEL_NAVIGATE_TRACE"))
      fmt::print(stderr, "{} {} positions {} ms\n", name, at.size(),
                 std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
  }
  for (const std::string& fault : faults) ADD_FAILURE() << fault;
  fmt::print("{} documents ({} of several modules), {} positions: {} symbols, {} definitions, {} references, "
             "{} renames, {} folds, {} outline entries\n",
             documents, multi_module, positions, symbols, definitions, references, renames, folds, outline);
  EXPECT_GT(symbols, 1000u);
  EXPECT_GT(definitions, 1000u);
  EXPECT_GT(references, 1000u);
}

// The folds of every node of the tree in pre-order, none passed over: the
// plain walk that the folding request's walk must agree with.
std::vector<FoldingEntry> folds_of_every_node(TSNode root) {
  std::vector<FoldingEntry> entries;
  for_each_descendant(root, [&](TSNode node) {
    if (std::optional<FoldingEntry> fold = fold_of(node)) entries.push_back(*fold);
    return true;
  });
  return entries;
}

// The outline as a Boost.JSON value, serialised: what the text written
// straight must equal.
json::value outline_value(const SymbolNode& node, RangeConverter& convert) {
  json::object symbol{{"name", node.name}};
  if (node.detail) symbol["detail"] = *node.detail;
  symbol["kind"] = static_cast<std::uint32_t>(node.kind);
  symbol["range"] = lsp::to_json(convert(node.range));
  symbol["selectionRange"] = lsp::to_json(convert(node.selection_range));
  if (node.children) {
    json::array children;
    for (const SymbolNode& child : *node.children) children.push_back(outline_value(child, convert));
    symbol["children"] = std::move(children);
  }
  return symbol;
}

// The answers that the search structures and the written text give equal
// the plain ones on every document of the test suite: references and renames
// through the index of reference sites equal a scan of every site, for the
// symbols at a spread of the sites; the folds equal those of every node; the
// outline's JSON text equals the serialised value.
TEST(NavigateCorpus, IndexedAndWrittenAnswersEqualThePlainOnes) {
  constexpr std::size_t SITES = 150;  // symbols tried per document, at most
  unsigned documents = 0, searched = 0, found = 0;
  for (const std::filesystem::path& path : corpus_files()) {
    const std::string name = path.filename().string();
    ParsedDocument doc(document_text(path, false));
    if (doc.modules.empty()) continue;
    ++documents;

    std::vector<FoldingEntry> folds;
    collect_folding_ranges(doc.root(), folds);
    EXPECT_EQ(folds, folds_of_every_node(doc.root())) << name;
    RangeConverter convert(doc.text);
    json::array outline;
    std::vector<SymbolNode> nodes = document_symbols(doc.whole());
    for (const SymbolNode& node : nodes) outline.push_back(outline_value(node, convert));
    EXPECT_EQ(document_symbols_json(nodes, convert), json::serialize(outline)) << name;

    const ReferenceIndex index;
    std::vector<Range> sites;
    index.ready(doc.root(), doc.text).every(doc.text, [&](const SiteView& view) { sites.push_back(view.site.range); });
    const LineStarts lines = build_line_starts(doc.text);
    const std::size_t stride = std::max<std::size_t>(1, sites.size() / SITES);
    for (std::size_t i = 0; i < sites.size(); i += stride) {
      const Range& at = sites[i];
      const lsp::Range start = range_to_lsp(doc.text, lines, at);
      RequestContext request = doc.at(start.start.line, start.start.character);
      request.reference_index = &index;
      const SymbolRef symbol = symbol_at_position(request);
      if (symbol.kind == SymbolRefKind::None) continue;
      ++searched;
      const std::optional<Range> limit = request.search_limit();
      std::vector<Range> indexed = reference_ranges(symbol, request, true, limit, SiteSearch::Candidates);
      found += static_cast<unsigned>(indexed.size());
      EXPECT_EQ(indexed, reference_ranges(symbol, request, true, limit, SiteSearch::Every))
          << name << " at " << at.start_line << ":" << at.start_character;
    }
  }
  fmt::print("{} documents, {} symbols searched, {} references found\n", documents, searched, found);
  EXPECT_GT(searched, 1000u);
}

// The outline written as its entries are produced (the server's answer)
// equals the text of the list of entries, on every document of the test
// suite and every script opened whole, each written twice into the same
// buffer kept between answers.
TEST(NavigateCorpus, OutlineWrittenWithoutTheListEqualsTheListsText) {
  unsigned documents = 0;
  for (const std::filesystem::path& path : corpus_files()) {
    for (const bool whole : {false, true}) {
      const std::string name = path.filename().string() + (whole ? " (whole)" : "");
      ParsedDocument doc(document_text(path, whole));
      if (doc.modules.empty()) continue;
      ++documents;
      RangeConverter convert(doc.text);
      const std::string expected = document_symbols_json(document_symbols(doc.whole()), convert);
      for (int i = 0; i < 2; ++i) {
        std::string written = document_outline_json(doc.whole(), convert);
        EXPECT_EQ(written, expected) << name;
        written.reserve(lsp::KEPT_BUFFER_MIN);
        lsp::keep_text_buffer(std::move(written));
      }
    }
  }
  EXPECT_GT(documents, 100u);
}

}  // namespace
}  // namespace quarnel
