#include "diagnostics_core/recovered_syntax.h"

#include <algorithm>

#include "diagnostics_core/tree_sitter.h"
#include "utils/position.h"

namespace quarnel {
namespace {

Range byte_range(const LineStarts& lines, std::uint32_t start, std::uint32_t end) {
  auto point = [&](std::uint32_t offset, std::uint32_t& row, std::uint32_t& column) {
    auto after = std::upper_bound(lines.starts.begin(), lines.starts.end(), offset);
    std::size_t line = static_cast<std::size_t>(after - lines.starts.begin()) - 1;
    row = static_cast<std::uint32_t>(line);
    column = static_cast<std::uint32_t>(offset - lines.starts[line]);
  };
  Range range;
  point(start, range.start_line, range.start_character);
  point(end, range.end_line, range.end_character);
  return range;
}

}  // namespace

std::vector<DiagnosticRecord> document_syntax_diagnostics(const TSTree* tree, std::string_view analysis_text,
                                                          const FieldRecovery* recovery) {
  if (!recovery) return compute_syntax_diagnostics(tree, analysis_text);
  std::vector<DiagnosticRecord> records;
  if (tree) collect_syntax_errors(ts_tree_root_node(tree), analysis_text, records);
  LineStarts lines = build_line_starts(analysis_text);
  for (const UnclosedField& field : recovery->unclosed)
    records.push_back(new_diagnostic("Missing )", byte_range(lines, field.open_start, field.open_end)));
  for (const ByteSpan& stray : recovery->stray_closers)
    records.push_back(new_diagnostic("Syntax error near: )", byte_range(lines, stray.start, stray.end)));
  std::stable_sort(records.begin(), records.end(), [](const DiagnosticRecord& a, const DiagnosticRecord& b) {
    const Range& x = a.range;
    const Range& y = b.range;
    return x.start_line != y.start_line ? x.start_line < y.start_line : x.start_character < y.start_character;
  });
  return records;
}

}  // namespace quarnel
