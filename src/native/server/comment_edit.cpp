#include "native/server/comment_edit.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "parser/literals.h"
#include "parser/table_shift.h"
#include "utils/node.h"

namespace quarnel {

namespace {

bool is_comment(TSNode node) {
  const std::string_view kind = node_kind(node);
  return kind == "comment_line" || kind == "comment_block";
}

// The doc comment of the function whose "module_field" is unit `f`, from
// the comments among the units since the module field before it, as
// parse_function reads it from its container's comments.
std::optional<std::string> doc_comment_of(const std::vector<TSNode>& units, std::size_t f, TSNode function,
                                          std::string_view text) {
  const std::uint32_t field_start = ts_node_start_byte(units[f]);
  std::vector<ContainerComment> comments;
  for (std::size_t i = f; i-- > 0;) {
    const TSNode unit = units[i];
    const std::string_view kind = node_kind(unit);
    if (kind == "module_field") break;
    // A line comment ends on its own row, a block comment on the row of ";)".
    if (kind == "comment_line")
      comments.push_back({ts_node_start_byte(unit), ts_node_start_point(unit).row, node_text(unit, text), field_start});
    else if (kind == "comment_block")
      comments.push_back({ts_node_start_byte(unit), ts_node_end_point(unit).row, node_text(unit, text), field_start});
  }
  std::reverse(comments.begin(), comments.end());
  return function_doc_comment(function, field_start, comments);
}

}  // namespace

bool follow_comment_edit(const DocumentState& previous, const UnitChange& change, DocumentState& state,
                         std::string_view text, std::vector<DiagnosticRecord>& semantic) {
  // The comment stays one comment of its kind over the same start (which
  // unit_change has seen to), the change within it.
  if (!is_comment(change.old_unit)) return false;
  const std::vector<TSNode>& units = change.units;

  // The symbol table, moved; the doc comment of the function right below
  // the comment (the next module field) read again.
  SymbolTable table = previous.modules->front().table;
  shift_symbol_table(table, change.edit);
  std::size_t f = change.k + 1;
  while (f < units.size() && node_kind(units[f]) != "module_field") ++f;
  if (f < units.size()) {
    if (const std::optional<TSNode> function = defined_function(units[f])) {
      FunctionEntry* entry = function_spanning(table, ts_node_start_byte(*function), ts_node_end_byte(*function));
      if (entry) entry->doc = doc_comment_of(units, f, *function, text);
    }
  }

  // No module-wide finding may lie in the comment.
  auto findings = std::make_shared<ModuleFindings>(*previous.unit_findings);
  const ModuleUnit& old_unit = previous.unit_findings->units[change.k];
  if (!carry_findings(*findings, change, old_unit.start, old_unit.end, text, table)) return false;
  publish_carried(previous, state, change, std::move(table), std::move(findings), semantic);
  return true;
}

}  // namespace quarnel
