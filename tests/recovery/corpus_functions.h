#pragma once

// Valid test-suite modules with four or more named functions, and in each the
// first named function with a body: the field that the tests break.

#include <tree_sitter/api.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/script_modules.h"

namespace quarnel::recovery_test {

struct BrokenFieldSite {
  std::string where;  // file:line of the module
  std::string text;
  std::uint32_t field_start = 0;  // the function's "("
  std::uint32_t field_end = 0;    // just after its ")"
  std::uint32_t body_start = 0;   // its first instruction
  std::uint32_t first_line = 0;
  std::uint32_t last_line = 0;
  std::vector<std::string> later_functions;  // names of the named functions after it
};

// Calls `f` on every valid module of the test suite that parses without an
// error, with the root of its tree.
void for_each_error_free_module(const std::function<void(const test_support::ScriptModule&, TSNode)>& f);

// The sites of every valid, error-free module of the test suite that has
// four or more named functions: its first named function with a body that
// at least one named function follows, or, with `every_function`, each such
// function; in text order.
std::vector<BrokenFieldSite> broken_field_sites(bool every_function = false);

}  // namespace quarnel::recovery_test
