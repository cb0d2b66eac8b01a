/*
 * Carries a symbol table's recorded positions across a text edit without re-reading the text. An
 * entry that ends before the edit's start is left alone. For any other entry, Shift moves its
 * ranges through shift_range, moves its start row by the edit's row change, and moves byte offsets
 * at or past the old end. A function that contains the edit moves only its end-side fields. Its
 * parameters, locals, labels, name and start row move only when the whole function lies after the
 * edit. function_spanning finds a function by its exact byte span.
 */
#include "parser/table_shift.h"

#include "utils/text_edit.h"

namespace quarnel {

namespace {

struct Shift {
  const TSInputEdit& edit;

  void operator()(Range& range) const { shift_range(range, edit); }
  void operator()(std::optional<Range>& range) const {
    if (range) shift_range(*range, edit);
  }
  // A row of an entry that lies after the edit.
  void line(std::uint32_t& row) const { row = row - edit.old_end_point.row + edit.new_end_point.row; }
  void byte(std::uint64_t& offset) const {
    // Offsets before the old end stay put. With an old end of 100 and a new end of 90, offset 150
    // becomes 140.
    if (offset >= edit.old_end_byte) offset = offset - edit.old_end_byte + edit.new_end_byte;
  }
};

// Whether an entry lies wholly before the edit, or wholly after it.
bool before_edit(const Range& range, const TSInputEdit& edit) {
  // An entry counts as before the edit when the edit's start point is not before the entry's end
  // point.
  return !point_before(edit.start_point, TSPoint{range.end_line, range.end_character});
}
bool after_edit(const Range& range, const TSInputEdit& edit) {
  return !point_before(TSPoint{range.start_line, range.start_character}, edit.old_end_point);
}

template <typename Entry>
void shift_named(std::vector<Entry>& entries, const Shift& shift) {
  for (Entry& entry : entries) {
    if (before_edit(entry.range, shift.edit)) continue;
    shift(entry.range);
    shift(entry.name_range);
    shift.line(entry.start_line);
  }
}

void shift_variables(std::vector<Variable>& variables, const Shift& shift) {
  for (Variable& variable : variables) {
    shift(variable.name_range);
    shift(variable.range);
  }
}

}  // namespace

void shift_symbol_table(SymbolTable& table, const TSInputEdit& edit) {
  const Shift shift{edit};
  for (FunctionEntry& function : table.functions) {
    if (before_edit(function.range, edit)) continue;
    // The function that holds the edit keeps its start; its end moves.
    const bool after = after_edit(function.range, edit);
    if (after) {
      shift_variables(function.params, shift);
      shift_variables(function.locals, shift);
      for (BlockLabel& label : function.labels) {
        shift(label.name_range);
        shift(label.range);
        shift.line(label.start_line);
      }
      shift(function.name_range);
      shift.line(function.start_line);
    }
    // Both offsets go through the byte rule, so a containing function's start_byte, which lies
    // before the old end, stays unchanged.
    shift.byte(function.start_byte);
    shift.byte(function.end_byte);
    shift(function.range);
    shift.line(function.end_line);
  }
  shift_named(table.globals, shift);
  shift_named(table.tables, shift);
  shift_named(table.memories, shift);
  shift_named(table.types, shift);
  for (TypeEntry& type : table.types)
    if (!before_edit(type.range, edit)) shift(type.parent_range);
  shift_named(table.tags, shift);
  shift_named(table.data, shift);
  shift_named(table.elems, shift);
}

FunctionEntry* function_spanning(SymbolTable& table, std::uint64_t start, std::uint64_t end) {
  // Only an exact match of both offsets counts.
  for (FunctionEntry& function : table.functions)
    if (function.start_byte == start && function.end_byte == end) return &function;
  return nullptr;
}

}  // namespace quarnel
