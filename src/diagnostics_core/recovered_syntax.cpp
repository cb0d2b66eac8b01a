/*
 * Turns the parse of a recovered document into syntax diagnostics and removes semantic findings
 * that repaired text may cause. document_syntax_diagnostics keeps the tree's own errors only where
 * the recovery reports nothing, then adds the recovery's findings and sorts everything by start
 * position. drop_repair_findings then prunes findings that start inside a repaired field.
 * Positions come from the line starts of analysis_text while message words are cut from document,
 * and the recovery's byte offsets index both texts.
 */
#include "diagnostics_core/recovered_syntax.h"

#include <algorithm>

#include "diagnostics_core/syntax_messages.h"
#include "diagnostics_core/tree_sitter.h"
#include "parser/field_layout.h"
#include "utils/node.h"
#include "utils/position.h"
#include "utils/text.h"

namespace quarnel {
namespace {

// The row is the last line start at or below the offset (upper_bound minus one), and the column is
// the byte distance from it. With starts {0, 10, 25}, offset 12 stops upper_bound at 25 (index 2),
// giving row 1, column 2; the first start must not exceed the offset.
TSPoint point_of(const LineStarts& lines, std::uint32_t offset) {
  auto after = std::upper_bound(lines.starts.begin(), lines.starts.end(), offset);
  const std::size_t line = static_cast<std::size_t>(after - lines.starts.begin()) - 1;
  return TSPoint{static_cast<std::uint32_t>(line), static_cast<std::uint32_t>(offset - lines.starts[line])};
}

Range byte_range(const LineStarts& lines, ByteSpan span) {
  const TSPoint start = point_of(lines, span.start);
  const TSPoint end = point_of(lines, span.end);
  return Range{start.row, start.column, end.row, end.column};
}

// Strict order: equal points are not before each other.
bool before(TSPoint a, TSPoint b) { return a.row < b.row || (a.row == b.row && a.column < b.column); }

// What is wrong with the author's words, or "Syntax error near: " and their
// first line; `in_code` when they stand where instructions do.
DiagnosticRecord near(std::string_view document, const LineStarts& lines, ByteSpan span, bool in_code) {
  DiagnosticRecord record = new_diagnostic({}, byte_range(lines, span));
  record.message = syntax_error_message(document.substr(span.start, span.end - span.start), in_code, true,
                                        line_before(document, span.start));
  return record;
}

}  // namespace

std::vector<DiagnosticRecord> document_syntax_diagnostics(const TSTree* tree, std::string_view document,
                                                          std::string_view analysis_text,
                                                          const FieldRecovery* recovery) {
  // Without a recovery the tree's errors are returned as computed, with no sorting here.
  if (!recovery) return compute_syntax_diagnostics(tree, document);
  std::vector<DiagnosticRecord> records;
  const LineStarts lines = build_line_starts(analysis_text);
  // The tree's errors outside what the recovery reports itself.
  auto reported = [&](TSNode node, const TSNode* parent) {
    const std::uint32_t start = ts_node_start_byte(node);
    for (const RepairedField& field : recovery->fields)
      if (start >= field.start && start <= std::max(field.end, field.start + 1)) return true;
    for (const ByteSpan& stray : recovery->strays)
      if (start >= stray.start && start < stray.end) return true;
    // The ")" of a module left open at the text's end, reported below.
    if (ts_node_is_missing(node) && parent)
      for (const ByteSpan& module : recovery->open_modules)
        if (ts_node_start_byte(*parent) == module.start) return true;
    return false;
  };
  // A null tree yields only the recovery's own findings.
  if (tree) collect_syntax_errors(ts_tree_root_node(tree), document, records, reported);
  for (const RepairedField& field : recovery->fields) {
    for (const ByteSpan& span : field.unclosed)
      records.push_back(new_diagnostic("Missing )", byte_range(lines, span)));
    // The keyword after the field's start decides whether its unreadable words are worded as
    // standing where instructions do.
    const bool code = holds_instructions(keyword_after(document, field.start));
    for (std::size_t i = 0; i < field.errors.size(); ++i) {
      ByteSpan span = field.errors[i];
      // A "$" with no name yet after the words before it on its line is
      // their fault, told once ("local.get $").
      if (i + 1 < field.errors.size()) {
        const ByteSpan next = field.errors[i + 1];
        const std::string_view between = document.substr(span.end, next.start - span.end);
        if (document.substr(next.start, next.end - next.start) == "$" && !between.empty() &&
            between.find_first_not_of(" \t") == std::string_view::npos) {
          span.end = next.end;
          ++i;
        }
      }
      records.push_back(near(document, lines, span, code));
    }
  }
  // Strays stand outside every field, so they are never worded as code.
  for (const ByteSpan& stray : recovery->strays) records.push_back(near(document, lines, stray, false));
  // After the document's last token, where the parser puts it in a text it
  // reads as it stands.
  for (const ByteSpan& module : recovery->open_modules)
    records.push_back(new_diagnostic("Missing )", byte_range(lines, ByteSpan{module.end, module.end})));
  // Ended modules cover their whole span, unlike the zero-width point at an open module's end.
  for (const ByteSpan& module : recovery->ended_modules)
    records.push_back(new_diagnostic("Missing )", byte_range(lines, module)));
  // Stable so findings with the same start keep their insertion order: tree errors, each field's
  // unclosed forms and errors, strays, then open and ended modules. Ends are not compared.
  std::stable_sort(records.begin(), records.end(), [](const DiagnosticRecord& a, const DiagnosticRecord& b) {
    const Range& x = a.range;
    const Range& y = b.range;
    return x.start_line != y.start_line ? x.start_line < y.start_line : x.start_character < y.start_character;
  });
  return records;
}

void drop_repair_findings(std::vector<DiagnosticRecord>& records, std::string_view analysis_text,
                          const FieldRecovery* recovery) {
  // Nothing can be owed to a repair without repaired fields or findings.
  if (!recovery || recovery->fields.empty() || records.empty()) return;
  const LineStarts lines = build_line_starts(analysis_text);
  // Points in analysis_text; the end is widened as in document_syntax_diagnostics so an empty
  // field still holds its start.
  struct Held {
    TSPoint start;
    TSPoint cut;
    TSPoint end;
  };
  std::vector<Held> held;
  for (const RepairedField& field : recovery->fields)
    held.push_back(Held{point_of(lines, field.start), point_of(lines, field.cut),
                        point_of(lines, std::max(field.end, field.start + 1))});
  // Drops a record that starts in [field start, field end) and is an unused parameter or local, or
  // ends after the cut. Field (3,0), cut (3,8), end (5,0): record (4,2)-(4,9) goes, since the cut
  // is before its end; (3,1)-(3,5) stays.
  std::erase_if(records, [&](const DiagnosticRecord& record) {
    const TSPoint start{record.range.start_line, record.range.start_character};
    const TSPoint end{record.range.end_line, record.range.end_character};
    for (const Held& field : held) {
      if (before(start, field.start) || !before(start, field.end)) continue;
      // The uses of a parameter or local may lie in what was cut.
      if (record.message.starts_with("Unused parameter ") || record.message.starts_with("Unused local ")) return true;
      if (before(field.cut, end)) return true;
    }
    return false;
  });
}

}  // namespace quarnel
