// Typing "(drop (call $" at the start of the body of an early named function
// of the valid test-suite modules with four or more named functions: the
// share of the later named functions that stay in the outline, and the share
// of documents whose syntax errors all lie in the edited function. Measured
// on the text opened whole and typed key by key (incremental re-parses), and
// for comparison with the text parsed as it stands. The first such function
// of each module is edited by default; QUARNEL_RECOVERY_FIGURES=all edits, one
// at a time, every named function with a body that a named function follows.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "recovery/analysis.h"
#include "recovery/corpus_functions.h"

namespace quarnel::recovery_test {
namespace {

constexpr std::string_view TYPED = "(drop (call $";

struct Figures {
  unsigned later = 0;
  unsigned kept = 0;
  unsigned documents = 0;
  unsigned contained = 0;

  double kept_share() const { return later ? 100.0 * kept / later : 100.0; }
  double contained_share() const { return documents ? 100.0 * contained / documents : 100.0; }
};

void measure(const BrokenFieldSite& site, bool typed, bool recover, Figures& figures) {
  Analysis broken;
  if (typed) {
    broken = analyse(site.text, nullptr, recover);
    for (std::size_t i = 0; i < TYPED.size(); ++i) broken = edit(broken, site.body_start + i, 0, TYPED.substr(i, 1), recover);
  } else {
    std::string text = site.text;
    text.insert(site.body_start, TYPED);
    broken = analyse(std::move(text), nullptr, recover);
  }
  std::set<std::string> outline;
  for (const ModuleSymbols& module : broken.modules)
    for (std::string& name : function_names(module)) outline.insert(std::move(name));
  for (const std::string& name : site.later_functions) {
    ++figures.later;
    if (outline.contains(name)) ++figures.kept;
  }
  ++figures.documents;
  bool contained = true;
  for (const lsp::Diagnostic& d : broken.syntax)
    contained = contained && d.range.start.line >= site.first_line && d.range.end.line <= site.last_line;
  if (contained) ++figures.contained;
}

TEST(RecoveryFigures, LaterFunctionsStayAndSyntaxErrorsStayInTheEditedFunction) {
  const char* run = std::getenv("QUARNEL_RECOVERY_FIGURES");
  std::vector<BrokenFieldSite> sites = broken_field_sites(run && std::string_view(run) == "all");
  ASSERT_GT(sites.size(), 50u);

  Figures figures[2][2];  // [typed][recover]
  for (const BrokenFieldSite& site : sites)
    for (bool typed : {false, true})
      for (bool recover : {false, true}) measure(site, typed, recover, figures[typed][recover]);

  for (bool typed : {false, true}) {
    for (bool recover : {false, true}) {
      const Figures& f = figures[typed][recover];
      std::printf("%s, %s: %u documents, later functions in the outline %u/%u (%.1f%%), "
                  "syntax errors only in the edited function %u/%u (%.1f%%)\n",
                  typed ? "typed key by key" : "opened whole", recover ? "with recovery" : "parsed as it stands",
                  f.documents, f.kept, f.later, f.kept_share(), f.contained, f.documents, f.contained_share());
    }
    EXPECT_GE(figures[typed][true].kept_share(), 98.0);
    EXPECT_GE(figures[typed][true].contained_share(), 95.0);
  }
}

}  // namespace
}  // namespace quarnel::recovery_test
