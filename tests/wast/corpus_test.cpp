// The official test suite as the oracle: every well-formed module it holds is
// accepted, every quoted module that "assert_malformed" expects to fail is
// rejected (but for the listed cases whose fault only validation finds), and
// every script file parses whole. The rates are printed.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "testsuite.h"
#include "wast/parser.h"
#include "wast/script.h"

namespace quarnel::wast {
namespace {

using testing::ModuleKind;
using testing::WastFile;

// The suite is read once, on first use, into a function-local static that all three tests share.
// Each test treats an empty result as a missing suite and skips.
const std::vector<WastFile>& corpus() {
  static const std::vector<WastFile> files = testing::read_testsuite(testing::testsuite_dir());
  return files;
}

// The module parse of the text; its error message, or none.
std::optional<std::string> module_error(const std::string& text) {
  // make_parse_buffer yields either a WastError from lexing or a ParseBuffer, and only a buffer
  // reaches parse_module, whose optional error is the second source of a message. Only the message
  // is returned, so the line and column are dropped here.
  auto buffer = make_parse_buffer(text);
  if (const auto* error = std::get_if<WastError>(&buffer)) return error->message;
  if (auto error = parse_module(std::get<ParseBuffer>(buffer))) return error->message;
  return std::nullopt;
}

// "file:line" -> reason, from the list of malformed modules not rejected.
std::map<std::string, std::string> read_exceptions() {
  // Lines that are empty or begin with '#' are skipped. The key is everything before the first
  // space and the reason everything after it. For example, "x.wast:12 found in validation" gives
  // the key "x.wast:12". A line with no space maps to an empty reason, and a repeated key keeps
  // its last reason.
  std::map<std::string, std::string> out;
  // If the file named by QUARNEL_WAST_EXCEPTIONS cannot be opened, the first getline fails and the
  // map stays empty.
  std::ifstream in(QUARNEL_WAST_EXCEPTIONS);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t space = line.find(' ');
    out[line.substr(0, space)] = space == std::string::npos ? "" : line.substr(space + 1);
  }
  return out;
}

// Builds the "file:line" key that the exception list is matched against, using the line that
// line_of gives for the expression.
std::string where(const WastFile& file, const testing::Sexpr& e) {
  return file.path + ":" + std::to_string(file.line_of(e));
}

void report(const char* what, std::size_t good, std::size_t total) {
  std::cout << "[ corpus   ] " << what << ": " << good << "/" << total << "\n";
}

TEST(WastCorpus, WellFormedModulesAreAccepted) {
  if (corpus().empty()) GTEST_SKIP() << "test suite not found";
  std::size_t top = 0, top_ok = 0, nested = 0, nested_ok = 0;
  std::vector<std::string> failures;
  // Only text and quoted modules are counted; other module forms return before any counter moves.
  // Top-level and nested modules are tallied separately, so each gets its own printed rate.
  const auto check = [&](const WastFile& file, const testing::Sexpr& module, bool top_level) {
    const testing::ModuleForm form = testing::module_form(file, module);
    if (form.kind != ModuleKind::Text && form.kind != ModuleKind::Quote) return;
    (top_level ? top : nested) += 1;
    if (const auto error = module_error(form.text)) {
      failures.push_back(where(file, module) + ": " + *error);
    } else {
      (top_level ? top_ok : nested_ok) += 1;
    }
  };
  for (const WastFile& file : corpus()) {
    for (const testing::Sexpr& command : file.commands) {
      const std::string_view h = testing::head(file, command);
      if (h == "module") {
        check(file, command, true);
      } else if ((h == "assert_invalid" || h == "assert_unlinkable" || h == "assert_trap" ||
                  h == "assert_invalid_custom") &&
                 command.items.size() > 1 && testing::head(file, command.items[1]) == "module") {
        check(file, command.items[1], false);
      }
    }
  }
  report("top-level modules accepted", top_ok, top);
  report("modules of assert_invalid/assert_unlinkable/assert_trap accepted", nested_ok, nested);
  EXPECT_GT(top, 1000u);
  // At most twenty failures are reported one by one to bound the output; the expectation after the
  // loop carries the full count.
  for (std::size_t i = 0; i < failures.size() && i < 20; ++i) ADD_FAILURE() << failures[i];
  EXPECT_TRUE(failures.empty()) << failures.size() << " well-formed modules rejected";
}

TEST(WastCorpus, MalformedQuotedModulesAreRejected) {
  if (corpus().empty()) GTEST_SKIP() << "test suite not found";
  const std::map<std::string, std::string> exceptions = read_exceptions();
  std::size_t total = 0, rejected = 0, listed = 0, same_message = 0;
  std::vector<std::string> failures;
  for (const WastFile& file : corpus()) {
    for (const testing::Sexpr& command : file.commands) {
      const std::string_view h = testing::head(file, command);
      // Commands with fewer than three items are skipped, since items[1] must be the module and
      // items[2] the expected message.
      if ((h != "assert_malformed" && h != "assert_malformed_custom") || command.items.size() < 3) continue;
      const testing::ModuleForm form = testing::module_form(file, command.items[1]);
      if (form.kind != ModuleKind::Quote) continue;
      ++total;
      const std::string key = where(file, command);
      // The suite's message is a string literal and is decoded first. A rejection matches it when
      // the parser's message begins with it: "unknown operator nap" matches "unknown operator".
      // Matches are only counted, not required.
      const std::string expected = testing::decode_literal(file.slice(command.items[2]));
      const auto error = module_error(form.text);
      const bool excepted = exceptions.contains(key);
      if (error) {
        ++rejected;
        if (error->starts_with(expected)) ++same_message;
        // A listed case that is now rejected is a failure, so the exception list cannot keep
        // entries that no longer apply.
        if (excepted) failures.push_back(key + ": listed as not rejected, but rejected: " + *error);
      } else if (excepted) {
        ++listed;
      } else {
        failures.push_back(key + ": accepted, expected \"" + expected + "\"");
      }
    }
  }
  report("assert_malformed quoted modules rejected", rejected, total);
  report("  accepted and listed (fault found only by validation)", listed, total);
  report("  rejected with the suite's message", same_message, rejected);
  EXPECT_GT(total, 1000u);
  for (std::size_t i = 0; i < failures.size() && i < 20; ++i) ADD_FAILURE() << failures[i];
  EXPECT_TRUE(failures.empty());
  // Rejected listed cases already count as rejected, so this equality fails only when some quoted
  // module was accepted without being listed.
  EXPECT_EQ(rejected + listed, total);
}

TEST(WastCorpus, ScriptFilesParseWhole) {
  if (corpus().empty()) GTEST_SKIP() << "test suite not found";
  std::size_t ok = 0;
  for (const WastFile& file : corpus()) {
    // A lexing error and a script parse error are gathered into one optional, so both are reported
    // the same way.
    auto buffer = make_parse_buffer(file.text);
    std::optional<WastError> error;
    if (auto* lex = std::get_if<WastError>(&buffer)) {
      error = *lex;
    } else {
      error = parse_script(std::get<ParseBuffer>(buffer));
    }
    if (error) {
      // Line and column are stored from zero and printed from one.
      ADD_FAILURE() << file.path << ":" << error->line + 1 << ":" << error->column + 1 << ": " << error->message;
    } else {
      ++ok;
    }
  }
  report("script files parsed whole", ok, corpus().size());
}

}  // namespace
}  // namespace quarnel::wast
