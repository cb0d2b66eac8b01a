#include "native/server/header_edit.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "diagnostics_core/module_checks_steps.h"
#include "diagnostics_core/module_units.h"
#include "diagnostics_core/subtype.h"
#include "native/server/carried_units.h"
#include "parser/functions.h"
#include "parser/table_shift.h"
#include "utils/node.h"

namespace quarnel {

namespace {

// What other fields may read of a function's header, written out: each of
// its tokens and nodes before the body by kind and text, but for the local
// declarations and the names of the parameters (extras left out). Two
// headers that write the same read alike to every other field.
void put_visible(TSNode node, std::string_view text, std::string& out) {
  const std::string_view kind = node_kind(node);
  out += kind;
  out += '\x1f';
  if (kind == "func_type_params") {
    // A parameter group: its clauses' tokens and types, their names left
    // out, so that a name given or taken reads alike.
    for_each_child(node, [&](TSNode clause) {
      if (ts_node_is_extra(clause)) return;
      if (ts_node_child_count(clause) == 0) {
        out += node_text(clause, text);
        out += '\x1d';
        return;
      }
      for_each_child(clause, [&](TSNode part) {
        if (ts_node_is_extra(part) || node_kind(part) == "identifier") return;
        out += node_text(part, text);
        out += '\x1d';
      });
    });
  } else {
    out += node_text(node, text);
  }
  out += '\x1e';
}

std::string visible_header(TSNode function, std::string_view text) {
  std::string out;
  for_each_child(function, [&](TSNode child) {
    const std::string_view kind = node_kind(child);
    if (kind == "instr_list") return false;
    if (!ts_node_is_extra(child) && kind != "func_locals") put_visible(child, text, out);
    return true;
  });
  return out;
}

// Where a function's body starts: its instruction list, else its closing
// parenthesis.
struct BodyStart {
  std::uint32_t byte = 0;
  TSPoint point{};
};
BodyStart body_start(TSNode function, const FunctionShape& shape) {
  BodyStart start{shape.close_start, shape.close_start_point};
  for_each_child(function, [&](TSNode child) {
    if (node_kind(child) != "instr_list") return true;
    start = BodyStart{ts_node_start_byte(child), ts_node_start_point(child)};
    return false;
  });
  return start;
}

bool same_records(const DiagnosticRecord& a, const DiagnosticRecord& b) {
  return a.message == b.message && a.range == b.range && a.code == b.code && a.severity == b.severity &&
         a.source == b.source;
}

}  // namespace

bool follow_header_edit(const DocumentState& previous, const UnitChange& unit_change, DocumentState& state,
                        std::string_view text, std::vector<DiagnosticRecord>& semantic) {
  const UnitChange* change = &unit_change;
  const std::string_view old_text = *previous.text;
  const std::optional<TSNode> old_function = defined_function(change->old_unit);
  const std::optional<TSNode> function = defined_function(change->units[change->k]);
  if (!old_function || !function) return false;
  const std::uint32_t function_start = ts_node_start_byte(*function);
  if (ts_node_start_byte(*old_function) != function_start) return false;
  const std::optional<FunctionShape> old_shape = function_shape(*old_function);
  const std::optional<FunctionShape> shape = function_shape(*function);
  if (!old_shape || !shape) return false;

  // The change lies after the function's "(" and before its body, which
  // moves with it: the edit is taken to replace everything from its start
  // to the body, and the body must be the same text. (Where the texts
  // differ may reach into the body, or start in it, when its first bytes
  // repeat the ends of what was inserted or removed.)
  const TextDifference& d = change->difference;
  const std::uint32_t delta = static_cast<std::uint32_t>(d.new_end - d.old_end);
  const BodyStart old_body = body_start(*old_function, *old_shape);
  const BodyStart body = body_start(*function, *shape);
  if (d.start <= function_start || body.byte != old_body.byte + delta ||
      shape->close_start != old_shape->close_start + delta)
    return false;
  if (d.old_end > old_body.byte &&
      old_text.substr(old_body.byte, d.old_end - old_body.byte) != text.substr(body.byte, d.new_end - body.byte))
    return false;
  UnitChange header_change = unit_change;
  const TSInputEdit& edit = header_change.edit;
  if (d.start > old_body.byte) {
    header_change.edit.start_byte = old_body.byte;
    header_change.edit.start_point = old_body.point;
  }
  header_change.edit.old_end_byte = old_body.byte;
  header_change.edit.new_end_byte = body.byte;
  header_change.edit.old_end_point = old_body.point;
  header_change.edit.new_end_point = body.point;
  change = &header_change;
  if (visible_header(*old_function, old_text) != visible_header(*function, text)) return false;

  // The symbol table, moved, with the function's entry read again; what
  // other fields read of the entry must be as it was.
  const SymbolTable& old_table = previous.modules->front().table;
  SymbolTable table = old_table;
  FunctionEntry* entry = function_spanning(table, function_start, ts_node_end_byte(*old_function));
  if (!entry) return false;
  std::vector<DiagnosticRecord> old_duplicates;
  check_duplicate_locals(*entry, old_duplicates);
  shift_symbol_table(table, edit);
  FunctionEntry read = read_defined_function(*function, text, table);
  // A type index the type use does not give comes from the first function
  // type definition of the same signature, which has not changed.
  if (read.type_index && read.type_index != entry->type_index) return false;
  if (read.name != entry->name || read.has_type_use != entry->has_type_use || read.results != entry->results ||
      param_types(read) != param_types(*entry))
    return false;
  read.type_index = entry->type_index;
  read.index = entry->index;
  read.doc = entry->doc;  // the comments above the function have not moved
  *entry = std::move(read);

  // The findings. The duplicate locals of every function stand in one run
  // of the module-wide list, after the subtype and limit findings: when the
  // function had or has one, the run is made again.
  auto findings = std::make_shared<ModuleFindings>(*previous.unit_findings);
  std::vector<DiagnosticRecord>& head = findings->steps.head;
  std::vector<DiagnosticRecord> new_duplicates;
  check_duplicate_locals(*entry, new_duplicates);
  std::optional<std::size_t> duplicates_at;
  if (!old_duplicates.empty() || !new_duplicates.empty()) {
    std::vector<DiagnosticRecord> before, old_run;
    check_subtypes(old_table, before);
    check_limits(old_table, before);
    check_duplicate_locals(old_table, old_run);
    const std::size_t begin = before.size();
    const std::size_t end = begin + old_run.size();
    if (head.size() < end || !std::equal(old_run.begin(), old_run.end(), head.begin() + begin, same_records))
      return false;
    head.erase(head.begin() + begin, head.begin() + end);
    duplicates_at = begin;
  }
  // No other module-wide finding may lie in the edited part of the header
  // (those before it or after it read only what is the same in both).
  if (!carry_findings(*findings, *change, edit.start_point, old_body.point, text, table))
    return false;
  if (duplicates_at) {
    std::vector<DiagnosticRecord> run;
    check_duplicate_locals(table, run);
    head.insert(head.begin() + *duplicates_at, run.begin(), run.end());
  }
  publish_carried(previous, state, *change, std::move(table), std::move(findings), semantic);
  return true;
}

}  // namespace quarnel
