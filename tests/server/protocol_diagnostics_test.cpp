// Findings as published: a record's byte range in UTF-16 code units, and
// only the fields the record has.

#include "native/server/protocol_diagnostics.h"

#include <string>

#include <boost/json.hpp>
#include <gtest/gtest.h>

namespace quarnel {
namespace {

TEST(ToLspDiagnostic, ConvertsRangeAndKeepsOnlyItsFields) {
  // "é" takes two bytes and one UTF-16 unit; the emoji four bytes and two units.
  std::string text = "\xC3\xA9$x\n\xF0\x9F\x98\x80 y";
  DiagnosticRecord record = new_diagnostic("found", Range{0, 2, 1, 5});
  record.code = "type-mismatch";
  record.severity = DiagnosticSeverity::Hint;
  lsp::Diagnostic d = to_lsp_diagnostic(record, text);
  EXPECT_EQ(d.range, (lsp::Range{{0, 1}, {1, 3}}));
  EXPECT_EQ(d.severity, 4);
  EXPECT_EQ(d.code, "type-mismatch");
  EXPECT_EQ(d.source, "quarnel");
  EXPECT_EQ(d.message, "found");
  EXPECT_EQ(to_lsp_diagnostic(record, text, build_line_starts(text)).range, d.range);

  // On the wire: a string code only when there is one, and nothing else.
  boost::json::object with_code = lsp::to_json(d).as_object();
  EXPECT_EQ(with_code.at("code"), "type-mismatch");
  record.code.reset();
  record.severity = DiagnosticSeverity::Warning;
  boost::json::object plain = lsp::to_json(to_lsp_diagnostic(record, text)).as_object();
  EXPECT_FALSE(plain.contains("code"));
  EXPECT_EQ(plain.at("severity"), 2);
  for (const char* absent : {"codeDescription", "relatedInformation", "tags", "data"})
    EXPECT_FALSE(plain.contains(absent)) << absent;
}

}  // namespace
}  // namespace quarnel
