// Broken shapes over the valid test-suite modules with four or more named
// functions, each applied to the module's first named function with a body:
// every function keeps its symbol, the syntax errors stay in the edited
// lines, and the findings after them are the ones of the intact module. And
// the analysis of a text does not depend on the edits that led to it: typing
// the broken text key by key and deleting it again, or random edits, analyse
// each text exactly as opening it does, and its syntax errors speak of what
// the author wrote.

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "recovery/analysis.h"
#include "recovery/corpus_functions.h"

namespace quarnel::recovery_test {
namespace {

struct BrokenText {
  std::string text;
  std::uint32_t first_line = 0;  // the lines the syntax errors may take
  std::uint32_t last_line = 0;
  std::uint32_t shift = 0;  // lines inserted before the later fields
};

struct BrokenShape {
  const char* name;
  std::function<BrokenText(const BrokenFieldSite&)> make;
  bool same_later_findings;  // false where the shape adds a definition
};

std::string inserted(const BrokenFieldSite& site, std::uint32_t at, std::string_view what) {
  std::string text = site.text;
  text.insert(at, what);
  return text;
}

// A line of its own before the edited field, at its indentation.
BrokenText field_line_before(const BrokenFieldSite& site, std::string_view field) {
  std::size_t line_start = site.text.rfind('\n', site.field_start);
  line_start = line_start == std::string::npos ? 0 : line_start + 1;
  std::string indentation(site.field_start - line_start, ' ');
  return {inserted(site, site.field_start, std::string(field) + "\n" + indentation), site.first_line,
          site.first_line, 1};
}

const std::vector<BrokenShape> SHAPES = {
    {"unclosed folded instruction",
     [](const BrokenFieldSite& s) -> BrokenText {
       return {inserted(s, s.body_start, "(drop (call $"), s.first_line, s.last_line, 0};
     },
     true},
    {"unclosed block",
     [](const BrokenFieldSite& s) -> BrokenText {
       return {inserted(s, s.body_start, "(block $half "), s.first_line, s.last_line, 0};
     },
     true},
    {"missing ) of the function",
     [](const BrokenFieldSite& s) -> BrokenText {
       std::string text = s.text;
       text.erase(s.field_end - 1, 1);
       return {text, s.first_line, s.last_line, 0};
     },
     true},
    {"stray )",
     [](const BrokenFieldSite& s) -> BrokenText {
       return {inserted(s, s.field_end, ")"), s.last_line, s.last_line, 0};
     },
     true},
    {"half-typed type field",
     [](const BrokenFieldSite& s) { return field_line_before(s, "(type $half (func (param i32)"); }, false},
    {"half-typed global field", [](const BrokenFieldSite& s) { return field_line_before(s, "(global $half (mut i32)"); },
     false},
};

std::set<std::string> outline(const Analysis& analysis) {
  std::set<std::string> names;
  for (const ModuleSymbols& module : analysis.modules)
    for (std::string& name : function_names(module)) names.insert(std::move(name));
  return names;
}

// The findings that start after `line`, moved up by `shift` lines.
std::vector<std::string> findings_after(const std::vector<lsp::Diagnostic>& findings, std::uint32_t line,
                                       std::uint32_t shift) {
  std::vector<lsp::Diagnostic> after;
  for (lsp::Diagnostic d : findings) {
    if (d.range.start.line <= line) continue;
    d.range.start.line -= shift;
    d.range.end.line -= shift;
    after.push_back(std::move(d));
  }
  return printed(after);
}

TEST(BrokenShapes, LaterFieldsKeepTheirSymbolsAndFindings) {
  std::vector<BrokenFieldSite> sites = broken_field_sites();
  ASSERT_GT(sites.size(), 50u);
  for (const BrokenFieldSite& site : sites) {
    Analysis intact = analyse(site.text);
    ASSERT_TRUE(intact.syntax.empty()) << site.where;
    for (const BrokenShape& shape : SHAPES) {
      BrokenText broken = shape.make(site);
      Analysis analysis = analyse(broken.text);
      std::string where = std::string(shape.name) + " in " + site.where;

      std::set<std::string> names = outline(analysis);
      for (const std::string& name : outline(intact)) EXPECT_TRUE(names.contains(name)) << name << ", " << where;
      EXPECT_FALSE(analysis.syntax.empty()) << where;
      for (const lsp::Diagnostic& d : analysis.syntax)
        EXPECT_TRUE(d.range.start.line >= broken.first_line && d.range.end.line <= broken.last_line + broken.shift)
            << d.message << " on line " << d.range.start.line << ", " << where;
      if (shape.same_later_findings) {
        EXPECT_EQ(findings_after(analysis.semantic, site.last_line + broken.shift, broken.shift),
                  findings_after(intact.semantic, site.last_line, 0))
            << where;
      }
    }
  }
}

bool same_analysis(const Analysis& a, const Analysis& b) {
  if (a.modules.size() != b.modules.size()) return false;
  for (std::size_t i = 0; i < a.modules.size(); ++i)
    if (function_names(a.modules[i]) != function_names(b.modules[i])) return false;
  return a.analysed == b.analysed && printed(a.syntax) == printed(b.syntax) && printed(a.semantic) == printed(b.semantic);
}

TEST(BrokenShapes, TypingAndDeletingAnalysesEachTextAsOpeningItDoes) {
  std::vector<BrokenFieldSite> sites = broken_field_sites();
  ASSERT_GT(sites.size(), 50u);
  const std::string typed = "(drop (call $";
  for (std::size_t i = 0; i < sites.size(); i += 5) {
    const BrokenFieldSite& site = sites[i];
    Analysis current = analyse(site.text);
    auto check = [&](const std::string& step) {
      EXPECT_TRUE(same_analysis(current, analyse(current.text))) << step << " in " << site.where;
    };
    for (std::size_t k = 0; k < typed.size(); ++k) {
      current = edit(current, site.body_start + k, 0, typed.substr(k, 1));
      check("typing " + typed.substr(0, k + 1));
    }
    for (std::size_t k = typed.size(); k-- > 0;) {
      current = edit(current, site.body_start + k, 1, "");
      check("deleting back to " + typed.substr(0, k));
    }
    EXPECT_EQ(current.text, site.text);
  }
}

TEST(BrokenShapes, RandomEditsAnalyseEachTextAsOpeningItDoes) {
  std::vector<BrokenFieldSite> sites = broken_field_sites();
  ASSERT_GT(sites.size(), 50u);
  const std::vector<std::string> fragments = {"(", ")", " ", "\n", "(block ", "(func $x ", "(drop (call $",
                                              "\n  (func $y", "\"", ";;", "(;", "(type $t (func", "))"};
  std::mt19937 rng(20241214);
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n)(rng); };
  for (std::size_t i = 1; i < sites.size(); i += 6) {
    Analysis current = analyse(sites[i].text);
    for (int step = 0; step < 25; ++step) {
      std::size_t at = pick(current.text.size());
      std::size_t removed = pick(3) == 0 ? std::min(current.text.size() - at, pick(20)) : 0;
      current = edit(current, at, removed, fragments[pick(fragments.size() - 1)]);
      Analysis opened = analyse(current.text);
      EXPECT_TRUE(same_analysis(current, opened)) << "step " << step << " in " << sites[i].where;
      // Every syntax error speaks of what the author wrote: a ")" to type,
      // an immediate to write, or words of the text.
      for (const lsp::Diagnostic& d : opened.syntax) {
        auto quotes = [&](std::string_view prefix, std::string_view suffix) {
          if (!d.message.starts_with(prefix) || !d.message.ends_with(suffix)) return false;
          std::string_view words = std::string_view(d.message).substr(prefix.size());
          words.remove_suffix(suffix.size());
          if (words.ends_with("...")) words.remove_suffix(3);
          return current.text.find(words) != std::string::npos;
        };
        const bool words = quotes("Syntax error near: ", "") || quotes("unknown instruction '", "'");
        const bool immediate = (d.message.starts_with("expected a") && d.message.ends_with(" name or index")) ||
                               d.message == "expected a number" || d.message == "expected a value type";
        EXPECT_TRUE(d.message == "Missing )" || d.message == "Syntax error: unexpected token" || words || immediate)
            << d.message << ", step " << step << " in " << sites[i].where;
      }
      // A text that parses as it stands is analysed as it stands.
      if (!ts_node_has_error(analyse(current.text, nullptr, false).tree.root_node())) {
        EXPECT_FALSE(opened.tree.recovery()) << "step " << step << " in " << sites[i].where;
      }
    }
  }
}

}  // namespace
}  // namespace quarnel::recovery_test
