/*
 * Builds a module's symbol table from its top-level units (the children of the module container),
 * reusing each unit's earlier reading where it still holds. A reading keeps its entries with
 * positions relative to the unit's origin and indices counted from zero. Assembly makes those
 * positions absolute and renumbers the entries into the module's lists. It runs the type pass
 * first, then every unit's imports, then globals, tables, memories, tags, functions, data and
 * elems, and stores the new readings back into `known`. moved_symbol_table and
 * follow_function_unit update a table after an edit without reassembling it.
 */
#include "parser/unit_symbols.h"

#include <algorithm>
#include <utility>

#include "parser/fields.h"
#include "parser/functions.h"
#include "parser/literals.h"
#include "parser/symbol_fingerprint.h"
#include "parser/types.h"
#include "utils/node.h"
#include "utils/origin.h"
#include "utils/text_edit.h"

namespace quarnel {

namespace {

// Moves every position of an entry between absolute and relative to a
// unit's origin.
struct Move {
  Origin origin;
  // True subtracts the origin (absolute to relative); false adds it back.
  bool relative;

  void operator()(Range& range) const { relative ? to_relative(range, origin) : to_absolute(range, origin); }
  void operator()(std::optional<Range>& range) const {
    if (range) (*this)(*range);
  }
  // Unsigned arithmetic: with origin row 40 and byte 1200, an absolute row 45 and offset 1300
  // become 5 and 100, and absolute() turns them back into 45 and 1300.
  void row(std::uint32_t& row) const { row = relative ? row - origin.point.row : row + origin.point.row; }
  void byte(std::uint64_t& offset) const { offset = relative ? offset - origin.byte : offset + origin.byte; }
};

// Each position of an entry moved by `m`: a Move, or a Shift (below).
template <typename M>
void move(Variable& variable, const M& m) {
  m(variable.name_range);
  m(variable.range);
}
template <typename M>
void move(FunctionEntry& entry, const M& m) {
  // Parameters and locals go through the Variable overload; labels also carry their own start
  // line.
  for (Variable& param : entry.params) move(param, m);
  for (Variable& local : entry.locals) move(local, m);
  for (BlockLabel& label : entry.labels) {
    m(label.name_range);
    m(label.range);
    m.row(label.start_line);
  }
  m(entry.name_range);
  m.row(entry.start_line);
  m.row(entry.end_line);
  // Only function entries hold byte offsets, so only this overload calls m.byte.
  m.byte(entry.start_byte);
  m.byte(entry.end_byte);
  m(entry.range);
}
template <typename M>
void move(TypeEntry& entry, const M& m) {
  m(entry.name_range);
  // parent_range is optional, so it goes through the optional overload, which skips an empty
  // range.
  m(entry.parent_range);
  m.row(entry.start_line);
  m(entry.range);
}
// Used for every other entry kind; partial ordering picks the more specialized overloads above for
// Variable, FunctionEntry and TypeEntry.
template <typename Entry, typename M>
void move(Entry& entry, const M& m) {
  m(entry.name_range);
  m.row(entry.start_line);
  m(entry.range);
}

// The fields of a unit: the children of a "module_field" named as one.
template <typename F>
void for_each_field(TSNode unit, F&& f) {
  // A comment unit, or any other non-field unit, has no fields.
  if (node_kind(unit) != "module_field") return;
  for_each_child(unit, [&](TSNode field) {
    // Unnamed children and named ones of other kinds are skipped.
    if (ts_node_is_named(field) && node_kind(field).starts_with("module_field_")) f(field);
  });
}

// A definition with an inline import child counts as an import. It is read by imports(), and
// definitions() and functions() skip it, so it is read only once.
bool is_import_field(TSNode field) {
  return node_kind(field) == "module_field_import" || has_import_child(field);
}

// One assembly: the table so far, the readings known and those made anew.
class Assembly {
 public:
  // `known_` is held by reference and rewritten at the end of run(); fresh_ gets one empty slot
  // per unit.
  Assembly(std::span<const TSNode> units, std::string_view text,
           std::vector<std::shared_ptr<const UnitSymbols>>& known)
      : units_(units), text_(text), known_(known), fresh_(units.size()) {}

  SymbolTable run() {
    read_types();
    // Fingerprint of the whole type table, taken after the type pass and before anything else is
    // pushed.
    types_ = types_fingerprint(table_);
    for (std::size_t i = 0; i < units_.size(); ++i) {
      const UnitSymbols* k = known_[i].get();
      // A reading is reused whole only if it did not read implicit types and one of two
      // fingerprints matches what it was read against: the full type table, or the named types
      // seen from the unit's own text.
      use_known_[i] = k && !k->reads_implicit_types &&
                      (k->types_read == types_ || k->named_types_read == named_types(i));
    }
    // Imports of all units go first, so they take the lowest indices of each kind, ahead of every
    // definition.
    imports();
    definitions(&UnitSymbols::globals, &SymbolTable::globals, "module_field_global",
                [&](TSNode field) { push_global(table_, parse_global(field, text_, table_, table_.globals.size())); },
                push_global);
    definitions(&UnitSymbols::tables, &SymbolTable::tables, "module_field_table",
                [&](TSNode field) { push_table(table_, parse_table(field, text_, table_, table_.tables.size())); },
                push_table);
    definitions(&UnitSymbols::memories, &SymbolTable::memories, "module_field_memory",
                [&](TSNode field) { push_memory(table_, parse_memory(field, text_, table_.memories.size())); },
                push_memory);
    definitions(&UnitSymbols::tags, &SymbolTable::tags, "module_field_tag",
                [&](TSNode field) { push_tag(table_, parse_tag(field, text_, table_, table_.tags.size())); },
                push_tag);
    functions();
    segments(&UnitSymbols::data, &SymbolTable::data, "module_field_data",
             [&](TSNode field) { push_data(table_, parse_data_segment(field, text_, table_.data.size())); }, push_data);
    segments(&UnitSymbols::elems, &SymbolTable::elems, "module_field_elem",
             [&](TSNode field) { push_elem(table_, parse_elem_segment(field, text_, table_, table_.elems.size())); },
             push_elem);
    // Runs once every function and segment has been pushed.
    fill_missing_type_indices(table_);
    for (std::size_t i = 0; i < units_.size(); ++i) {
      // New readings are stamped with the fingerprints they were read against and then replace the
      // old ones. Readings that were neither used nor replaced are dropped, so they cannot be
      // reused later.
      if (fresh_[i]) {
        fresh_[i]->types_read = types_;
        fresh_[i]->named_types_read = named_types(i);
        known_[i] = std::move(fresh_[i]);
      } else if (!used_known_[i]) {
        known_[i].reset();
      }
    }
    // The table is moved out, so run() is called only once per Assembly.
    return std::move(table_);
  }

 private:
  // The unit's reading made now; the types of an earlier reading taken in
  // the type pass stay in it.
  UnitSymbols& fresh(std::size_t i) {
    // Created lazily, only for units that read something anew.
    if (!fresh_[i]) {
      fresh_[i] = std::make_shared<UnitSymbols>();
      // known_[i] is replaced by this reading at the end of run(), so types taken from it in the
      // type pass must be copied across.
      if (types_known_[i]) {
        fresh_[i]->types = known_[i]->types;
        fresh_[i]->type_names_read = known_[i]->type_names_read;
      }
    }
    return *fresh_[i];
  }

  std::uint64_t named_types(std::size_t i) const {
    // The unit's own bytes, [start, end).
    const std::size_t start = ts_node_start_byte(units_[i]);
    return named_types_fingerprint(text_.substr(start, ts_node_end_byte(units_[i]) - start), table_);
  }

  Move relative(std::size_t i) const { return Move{origin_of(units_[i]), true}; }
  Move absolute(std::size_t i) const { return Move{origin_of(units_[i]), false}; }

  // Pushes the earlier reading's entries with their positions and indices
  // made the module's.
  template <typename Entry, typename Push>
  void push_known(const std::vector<Entry>& entries, std::size_t i, std::vector<Entry>& list, Push push) {
    // Marks the reading so run() keeps it.
    used_known_[i] = true;
    const Move m = absolute(i);
    for (const Entry& known : entries) {
      Entry entry = known;
      move(entry, m);
      // The index comes from the list's size before each push, so entries get consecutive module
      // indices. For example, entries 0 and 1 pushed onto a list of 3 become 3 and 4.
      entry.index = list.size();
      push(table_, std::move(entry));
    }
  }

  // Keeps the entries pushed since `from` as the unit's fresh reading.
  template <typename Entry>
  void keep(const std::vector<Entry>& list, std::size_t from, std::size_t i, std::vector<Entry>& into) {
    // The reverse of push_known. With from = 3, the table's entries 3 and 4 are stored as 0 and 1,
    // at positions relative to the unit.
    const Move m = relative(i);
    for (std::size_t p = from; p < list.size(); ++p) {
      Entry entry = list[p];
      move(entry, m);
      entry.index -= from;
      into.push_back(std::move(entry));
    }
  }

  // The type pass. The earlier readings of units of type definitions hold
  // while the type names stay the same; when they do not, every definition
  // is read again.
  void read_types() {
    // A unit whose types were read anew in this round: its entries are [first, end) in
    // table_.types, and its first recursion group is first_group.
    struct ReadUnit {
      std::size_t unit;
      std::size_t first, end;  // its types' positions
      std::uint64_t first_group;
    };
    // First round: reuse earlier type readings. The second round runs only if the type names
    // changed, and it reads every unit anew.
    for (const bool again : {false, true}) {
      // Each round starts from an empty table, so nothing pushed in the first round survives a
      // retry.
      table_ = new_symbol_table();
      std::vector<TypeBody> bodies;
      TypeCounters next;
      std::vector<std::size_t> taken;
      std::vector<ReadUnit> read;
      for (std::size_t i = 0; i < units_.size(); ++i) {
        // Each type or rec field counts as one recursion group; the count lets later units' groups
        // follow a reused reading.
        std::size_t groups = 0;
        for_each_field(units_[i], [&](TSNode field) {
          const std::string_view kind = node_kind(field);
          if (kind == "module_field_type" || kind == "module_field_rec") ++groups;
        });
        if (groups == 0) continue;
        // Example: with next at index 4, group 2, a reading whose two types have index 0, 1 and
        // group 0 gets index 4, 5 and group 2.
        if (const UnitSymbols* k = known_[i].get(); k && !again) {
          const Move m = absolute(i);
          for (const TypeEntry& known : k->types) {
            TypeEntry entry = known;
            move(entry, m);
            entry.index += next.index;
            entry.rec_group += next.group;
            push_type(table_, std::move(entry));
          }
          next.index += k->types.size();
          next.group += groups;
          taken.push_back(i);
          continue;
        }
        ReadUnit unit{i, table_.types.size(), 0, next.group};
        // read_type_field advances `next` itself.
        for_each_field(units_[i], [&](TSNode field) { read_type_field(field, text_, table_, next, bodies); });
        unit.end = table_.types.size();
        read.push_back(unit);
      }
      const std::uint64_t names = type_names_fingerprint(table_);
      // A reused reading resolved its references against other names, so they may now point
      // elsewhere; the round is dropped and retried.
      if (!again && std::any_of(taken.begin(), taken.end(),
                                [&](std::size_t i) { return known_[i]->type_names_read != names; }))
        continue;
      // Runs after every name is bound, so a body may name itself or a later type. Reused types
      // are already resolved and push no bodies.
      resolve_type_bodies(text_, table_, bodies);
      for (std::size_t i : taken) used_known_[i] = types_known_[i] = true;
      for (const ReadUnit& r : read) {
        UnitSymbols& unit = fresh(r.unit);
        unit.type_names_read = names;
        const Move m = relative(r.unit);
        // Stored relative to the unit, with index and group rebased so the unit's first type is
        // index 0, group 0.
        for (std::size_t p = r.first; p < r.end; ++p) {
          TypeEntry entry = table_.types[p];
          move(entry, m);
          entry.index -= r.first;
          entry.rec_group -= r.first_group;
          unit.types.push_back(std::move(entry));
        }
      }
      // The second round always reaches this return, because `again` skips the retry check.
      return;
    }
  }

  void imports() {
    for (std::size_t i = 0; i < units_.size(); ++i) {
      if (use_known_[i]) {
        const UnitSymbols& k = *known_[i];
        push_known(k.imported_functions, i, table_.functions, push_function);
        push_known(k.imported_globals, i, table_.globals, push_global);
        push_known(k.imported_tables, i, table_.tables, push_table);
        push_known(k.imported_memories, i, table_.memories, push_memory);
        push_known(k.imported_tags, i, table_.tags, push_tag);
        continue;
      }
      for_each_field(units_[i], [&](TSNode field) {
        if (!is_import_field(field)) return;
        const SymbolTable& t = table_;
        // Sizes before parsing, so keep() can take exactly what this field pushed.
        const std::size_t functions = t.functions.size(), globals = t.globals.size(), tables = t.tables.size(),
                          memories = t.memories.size(), tags = t.tags.size();
        UnitSymbols& unit = fresh(i);
        // Checked before parse_import can add implicit types to the table.
        mark_implicit(field, unit);
        ImportCounts counts{functions, globals, tables, memories, tags};
        // parse_import may push into any of the five lists; lists it leaves unchanged add nothing
        // to the reading.
        parse_import(field, text_, table_, counts);
        keep(t.functions, functions, i, unit.imported_functions);
        keep(t.globals, globals, i, unit.imported_globals);
        keep(t.tables, tables, i, unit.imported_tables);
        keep(t.memories, memories, i, unit.imported_memories);
        keep(t.tags, tags, i, unit.imported_tags);
      });
    }
  }

  // Whether reading the field reads the implicit types (checked before it
  // is read, against the types).
  void mark_implicit(TSNode field, UnitSymbols& unit) {
    // An import's type uses sit in the children of its import_desc; a function field is checked as
    // a whole.
    if (node_kind(field) == "module_field_import") {
      for_each_child(field, [&](TSNode desc) {
        if (node_kind(desc) != "import_desc") return;
        for_each_child(desc, [&](TSNode d) {
          if (type_use_past_definitions(d, text_, table_)) unit.reads_implicit_types = true;
        });
      });
    } else if (node_kind(field) == "module_field_func" && type_use_past_definitions(field, text_, table_)) {
      unit.reads_implicit_types = true;
    }
  }

  // Reads one kind of definition for every unit, from its reading or anew, keeping the new entries
  // in the unit's fresh reading.
  template <typename Entry, typename Read, typename Push>
  void definitions(std::vector<Entry> UnitSymbols::*own, std::vector<Entry> SymbolTable::*list,
                   std::string_view kind, Read&& read, Push push) {
    for (std::size_t i = 0; i < units_.size(); ++i) {
      if (use_known_[i]) {
        push_known((*known_[i]).*own, i, table_.*list, push);
        continue;
      }
      for_each_field(units_[i], [&](TSNode field) {
        // Fields with an inline import child were already read by imports().
        if (node_kind(field) != kind || has_import_child(field)) return;
        const std::size_t from = (table_.*list).size();
        read(field);
        keep(table_.*list, from, i, fresh(i).*own);
      });
    }
  }

  // Same as definitions(), except that fields with an import child are not skipped.
  template <typename Entry, typename Read, typename Push>
  void segments(std::vector<Entry> UnitSymbols::*own, std::vector<Entry> SymbolTable::*list, std::string_view kind,
                Read&& read, Push push) {
    for (std::size_t i = 0; i < units_.size(); ++i) {
      if (use_known_[i]) {
        push_known((*known_[i]).*own, i, table_.*list, push);
        continue;
      }
      for_each_field(units_[i], [&](TSNode field) {
        if (node_kind(field) != kind) return;
        const std::size_t from = (table_.*list).size();
        read(field);
        keep(table_.*list, from, i, fresh(i).*own);
      });
    }
  }

  void functions() {
    comments_ = unit_comments();
    // Whether a comment stands between the last module field and unit i:
    // only then may a function of the unit have a doc comment.
    bool comment_since_field = false;
    for (std::size_t i = 0; i < units_.size(); ++i) {
      const std::string_view kind = node_kind(units_[i]);
      // Taken before this unit updates the flag. For a field, then a comment, then unit i,
      // `commented` is true for unit i.
      const bool commented = comment_since_field;
      if (kind == "comment_line" || kind == "comment_block") comment_since_field = true;
      else if (kind == "module_field") comment_since_field = false;
      if (use_known_[i]) {
        if (known_[i]->functions.empty()) continue;
        const std::size_t from = table_.functions.size();
        push_known(known_[i]->functions, i, table_.functions, push_function);
        // With no imported functions in the reading, every function field of the unit is a defined
        // one, so add_docs can skip the import-child check.
        if (commented) add_docs(i, from, known_[i]->imported_functions.empty());
        continue;
      }
      for_each_field(units_[i], [&](TSNode field) {
        if (node_kind(field) != "module_field_func" || has_import_child(field)) return;
        UnitSymbols& unit = fresh(i);
        mark_implicit(field, unit);
        // Read against the table built so far, which holds every import, global, table, memory and
        // tag.
        FunctionEntry entry = read_defined_function(field, text_, table_);
        entry.index = table_.functions.size();
        const std::size_t from = table_.functions.size();
        push_function(table_, std::move(entry));
        keep(table_.functions, from, i, unit.functions);
        // Called for every function read anew; function_doc_comment decides whether a doc exists.
        add_docs(i, from);
      });
    }
  }

  // The comments among the units, each with the start of the first
  // "module_field" after it, as container_comments reads them.
  std::vector<ContainerComment> unit_comments() const {
    std::vector<ContainerComment> comments;
    // Index of the first comment not yet given the start of a following field.
    std::size_t waiting = 0;
    for (TSNode unit : units_) {
      const std::string_view kind = node_kind(unit);
      if (kind == "comment_line") {
        // A line comment records its start row; a block comment records its end row.
        comments.push_back({ts_node_start_byte(unit), ts_node_start_point(unit).row, node_text(unit, text_)});
      } else if (kind == "comment_block") {
        comments.push_back({ts_node_start_byte(unit), ts_node_end_point(unit).row, node_text(unit, text_)});
      } else if (kind == "module_field") {
        // Comments after the last field never get a next field start.
        for (; waiting < comments.size(); ++waiting) comments[waiting].next_field_start = ts_node_start_byte(unit);
      }
    }
    return comments;
  }

  // The doc comments of the functions of unit i pushed since `from`; with
  // `defined`, every function field of the unit defines one (an earlier
  // reading's functions are the defined ones).
  void add_docs(std::size_t i, std::size_t from, bool defined = false) {
    // With no comments, no function can have a doc.
    if (comments_.empty()) return;
    std::size_t next = from;
    for_each_field(units_[i], [&](TSNode field) {
      // Function fields are matched in order to the entries from `from`; the walk stops once it
      // passes the end of the function list.
      if (node_kind(field) != "module_field_func" || (!defined && has_import_child(field)) ||
          next >= table_.functions.size())
        return;
      table_.functions[next++].doc = function_doc_comment(field, ts_node_start_byte(units_[i]), comments_);
    });
  }

  std::span<const TSNode> units_;
  std::string_view text_;
  std::vector<std::shared_ptr<const UnitSymbols>>& known_;
  std::vector<std::shared_ptr<UnitSymbols>> fresh_;
  // These initializers read units_, which is declared first and so is already set.
  std::vector<bool> use_known_ = std::vector<bool>(units_.size(), false);
  std::vector<bool> used_known_ = std::vector<bool>(units_.size(), false);
  std::vector<bool> types_known_ = std::vector<bool>(units_.size(), false);
  std::vector<ContainerComment> comments_;
  std::uint64_t types_ = 0;
  SymbolTable table_;
};

}  // namespace

SymbolTable assemble_symbol_table(std::span<const TSNode> units, std::string_view text,
                                  std::vector<std::shared_ptr<const UnitSymbols>>& known) {
  // Makes known[i] line up with units[i]; new slots are null, so those units are read anew.
  known.resize(units.size());
  return Assembly(units, text, known).run();
}

namespace {

// Moves the positions at or after an edit's old end as the edit says.
struct Shift {
  const TSInputEdit& edit;
  bool after(const Range& range) const {
    // An entry counts as after the edit when its range starts at or past the edit's old end point.
    return !point_before(TSPoint{range.start_line, range.start_character}, edit.old_end_point);
  }
  void operator()(Range& range) const { shift_range(range, edit); }
  void operator()(std::optional<Range>& range) const {
    if (range) shift_range(*range, edit);
  }
  // Unsigned wraparound still gives the right row: row 15 with an old end row of 10 becomes 17 for
  // a new end row of 12, and 13 for a new end row of 8.
  void row(std::uint32_t& row) const { row = row - edit.old_end_point.row + edit.new_end_point.row; }
  void byte(std::uint64_t& offset) const { offset = offset - edit.old_end_byte + edit.new_end_byte; }
};

template <typename Entry>
void shift_all(std::vector<Entry>& entries, const Shift& s) {
  // Entries starting before the old end stay as they are; a moved entry moves whole, with its
  // nested params, locals and labels.
  for (Entry& entry : entries)
    if (s.after(entry.range)) move(entry, s);
}

// Parameters are compared by value type only, so renaming them or editing the body keeps the
// signature the same.
bool same_signature(const FunctionEntry& a, const FunctionEntry& b) {
  if (a.params.size() != b.params.size()) return false;
  for (std::size_t i = 0; i < a.params.size(); ++i)
    if (!(a.params[i].value_type == b.params[i].value_type)) return false;
  return a.results == b.results && a.name == b.name && a.has_type_use == b.has_type_use &&
         (!a.has_type_use || a.type_index == b.type_index) && a.open_signature == b.open_signature &&
         a.inline_types == b.inline_types;
}

}  // namespace

// Works on a copy; `previous` is left unchanged.
SymbolTable moved_symbol_table(const SymbolTable& previous, const TSInputEdit& moved) {
  SymbolTable table = previous;
  const Shift s{moved};
  shift_all(table.functions, s);
  shift_all(table.globals, s);
  shift_all(table.tables, s);
  shift_all(table.memories, s);
  shift_all(table.types, s);
  shift_all(table.tags, s);
  shift_all(table.data, s);
  shift_all(table.elems, s);
  return table;
}

// For an edit inside a unit holding one defined function and nothing else, with an unchanged
// signature: the table is shifted and only that entry is replaced. Returns nullopt whenever those
// conditions fail.
std::optional<SymbolTable> follow_function_unit(const SymbolTable& previous, TSNode unit, std::string_view text,
                                                const UnitSymbols& before, std::uint64_t old_start,
                                                const TSInputEdit& moved, std::shared_ptr<const UnitSymbols>& reading) {
  // The earlier reading must hold exactly that one function and no other entry.
  if (before.functions.size() != 1 || before.reads_implicit_types || !before.types.empty() ||
      !before.imported_functions.empty() || !before.globals.empty() || !before.imported_globals.empty() ||
      !before.tables.empty() || !before.imported_tables.empty() || !before.memories.empty() ||
      !before.imported_memories.empty() || !before.tags.empty() || !before.imported_tags.empty() ||
      !before.data.empty() || !before.elems.empty())
    return std::nullopt;
  std::optional<TSNode> field;
  std::size_t fields = 0;
  for_each_field(unit, [&](TSNode f) {
    ++fields;
    field = f;
  });
  // fields == 1 is checked first, so *field is never read while empty.
  if (fields != 1 || node_kind(*field) != "module_field_func" || has_import_child(*field) ||
      type_use_past_definitions(*field, text, previous))
    return std::nullopt;
  const FunctionEntry& known = before.functions.front();
  // Read against the previous table, which still holds every other entry.
  FunctionEntry entry = read_defined_function(*field, text, previous);
  if (!same_signature(entry, known)) return std::nullopt;
  // The entry the earlier reading gave, where it stood in the table.
  std::optional<std::size_t> at;
  // old_start is the unit's old start byte; adding the reading's relative start gives the entry's
  // absolute start before the edit.
  for (std::size_t i = 0; i < previous.functions.size() && !at; ++i)
    if (previous.functions[i].start_byte == old_start + known.start_byte) at = i;
  if (!at) return std::nullopt;
  SymbolTable table = moved_symbol_table(previous, moved);
  FunctionEntry& replaced = table.functions[*at];
  // The table's type index of a function without a type use is the first
  // type of its signature, which the reading leaves to the table.
  const std::optional<std::uint64_t> read_type_index = entry.type_index;
  // The table's own index, type index and doc are kept, since the reading does not hold them.
  entry.index = replaced.index;
  entry.type_index = replaced.type_index;
  entry.doc = std::move(replaced.doc);
  replaced = entry;
  // The new reading stores the function the way keep() would: relative to the unit, index 0, its
  // read type index and no doc.
  auto fresh = std::make_shared<UnitSymbols>(before);
  move(entry, Move{origin_of(unit), true});
  entry.index = 0;
  entry.type_index = read_type_index;
  entry.doc.reset();
  fresh->functions = {std::move(entry)};
  reading = std::move(fresh);
  return table;
}

std::vector<TSNode> module_units(TSNode container) {
  std::vector<TSNode> units;
  // One slot for each child that for_each_child visits, comments included, as Assembly expects.
  units.reserve(ts_node_child_count(container));
  for_each_child(container, [&](TSNode child) { units.push_back(child); });
  return units;
}

}  // namespace quarnel
