#include "diagnostics_core/tree_walk.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <unordered_set>

#include <fmt/format.h>

#include "diagnostics_core/arity_checks.h"
#include "diagnostics_core/folded_checks.h"
#include "diagnostics_core/instruction_immediates.h"
#include "diagnostics_core/local_init.h"
#include "diagnostics_core/memory_checks.h"
#include "diagnostics_core/references.h"
#include "diagnostics_core/semantic.h"
#include "parser/literals.h"
#include "utils/index_kind.h"
#include "utils/node.h"
#include "utils/text.h"

namespace quarnel {

namespace {

using K = IndexKind;

// A function whose named parameters and locals are reported when its body
// does not use them. The walk gathers the uses while it is below the
// function's node; the findings then go where the function's own checks
// ended, before the findings of the nodes below it.
struct UnusedLocals {
  const FunctionEntry* function;
  std::size_t depth;      // the function node's depth: its number of ancestors
  std::size_t insert_at;  // where its findings go in the walk's output
  std::unordered_set<std::uint64_t> used;
  bool handed = false;  // the function of the body hook: its uses go to the hook, its findings to its caller
};

struct Walk {
  std::string_view text;
  const SymbolTable& table;
  bool atomics_note;
  bool memory64_checks;
  std::vector<DiagnosticRecord>& out;
  FoldedCheckCache& folded;
  std::vector<UnusedLocals>& unused;  // innermost last
  const FunctionEntry* function;      // the walked unit's function, when the caller gave it
  BodyHook* hook;
};

// What the walk visits after a node's own checks.
enum class Descend {
  Nothing,
  AllChildren,
  FoldedOperands,  // the "expr" children only
};

void report(std::vector<DiagnosticRecord>& out, Range range, std::string message,
            DiagnosticSeverity severity = DiagnosticSeverity::Error) {
  DiagnosticRecord record;
  record.message = std::move(message);
  record.range = range;
  record.severity = severity;
  out.push_back(std::move(record));
}

bool is_value_position(std::string_view kind) {
  return kind == "func_type_params_many" || kind == "func_type_params_one" || kind == "func_type_results" ||
         kind == "func_locals_many" || kind == "func_locals_one" || kind == "global_type_imm" ||
         kind == "global_type_mut";
}

// An "i8" or "i16" where a value type must stand is parsed as an error node.
void check_packed_type(TSNode node, std::optional<TSNode> parent, const Walk& w) {
  if (!parent || !is_value_position(node_kind(*parent))) return;
  std::string_view word = trim(node_text(node, w.text));
  if (word != "i8" && word != "i16") return;
  report(w.out, node_range(node),
         fmt::format("{} is a packed storage type and can only be used in struct/array field definitions", word));
}

// The labels after "end" and "else" of a flat block, loop or if, against the
// label after its opening keyword.
void scan_block_labels(TSNode node, const Walk& w) {
  std::optional<std::string> opening;
  bool after_end = false, after_else = false, closed = false;
  for_each_child(node, [&](TSNode child) {
    if (!ts_node_is_named(child)) {
      std::string_view word = node_text(child, w.text);
      after_end = word == "end";
      after_else = word == "else";
      closed = after_end || after_else;
      return;
    }
    if (node_kind(child) == "identifier") {
      std::string label = normalize_identifier(node_text(child, w.text));
      if (!closed && !opening)
        opening = std::move(label);
      else if (after_end)
        check_label_match(opening, label, child, "end", w.out);
      else if (after_else)
        check_label_match(opening, label, child, "else", w.out);
    }
    after_end = after_else = closed = false;
  });
}

// Starts gathering the local uses below a function with named parameters or
// locals (only those are reported).
void begin_unused_locals(const FunctionEntry& function, std::size_t depth, bool handed, const Walk& w) {
  auto named = [](const Variable& v) { return v.name && v.name_range; };
  if (std::none_of(function.params.begin(), function.params.end(), named) &&
      std::none_of(function.locals.begin(), function.locals.end(), named))
    return;
  w.unused.push_back(UnusedLocals{&function, depth, w.out.size(), {}, handed});
}

// A local.get, local.set or local.tee below the functions being gathered.
void note_local_use(TSNode node, std::string_view kind, const Walk& w) {
  if (kind != "instr_plain" && kind != "expr1_plain") return;
  std::string_view m = first_word(node_text(node, w.text));
  if (m != "local.get" && m != "local.set" && m != "local.tee") return;
  for (UnusedLocals& gathering : w.unused) {
    std::optional<std::uint64_t> index = local_index_of(node, w.text, *gathering.function);
    if (!index) continue;
    if (!gathering.handed)
      gathering.used.insert(*index);
    else if (w.hook->uses)
      w.hook->uses->insert(*index);
  }
}

// Reports the unused parameters and locals of the innermost gathered function.
void end_unused_locals(const Walk& w) {
  UnusedLocals gathered = std::move(w.unused.back());
  w.unused.pop_back();
  if (gathered.handed) return;
  std::vector<DiagnosticRecord> findings;
  report_unused_locals(*gathered.function, gathered.used, findings);
  w.out.insert(w.out.begin() + static_cast<std::ptrdiff_t>(gathered.insert_at),
               std::make_move_iterator(findings.begin()), std::make_move_iterator(findings.end()));
}

void check_function(TSNode node, std::size_t depth, const Walk& w) {
  // Of two functions that start on one line, each is checked against its own entry.
  const FunctionEntry* function =
      w.function ? w.function : function_at_offset(w.table, ts_node_start_point(node).row, ts_node_start_byte(node));
  const std::vector<ValType> no_results;
  const std::vector<ValType>& results = function ? function->results : no_results;
  // The hook's function has the checks of its body run by the hook's caller.
  const bool handed = w.hook && ts_node_eq(node, w.hook->function);
  std::optional<TSNode> body = find_child_by_kind(node, "instr_list");
  if (body && !handed) check_function_instructions(*body, w.text, w.table, results, w.out, w.function);
  const bool imported = has_inline_import(node);
  if (!body && !results.empty() && !imported) {
    report(w.out, node_range(node),
           fmt::format("Type mismatch: function body leaves 0 values on stack but signature requires {}",
                       results.size()));
  }
  if (!imported && function) {
    if (!handed) check_function_local_init(node, w.text, *function, w.out);
    begin_unused_locals(*function, depth, handed, w);
  }
  if (handed) w.hook->checks_end = w.out.size();
}

// The index references of a node with an index context `k`, by its mnemonic.
void check_indices(TSNode node, IndexKind k, const Walk& w) {
  std::string_view m = first_word(node_text(node, w.text));
  if (k == K::Type && (m == "struct.get" || m == "struct.set" || m == "struct.get_s" || m == "struct.get_u")) {
    check_struct_access_indices(node, w.text, w.table, K::Type, w.out, w.function);
  } else if (m == "table.init" || m == "memory.init") {
    check_init_indices(node, w.text, w.table, count_index_children(node), m == "table.init" ? K::Table : K::Memory, k,
                       w.out, w.function);
  } else if (m == "memory.copy" || m == "table.copy") {
    check_indices_by_position(node, w.text, w.table, k, k, w.out, w.function);
  } else if (m == "array.new_data" || m == "array.init_data") {
    check_indices_by_position(node, w.text, w.table, K::Type, K::Data, w.out, w.function);
  } else if (m == "array.new_elem" || m == "array.init_elem") {
    check_indices_by_position(node, w.text, w.table, K::Type, K::Elem, w.out, w.function);
  } else if (m == "br_on_cast" || m == "br_on_cast_fail") {
    check_first_index(node, w.text, w.table, K::Label, w.out, w.function);
  } else {
    check_reference(node, w.text, w.table, k, w.out, w.function);
  }
}

// The kinds that classify_index_node can give a kind other than None: the
// instructions, type uses and reference types, and the nodes that may lie
// inside an index (names, numbers, extras, errors).
bool may_have_index_kind(std::string_view kind) {
  return kind == "instr_plain" || kind == "expr1_plain" || kind == "type_use" || kind == "ref_type_ref" ||
         kind == "ref_type" || kind == "index" || kind == "identifier" || kind == "nat" || kind == "dec_nat" ||
         kind == "hex_nat" || kind == "comment_line" || kind == "comment_block" || kind == "comment_block_annot" ||
         kind == "annotation" || kind == "ERROR";
}

std::optional<IndexKind> export_or_use_kind(std::string_view kind) {
  if (kind == "export_desc_func") return K::Function;
  if (kind == "export_desc_global") return K::Global;
  if (kind == "export_desc_table" || kind == "table_use") return K::Table;
  if (kind == "export_desc_memory" || kind == "memory_use") return K::Memory;
  if (kind == "export_desc_tag") return K::Tag;
  return std::nullopt;
}

// The index positions of module fields; true when they were checked and a
// finding ends the visit of the node.
bool check_field_indices(TSNode node, std::string_view kind, const Walk& w) {
  const std::size_t before = w.out.size();
  if (std::optional<IndexKind> k = export_or_use_kind(kind)) {
    check_first_index(node, w.text, w.table, *k, w.out, w.function);
  } else if (kind == "elem_list") {
    for_each_child(node, [&](TSNode child) {
      if (node_kind(child) == "index") check_reference(child, w.text, w.table, K::Function, w.out, w.function);
    });
  } else if (kind == "module_field_elem") {
    bool after_offset = false;
    for_each_child(node, [&](TSNode child) {
      std::string_view child_kind = node_kind(child);
      if (child_kind == "offset")
        after_offset = true;
      else if (after_offset && child_kind == "index")
        check_reference(child, w.text, w.table, K::Function, w.out, w.function);
    });
    return false;
  }
  return w.out.size() != before;
}

void check_catch_clause(TSNode node, const Walk& w) {
  std::string_view clause = node_text(node, w.text);
  const bool tagged = catch_clause_is_tagged(clause);
  bool first = true;
  for_each_child(node, [&](TSNode child) {
    if (node_kind(child) != "index") return;
    check_reference(child, w.text, w.table, tagged && first ? K::Tag : K::Label, w.out, w.function);
    first = false;
  });
}

// The checks of one node; `ancestors` runs from the top of the tree to the
// node's parent.
Descend visit(TSNode node, std::span<const TSNode> ancestors, const Walk& w) {
  std::string_view kind = node_kind(node);
  std::optional<TSNode> parent;
  if (!ancestors.empty()) parent = ancestors.back();

  if (kind == "ERROR") check_packed_type(node, parent, w);
  if ((kind == "block_block" || kind == "block_loop" || kind == "block_if") && ts_node_child_count(node) > 0)
    scan_block_labels(node, w);
  if (kind == "module_field_func") check_function(node, ancestors.size(), w);
  if (kind == "catch_clause") {
    check_catch_clause(node, w);
    return Descend::Nothing;
  }
  if (kind == "try_catch_clause") check_first_index(node, w.text, w.table, K::Tag, w.out, w.function);
  if (kind == "module_field_start") {
    check_first_index(node, w.text, w.table, K::Function, w.out, w.function);
    return Descend::Nothing;
  }
  if (check_field_indices(node, kind, w)) return Descend::Nothing;
  if (kind == "try_delegate_clause") {
    check_first_index(node, w.text, w.table, K::Label, w.out, w.function);
    return Descend::Nothing;
  }

  if (kind == "expr1_plain") {
    check_folded_operand_count(node, ancestors, w.text, w.table, w.folded, w.out);
    std::string_view m = first_word(node_text(node, w.text));
    if (w.atomics_note) check_atomic_needs_shared(node, m, w.out);
    if (w.memory64_checks) check_memory64_operands(node, w.text, w.table, m, w.out);
    if (std::optional<TSNode> instr = find_child_by_kind(node, "instr_plain"))
      check_instruction_immediates(*instr, w.text, w.table, w.out);
  } else if (kind == "instr_plain") {
    check_instruction_immediates(node, w.text, w.table, w.out);
  }

  IndexKind k = may_have_index_kind(kind) ? classify_index_node(node, w.text, ancestors) : K::None;
  if (k == K::None) return Descend::AllChildren;
  check_indices(node, k, w);

  if (kind == "instr_plain") {
    std::string_view m = first_word(node_text(node, w.text));
    if (w.atomics_note) check_atomic_needs_shared(node, m, w.out);
    // A folded instruction gets these through its folded node.
    if (!parent || node_kind(*parent) != "expr1_plain") {
      if (w.memory64_checks) check_memory64_operands(node, w.text, w.table, m, w.out);
      if (std::optional<WrittenImmediates> written = written_immediates(node, w.text))
        check_immediate_count(written->mnemonic, written->count, node, w.out);
    }
  }

  return Descend::FoldedOperands;
}

// The walk: an iterative pre-order walk over the children lists of the
// memo in scope (the document controls the depth). `path` holds the ancestors of the node being visited,
// `levels` what the walk does below each node of the path from the start on:
// which children the checks visit, and whether `also` gets them and with
// what state. Below a function whose unused locals are gathered, the walk
// also enters what the checks leave out, to see every local use.
class Walker {
 public:
  Walker(const Walk& w, const SubtreeVisitor* also, const UnitObserver* units)
      : w_(w), also_(also), units_(units) {}

  void run(TSNode node, const UnitScope* scope) {
    if (scope) {
      path_.assign(scope->ancestors.begin(), scope->ancestors.end());
    } else {
      for (TSNode p = ts_node_parent(node); !ts_node_is_null(p); p = ts_node_parent(p)) path_.push_back(p);
      std::reverse(path_.begin(), path_.end());
    }
    const bool also_at_start = also_ && ts_node_eq(also_->root, node);
    also_below_ = also_ && !also_at_start;  // its root is one of the start node's children
    Level start{visit(node, path_, w_), false, also_ ? also_->start : 0};
    if (also_at_start) start.also = also_->visit(node, node_kind(node), start.state);
    if (start.checks == Descend::Nothing && w_.unused.empty() && !start.also && !also_below_) return;
    if (enter_children(node)) {
      path_.push_back(node);
      if (units_ && ts_node_eq(node, units_->container)) unit_depth_ = path_.size();
      levels_.push_back(start);
      const Frame children = frames_.back();
      frames_.pop_back();
      for (std::uint32_t i = children.next; i < children.end; ++i) subtree(children_[i]);
    }
    while (!w_.unused.empty()) end_unused_locals(w_);
    leave_units();
  }

 private:
  struct Level {
    Descend checks;
    bool also;
    unsigned state;
  };

  void leave_units() {
    if (unit_depth_ == SIZE_MAX) return;
    unit_depth_ = SIZE_MAX;
    units_->enter(TSNode{}, unit_level_);
  }

  void end_gathered_at_depth() {
    while (!w_.unused.empty() && w_.unused.back().depth == path_.size()) end_unused_locals(w_);
  }

  // Puts the node's children on `children_` (from the memo in scope, where
  // the checks at the node may have read them already) and a frame at their
  // first; false when it has none.
  bool enter_children(TSNode node) {
    const auto begin = static_cast<std::uint32_t>(children_.size());
    for_each_child(node, [this](TSNode child) { children_.push_back(child); });
    const auto end = static_cast<std::uint32_t>(children_.size());
    if (begin == end) return false;
    frames_.push_back(Frame{begin, end});
    return true;
  }

  // The node and the nodes below it, the node with the level of the path's
  // last node. `frames_` holds where the walk stands among the children of
  // each node of the path that it entered.
  void subtree(TSNode node) {
    const std::size_t floor = frames_.size();
    TSNode current = node;
    while (true) {
      const std::string_view kind = node_kind(current);
      const Level parent = levels_.back();
      Level below{Descend::Nothing, false, parent.state};
      bool also_here = parent.also;
      if (also_below_ && levels_.size() == 1 && ts_node_eq(current, also_->root)) {
        also_here = true;
        below.state = also_->start;
      }
      // A unit that is walked on its own is passed over.
      bool skip = false;
      if (path_.size() == unit_depth_) {
        unit_level_ = UnitLevel{parent.checks == Descend::AllChildren, also_here, below.state};
        units_->enter(current, unit_level_);
        skip = units_->skip;
      }
      if (!skip && (parent.checks == Descend::AllChildren ||
                    (parent.checks == Descend::FoldedOperands && kind == "expr")))
        below.checks = visit(current, path_, w_);
      if (!skip && also_here) below.also = also_->visit(current, kind, below.state);
      bool enter = below.checks != Descend::Nothing || below.also;
      if (!skip && !w_.unused.empty()) {
        note_local_use(current, kind, w_);
        // A plain instruction holds no other instruction, unless an error put one there.
        enter = enter || kind != "instr_plain" || ts_node_has_error(current);
      }
      if (enter && w_.hook && ts_node_eq(current, w_.hook->body)) {
        // The hook's caller walks the items of the body.
        path_.push_back(current);
        levels_.push_back(below);
        w_.hook->items([this](TSNode item) { subtree(item); });
        path_.pop_back();
        levels_.pop_back();
        enter = false;
      }
      if (enter && enter_children(current)) {
        path_.push_back(current);
        levels_.push_back(below);
        if (units_ && unit_depth_ == SIZE_MAX && ts_node_eq(current, units_->container)) unit_depth_ = path_.size();
        current = children_[frames_.back().next++];
        continue;
      }
      // A gathered function that the walk did not enter ends here.
      end_gathered_at_depth();
      while (true) {
        if (frames_.size() == floor) return;
        Frame& frame = frames_.back();
        if (frame.next < frame.end) {
          current = children_[frame.next++];
          break;
        }
        children_.resize(frame.begin);
        frames_.pop_back();
        path_.pop_back();
        levels_.pop_back();
        end_gathered_at_depth();
        if (path_.size() < unit_depth_) leave_units();
      }
    }
  }

  // Where the walk stands among the children of a node of the path:
  // [begin, end) of `children_`, the next one to walk.
  struct Frame {
    std::uint32_t begin;
    std::uint32_t end;
    std::uint32_t next = begin;
  };

  const Walk& w_;
  std::vector<TSNode> children_;  // the children of the entered nodes of the path, outermost first
  std::vector<Frame> frames_;
  const SubtreeVisitor* also_;
  const UnitObserver* units_;
  bool also_below_ = false;
  std::vector<TSNode> path_;
  std::vector<Level> levels_;
  // The path length at which the walk stands among the container's
  // children, while it is below the container.
  std::size_t unit_depth_ = SIZE_MAX;
  UnitLevel unit_level_;
};

}  // namespace

void walk_tree(TSNode node, std::string_view text, const SymbolTable& table, bool atomics_note, bool memory64_checks,
               std::vector<DiagnosticRecord>& out, const SubtreeVisitor* also, const UnitObserver* units,
               BodyHook* body, const UnitScope* scope) {
  if (ts_node_is_null(node)) return;
  FoldedCheckCache folded;
  if (body) folded.body = body->facts;
  std::vector<UnusedLocals> unused;
  const Walk w{text, table, atomics_note, memory64_checks, out, folded, unused, scope ? scope->function : nullptr,
               body};
  Walker(w, also, units).run(node, scope);
}

void report_unused_locals(const FunctionEntry& function, const std::unordered_set<std::uint64_t>& used,
                          std::vector<DiagnosticRecord>& out) {
  for (const Variable& param : function.params) {
    if (param.name && param.name_range && !used.contains(param.index))
      report(out, *param.name_range, fmt::format("Unused parameter {}", *param.name), DiagnosticSeverity::Hint);
  }
  const std::uint64_t first_local = function.params.size();
  for (const Variable& local : function.locals) {
    if (local.name && local.name_range && !used.contains(first_local + local.index))
      report(out, *local.name_range, fmt::format("Unused local {}", *local.name), DiagnosticSeverity::Warning);
  }
}

void check_label_match(std::optional<std::string_view> opening, std::string_view closing, TSNode closing_node,
                       std::string_view keyword, std::vector<DiagnosticRecord>& out) {
  if (opening == closing) return;
  if (opening)
    report(out, node_range(closing_node),
           fmt::format("Mismatching label: {} label {} does not match opening label {}", keyword, closing, *opening));
  else
    report(out, node_range(closing_node),
           fmt::format("Mismatching label: {} label {} specified but no opening label", keyword, closing));
}

bool has_inline_import(TSNode node) {
  bool found = false;
  for_each_child(node, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (kind == "import" && ts_node_is_named(child))
      found = true;
    else if (kind == "memory_fields_type" || kind == "table_fields_type")
      found = find_child_by_kind(child, "import").has_value();
    return !found;
  });
  return found;
}

}  // namespace quarnel
