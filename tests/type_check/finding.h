#pragma once

// Comparable views of findings for the tests of the checks, and the range
// of a snippet of a test source.

#include <ostream>
#include <string>
#include <vector>

#include "diagnostics_core/diagnostic.h"
#include "support/source_span.h"

namespace quarnel::type_check_test {

struct Finding {
  std::string message;
  std::string code;  // empty when the record has none
  int severity = 1;
  Range range;

  friend bool operator==(const Finding&, const Finding&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Finding& f) {
    return os << "{\"" << f.message << "\", \"" << f.code << "\", " << f.severity << ", [" << f.range.start_line << ":"
              << f.range.start_character << "-" << f.range.end_line << ":" << f.range.end_character << "]}";
  }
};

inline std::vector<Finding> findings_of(const std::vector<DiagnosticRecord>& records) {
  std::vector<Finding> out;
  for (const DiagnosticRecord& r : records) {
    EXPECT_EQ(r.source, "quarnel");
    out.push_back({r.message, r.code ? std::string(*r.code) : std::string(), static_cast<int>(r.severity), r.range});
  }
  return out;
}

// The range of a snippet of a test source.
using test_support::span;

// An Error finding with the "type-mismatch" code at the empty range (the
// range of the null node the stack tests hand to the checker).
inline Finding mismatch(std::string message, Range range = {}) {
  return {std::move(message), "type-mismatch", 1, range};
}

}  // namespace quarnel::type_check_test
