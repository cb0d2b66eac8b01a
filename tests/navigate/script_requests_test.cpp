// Requests inside the modules of a test script, in process: each answers
// from the module at the cursor (a module of the script or of one of its
// assertions), as in a document of that module alone.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "features/completion.h"
#include "features/hover.h"
#include "support/marked_text.h"
#include "support/parsed.h"

namespace quarnel {
namespace {

using test_support::parse_marked;
using test_support::ParsedDocument;

const char* SCRIPT =
    "(module $a\n"
    "  (func $f (export \"f\") (param i32)))\n"
    "(assert_return (invoke \"f\" (i32.const 1)))\n"
    "(assert_trap (module\n"
    "  (func $f (result i64) unreachable)\n"
    "  (func $g (drop (call $f|))) (start $g)) \"unreachable\")\n";

TEST(ScriptRequests, HoverAndCompletionReadTheModuleAtTheCursor) {
  const test_support::MarkedText m = parse_marked(SCRIPT);
  ParsedDocument doc(m.text);
  ASSERT_EQ(doc.modules.size(), 2u);
  // The assertion's $f, not the first module's.
  const std::optional<std::string> shown = hover(doc.at(m.line, m.character - 1));
  ASSERT_TRUE(shown);
  EXPECT_NE(shown->find("(result i64)"), std::string::npos) << *shown;
  EXPECT_EQ(shown->find("(param i32)"), std::string::npos) << *shown;
  // After "(call $": the functions of the assertion's module, each once.
  std::vector<std::string> labels;
  for (const CompletionEntry& item : completions(doc.at(m.line, m.character - 1))) labels.push_back(item.label);
  std::sort(labels.begin(), labels.end());
  EXPECT_EQ(labels, (std::vector<std::string>{"f", "g"}));
}

}  // namespace
}  // namespace quarnel
