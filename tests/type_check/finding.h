#pragma once

// Comparable views of findings for the tests of the checks, and the range
// of a snippet of a test source.

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "diagnostics_core/diagnostic.h"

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

// The range of the n-th occurrence of `snippet` in `text`, in rows and byte columns.
inline Range span(const std::string& text, const std::string& snippet, int occurrence) {
  std::size_t offset = text.find(snippet);
  for (int i = 0; i < occurrence && offset != std::string::npos; ++i) offset = text.find(snippet, offset + 1);
  EXPECT_NE(offset, std::string::npos) << snippet;
  if (offset == std::string::npos) return {};
  auto point = [&](std::size_t at) {
    std::size_t line_start = text.rfind('\n', at == 0 ? 0 : at - 1);
    line_start = line_start == std::string::npos || at == 0 ? 0 : line_start + 1;
    auto row = static_cast<std::uint32_t>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
    return std::pair{row, static_cast<std::uint32_t>(at - line_start)};
  };
  auto [sl, sc] = point(offset);
  auto [el, ec] = point(offset + snippet.size());
  return {sl, sc, el, ec};
}

// An Error finding with the "type-mismatch" code at the empty range (the
// range of the null node the stack tests hand to the checker).
inline Finding mismatch(std::string message, Range range = {}) {
  return {std::move(message), "type-mismatch", 1, range};
}

}  // namespace quarnel::type_check_test
