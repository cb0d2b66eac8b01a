#pragma once

// The top-level text modules of WebAssembly script (.wast) files.

#include <string>
#include <vector>

namespace quarnel::grammar_test {

struct WastModule {
  std::string file;  // relative to the test-suite directory
  unsigned line;     // 1-based line of the module's "("
  std::string text;
};

// Every top-level "(module ...)" form of a script that is written as text:
// forms whose body is "binary" or "quote" (after an optional "definition" and
// name) and module instances are left out. The "definition" keyword of a
// module definition, which belongs to the script format, is blanked out.
std::vector<WastModule> top_level_modules(const std::string& file, const std::string& script);

// Every module of every .wast file under `dir`, files in sorted order.
std::vector<WastModule> testsuite_modules(const std::string& dir);

}  // namespace quarnel::grammar_test
