#pragma once

// The text modules of WebAssembly script (.wast) files, with what the script
// expects of each.

#include <string>
#include <vector>

namespace quarnel::test_support {

enum class Expectation {
  Valid,    // a top-level module, or the module of an assert_trap, assert_unlinkable or assert_uninstantiable
  Invalid,  // the module of an assert_invalid
};

struct ScriptModule {
  std::string file;  // relative to the test-suite directory
  unsigned line = 0;  // 1-based line of the module's "("
  Expectation expectation = Expectation::Valid;
  std::string text;  // "(module ...)"; a "definition" keyword is blanked out
};

// The text modules of one script: every top-level module and the module of
// every assert_invalid, assert_trap, assert_unlinkable and
// assert_uninstantiable. Binary and quoted modules and module instances are
// left out.
std::vector<ScriptModule> script_modules(const std::string& file, const std::string& script);

// Every module of every .wast file below `dir`, files in sorted order.
std::vector<ScriptModule> suite_modules(const std::string& dir);

}  // namespace quarnel::test_support
