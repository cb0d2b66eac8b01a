#include "diagnostics_core/function_checks.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "diagnostics_core/semantic.h"
#include "utils/node.h"
#include "utils/origin.h"
#include "utils/text_edit.h"

namespace quarnel {

namespace {

using Uses = std::unordered_set<std::uint64_t>;
using Counts = std::array<std::uint32_t, FINDING_LIST_COUNT>;  // the walk's, then each body list's

// The three families that carry a state from item to item.
enum Family : std::size_t { TYPING, INIT, WALK, FAMILY_COUNT };

TSPoint relative_point(TSPoint point, TSPoint start) {
  point_to_relative(point.row, point.column, Origin{.point = start});
  return point;
}

std::uint32_t moved(std::uint32_t offset, std::int64_t by) {
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(offset) + by);
}

template <typename T>
void append(std::vector<T>& to, const std::vector<T>& from, std::size_t begin, std::size_t end) {
  to.insert(to.end(), from.begin() + static_cast<std::ptrdiff_t>(begin), from.begin() + static_cast<std::ptrdiff_t>(end));
}

bool same_frames(const std::vector<ControlFrame>& a, const std::vector<ControlFrame>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const ControlFrame& x, const ControlFrame& y) {
    return x.params == y.params && x.results == y.results && x.label == y.label && x.height == y.height &&
           x.unreachable == y.unreachable && x.kind == y.kind;
  });
}

bool same_typing(const TypeChecker& a, const TypeChecker& b) {
  return a.operands == b.operands && same_frames(a.frames, b.frames);
}

// The checker's state without its findings; with the types it reads when
// it is to check on, without them when it is kept.
TypeChecker typing_state(const TypeChecker& checker, const SymbolTable* types = nullptr) {
  return TypeChecker{checker.operands, checker.frames, {}, types};
}

// The function field of a unit: the unit itself or its one field.
std::optional<TSNode> function_of(TSNode unit) {
  if (node_kind(unit) == "module_field_func") return unit;
  std::optional<TSNode> found;
  std::size_t fields = 0;
  for_each_child(unit, [&](TSNode child) {
    if (!ts_node_is_named(child) || ts_node_is_extra(child)) return;
    ++fields;
    if (node_kind(child) == "module_field_func") found = child;
  });
  return fields == 1 ? found : std::nullopt;
}

// The function fields the module's body checks meet in the unit.
std::vector<TSNode> function_fields(TSNode unit) {
  std::vector<TSNode> functions;
  if (node_kind(unit) == "module_field_func") functions.push_back(unit);
  if (node_kind(unit) == "module_field")
    for_each_child(unit, [&](TSNode field) {
      if (node_kind(field) == "module_field_func") functions.push_back(field);
    });
  return functions;
}

std::vector<std::string> label_names(const FunctionEntry& function) {
  std::vector<std::string> names;
  for (const BlockLabel& label : function.labels) names.push_back(label.name);
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::vector<std::uint64_t> sorted(const Uses& uses) {
  std::vector<std::uint64_t> list(uses.begin(), uses.end());
  std::sort(list.begin(), list.end());
  return list;
}

// The scan's positions moved by `by`.
ItemScan moved_scan(ItemScan scan, std::int64_t by) {
  if (scan.found != ItemScan::NONE) scan.found = moved(scan.found, by);
  if (scan.started && scan.next != ItemScan::NONE) scan.next = moved(scan.next, by);
  return scan;
}

// What a scan knows of the items before `position` alone.
ItemScan scan_before(ItemScan scan, std::uint32_t position) {
  if (scan.found != ItemScan::NONE && scan.found < position) return scan;
  scan.found = ItemScan::NONE;
  if (scan.started && (scan.next == ItemScan::NONE || scan.next > position)) scan.next = position;
  return scan;
}

// A mark of the items walked: a checkpoint of the new check, with the
// state of each family that walked up to it (the others had met the
// previous check's state at an earlier one).
struct Mark {
  BodyCheckpoint checkpoint;
  std::optional<std::size_t> previous;  // the previous check's checkpoint at the same item
  std::array<bool, FAMILY_COUNT> own{};
};

// Where a family met the previous check's state: at that check's checkpoint
// `at`, its findings so far `by` more than the previous check's there.
struct Meeting {
  std::size_t at = 0;
  std::array<std::int64_t, FINDING_LIST_COUNT> by{};  // TYPING and INIT use by[0]
};

// What a check from a previous one knows before walking.
struct Plan {
  const FunctionChecks& previous;
  TSInputEdit edit;    // relative to the unit's start
  std::int64_t delta;  // the bytes the edit adds
  std::uint32_t low;   // the changed bytes of the new text: [low, high), relative
  std::uint32_t high;
  std::size_t restart;  // the checkpoint the items are walked again from
  // The previous check's item segments (from a checkpoint to the next) whose
  // items spell a label name that is no longer, or newly, the function's.
  std::vector<bool> dirty;
  std::array<std::optional<Meeting>, FAMILY_COUNT> met;
};

class FieldRun {
 public:
  FieldRun(TSNode unit, std::string_view text, const FieldContext& context, std::uint32_t spacing)
      : spacing_(spacing),
        unit_(unit),
        text_(text),
        context_(context),
        base_(ts_node_start_byte(unit)),
        start_(ts_node_start_point(unit)),
        typing_ctx_{text, context.table, context.function},
        bodies_(text, context.table, context.declared, context.bound, function_fields(unit)) {
    if (std::optional<TSNode> function = function_of(unit)) {
      function_ = *function;
      if (std::optional<TSNode> body = find_child_by_kind(function_, "instr_list")) body_ = *body;
      entry_ = context.function ? context.function
                                : function_at_offset(context.table, ts_node_start_point(function_).row,
                                                     ts_node_start_byte(function_));
      imported_ = has_inline_import(function_);
    }
  }

  bool has_body() const { return !ts_node_is_null(body_); }
  std::uint32_t body_offset() const { return ts_node_start_byte(body_) - base_; }

  // What the checks read of the function's entry.
  void read_entry(FunctionChecks& r) const {
    r.body = body_offset();
    if (!entry_) return;
    for (const std::vector<Variable>* list : {&entry_->params, &entry_->locals})
      for (const Variable& v : *list) {
        r.variable_names.push_back(v.name);
        r.variable_types.push_back(v.value_type);
      }
    r.results = entry_->results;
    r.labels = label_names(*entry_);
  }

  // The unit walked whole, or from `plan`'s previous check; none when the
  // items cannot be walked again from its restart.
  std::optional<FunctionChecks> run(Plan* plan) {
    plan_ = plan;
    FunctionChecks r;
    r.spacing = spacing_;
    const SubtreeVisitor visitor{unit_, context_.level.state, [this](TSNode node, std::string_view kind,
                                                                     unsigned& checks) {
                                   return bodies_.visit(node, kind, checks);
                                 }};
    const SubtreeVisitor* also = context_.level.also ? &visitor : nullptr;
    if (!has_body()) {
      walk_tree(unit_, text_, context_.table, context_.atomics_note, context_.memory64_checks, walk_out_, also, nullptr,
                nullptr, scope());
      r.findings[0] = std::move(walk_out_);
      for (std::size_t j = 0; j < BODY_LIST_COUNT; ++j) r.findings[1 + j] = std::move(bodies_.list(BodyList(j)));
      to_relative(r.findings);
      return r;
    }

    read_entry(r);
    begin_function_typing(checker_, entry_ ? entry_->results : std::vector<ValType>{}, context_.table);
    if (entry_ && !imported_) init_start_ = local_init_start(function_, text_, *entry_);
    if (init_start_) flags_ = init_start_->flags;
    facts_.list = body_;
    if (plan_) restore();

    BodyHook hook{function_, body_, &outside_uses_, &facts_, {}, 0};
    bool walked = false;
    std::array<std::size_t, FINDING_LIST_COUNT> items_begin{};
    hook.items = [&](const std::function<void(TSNode)>& walk_item) {
      walked = true;
      items_begin = sizes();
      hook.uses = &segment_uses_;
      walk_items(&walk_item);
      hook.uses = &outside_uses_;
    };
    walk_tree(unit_, text_, context_.table, context_.atomics_note, context_.memory64_checks, walk_out_, also, nullptr,
              &hook, scope());
    if (!walked) {
      items_begin = sizes();
      walk_items(nullptr);
    }
    if (lost_) return std::nullopt;
    finish(r, hook.checks_end, items_begin);
    return r;
  }

 private:
  // The walk's scope when the context gives the unit's ancestors.
  const UnitScope* scope() {
    if (context_.ancestors.empty()) return nullptr;
    scope_ = UnitScope{context_.ancestors, context_.function};
    return &scope_;
  }

  std::array<std::size_t, FINDING_LIST_COUNT> sizes() {
    std::array<std::size_t, FINDING_LIST_COUNT> at{};
    at[0] = walk_out_.size();
    for (std::size_t j = 0; j < BODY_LIST_COUNT; ++j) at[1 + j] = bodies_.list(BodyList(j)).size();
    return at;
  }

  Counts item_counts() const {
    Counts counts{};
    for (std::size_t j = 0; j < FINDING_LIST_COUNT; ++j) counts[j] = static_cast<std::uint32_t>(items_[j].size());
    return counts;
  }

  void to_relative(std::vector<DiagnosticRecord>& list) const {
    for (DiagnosticRecord& record : list) to_unit_relative(record.range, start_);
  }
  void to_relative(FindingLists& lists) const {
    for (std::vector<DiagnosticRecord>& list : lists) to_relative(list);
  }

  // Moves what the walk found since `from` to the items' findings.
  void take_walked(const std::array<std::size_t, FINDING_LIST_COUNT>& from) {
    for (std::size_t j = 0; j < FINDING_LIST_COUNT; ++j) {
      std::vector<DiagnosticRecord>& found = j == 0 ? walk_out_ : bodies_.list(BodyList(j - 1));
      for (std::size_t i = from[j]; i < found.size(); ++i) {
        to_unit_relative(found[i].range, start_);
        items_[j].push_back(std::move(found[i]));
      }
      found.resize(from[j]);
    }
  }

  // ---- the previous check's findings and state

  // The previous check's items' findings of list j, [begin, end) of them.
  void copy_items(std::size_t j, std::size_t begin, std::size_t end, bool after_edit) {
    const FunctionChecks& p = plan_->previous;
    const std::size_t first = j == 0 ? p.items : p.visits_items[j - 1];
    const std::vector<DiagnosticRecord>& from = p.findings[j];
    for (std::size_t i = first + begin; i < first + end; ++i) {
      items_[j].push_back(from[i]);
      if (after_edit) shift_range(items_[j].back().range, plan_->edit);
    }
  }

  // The type checker, the flags and the folded checks' facts at the restart.
  void restore() {
    const BodyCheckpoint& at = plan_->previous.checkpoints[plan_->restart];
    checker_ = typing_state(at.checker, &context_.table);
    flags_ = at.flags;
    const BodyItemFacts& facts = plan_->previous.facts;
    facts_.polymorphic = moved_scan(scan_before(facts.polymorphic, at.offset), base_);
    facts_.values = moved_scan(scan_before(facts.values, at.offset), base_);
  }

  // ---- the items

  // The items of the body: every one (a whole check), or from the restart
  // until each family meets the previous check's state, with the previous
  // check's walk findings before and after them. `walk_item` walks one item
  // as the tree walk does (none when the walk does not enter the body).
  void walk_items(const std::function<void(TSNode)>* walk_item) {
    walk_item_ = walk_item;
    if (plan_) walk_segments(0, plan_->restart, false);
    check_items();
    if (plan_ && plan_->met[WALK]) {
      const Meeting& met = *plan_->met[WALK];
      splice_facts(plan_->previous.checkpoints[met.at].offset);
      walk_segments(met.at, plan_->previous.checkpoints.size(), true);
    }
  }

  // The previous check's item segments [begin, end): their walk findings
  // copied, or their items walked again when a label name they spell changed.
  void walk_segments(std::size_t begin, std::size_t end, bool after_edit) {
    const FunctionChecks& p = plan_->previous;
    for (std::size_t i = begin; i < end; ++i) {
      const BodyCheckpoint& at = p.checkpoints[i];
      const bool last = i + 1 == p.checkpoints.size();
      // The previous check's findings of the segment in list j: [from, to) of its items'.
      auto old_span = [&](std::size_t j) {
        const std::uint32_t from = j == 0 ? at.walk : at.visits[j - 1];
        const std::uint32_t to = !last ? (j == 0 ? p.checkpoints[i + 1].walk : p.checkpoints[i + 1].visits[j - 1])
                                 : static_cast<std::uint32_t>(j == 0 ? p.tail - p.items
                                                                     : p.visits_tail[j - 1] - p.visits_items[j - 1]);
        return std::pair{from, to};
      };
      if (plan_->dirty[i] && walk_item_) {
        const std::uint32_t from = after_edit ? moved(at.offset, plan_->delta) : at.offset;
        const std::uint32_t to = last ? UINT32_MAX : after_edit ? moved(p.checkpoints[i + 1].offset, plan_->delta)
                                                                : p.checkpoints[i + 1].offset;
        const auto before = sizes();
        segment_uses_.clear();
        ScopedCursor cursor(body_);
        TSTreeCursor* c = cursor.get();
        if (ts_tree_cursor_goto_first_child_for_byte(c, base_ + from) >= 0) {
          do {
            const TSNode item = ts_tree_cursor_current_node(c);
            if (ts_node_start_byte(item) - base_ >= to) break;
            ++items_checked_;
            (*walk_item_)(item);
          } while (ts_tree_cursor_goto_next_sibling(c));
        }
        const Counts counts_before = item_counts();
        take_walked(before);
        const Counts counts = item_counts();
        Shift& by = rewalked_by_[i];
        for (std::size_t j = 0; j < FINDING_LIST_COUNT; ++j) {
          const auto [from, to] = old_span(j);
          by[j] = static_cast<std::int64_t>(counts[j] - counts_before[j]) - static_cast<std::int64_t>(to - from);
        }
        segment_uses_of_[i] = sorted(segment_uses_);
        segment_uses_.clear();
        continue;
      }
      for (std::size_t j = 0; j < FINDING_LIST_COUNT; ++j) {
        const auto [from, to] = old_span(j);
        copy_items(j, from, to, after_edit);
      }
    }
  }

  // How many more findings of list j the segments [begin, end) of the
  // previous check made when walked again than they had made before.
  std::int64_t rewalked_shift(std::size_t begin, std::size_t end, std::size_t j) const {
    std::int64_t by = 0;
    for (const auto& [i, shift] : rewalked_by_)
      if (i >= begin && i < end) by += shift[j];
    return by;
  }

  // Whether the checks of each family stand at an item as the previous
  // check's stood at its checkpoint `k`; those that do stop there.
  void meet(std::size_t k, Mark& mark) {
    const BodyCheckpoint& old = plan_->previous.checkpoints[k];
    const Counts counts = item_counts();
    // From here on the family's state is the previous check's.
    auto met = [&](Family family, std::array<std::int64_t, FINDING_LIST_COUNT> by) {
      active_[family] = false;
      mark.own[family] = false;
      plan_->met[family] = Meeting{k, by};
    };
    if (active_[TYPING] && same_typing(checker_, old.checker))
      met(TYPING, {static_cast<std::int64_t>(mark.checkpoint.typing) - old.typing});
    if (active_[INIT] && flags_ == old.flags)
      met(INIT, {static_cast<std::int64_t>(mark.checkpoint.init) - old.init});
    if (active_[WALK] && walk_meets(old.offset, mark.checkpoint.offset)) {
      std::array<std::int64_t, FINDING_LIST_COUNT> by{};
      by[0] = static_cast<std::int64_t>(counts[0]) - old.walk;
      for (std::size_t j = 0; j < BODY_LIST_COUNT; ++j)
        by[1 + j] = static_cast<std::int64_t>(counts[1 + j]) - old.visits[j];
      met(WALK, by);
      walk_met_asked_ = mark.checkpoint.asked;
    }
  }

  // The walk's findings after an item depend on the items before it only
  // through the folded checks' two questions: when the previous check asked
  // one about an item at or after its checkpoint (at `old_offset`), both
  // checks must answer it alike at the checkpoint.
  bool walk_meets(std::uint32_t old_offset, std::uint32_t offset) {
    const BodyItemFacts& old = plan_->previous.facts;
    if (old.asked < old_offset) return true;
    const std::optional<bool> polymorphic = known_before(old.polymorphic, old_offset);
    const std::optional<bool> values = known_before(old.values, old_offset);
    return polymorphic && values &&
           body_polymorphic_before(facts_, base_ + offset, text_, scan_cache_) == *polymorphic &&
           body_values_before(facts_, base_ + offset, text_, context_.table, scan_cache_) == *values;
  }

  // What the folded checks know of the items after the walk met the
  // previous check at its checkpoint at `old_offset`: when both knew of no
  // item before it that answers a question, the previous check's knowledge
  // after it holds, moved.
  void splice_facts(std::uint32_t old_offset) {
    const BodyItemFacts& old = plan_->previous.facts;
    if (old.asked < old_offset) return;
    const std::uint32_t offset = moved(old_offset, plan_->delta);
    for (auto [now, before] : {std::pair{&facts_.polymorphic, &old.polymorphic}, std::pair{&facts_.values, &old.values}}) {
      if (known_before(*now, base_ + offset) != false || known_before(*before, old_offset) != false) continue;
      *now = moved_scan(*before, plan_->delta + base_);
      now->started = true;
    }
  }

  // Whether the item after one of no width (or of none itself) can hold a
  // checkpoint.
  static bool can_hold(TSNode item, bool after_empty) {
    return !after_empty && ts_node_end_byte(item) > ts_node_start_byte(item);
  }

  void check_items() {
    ScopedCursor cursor(body_);
    TSTreeCursor* c = cursor.get();
    bool placed = false;
    if (!plan_) {
      placed = ts_tree_cursor_goto_first_child(c);
    } else {
      // The first item that ends after the restart: it starts there or
      // later, and no item of no width stands between the two.
      const std::uint32_t restart = base_ + plan_->previous.checkpoints[plan_->restart].offset;
      placed = ts_tree_cursor_goto_first_child_for_byte(c, restart) >= 0;
      if (placed && ts_node_start_byte(ts_tree_cursor_current_node(c)) < restart) lost_ = true;
      if (placed && ts_tree_cursor_goto_previous_sibling(c)) {
        const TSNode before = ts_tree_cursor_current_node(c);
        if (ts_node_end_byte(before) >= restart && ts_node_start_byte(before) == ts_node_end_byte(before))
          lost_ = true;
        ts_tree_cursor_goto_next_sibling(c);
      }
      if (lost_) return;
    }
    active_ = {true, init_start_.has_value(), walk_item_ != nullptr};
    std::size_t candidate = plan_ ? plan_->restart + 1 : 0;
    bool after_empty = false;
    bool first = true;
    std::uint32_t last_mark = 0;
    auto segment_begin = sizes();
    while (placed) {
      const TSNode item = ts_tree_cursor_current_node(c);
      const std::uint32_t offset = ts_node_start_byte(item) - base_;
      const bool holds = can_hold(item, after_empty);
      after_empty = ts_node_end_byte(item) == ts_node_start_byte(item);
      std::optional<std::size_t> previous;
      bool mark = false;
      if (first) {
        mark = holds;
        if (plan_) previous = plan_->restart;
      } else if (!plan_ || offset < plan_->high) {
        mark = holds && offset >= last_mark + spacing_;
      } else {
        const std::vector<BodyCheckpoint>& old = plan_->previous.checkpoints;
        while (candidate < old.size() && moved(old[candidate].offset, plan_->delta) < offset) ++candidate;
        if (candidate < old.size() && moved(old[candidate].offset, plan_->delta) == offset && holds) {
          mark = true;
          previous = candidate;
        }
      }
      if (first && !mark) {
        // No checkpoint before the first item: the body keeps none; nor can
        // a restart go on without one.
        first_unmarked_ = true;
        if (plan_) {
          lost_ = true;
          return;
        }
      }
      first = false;
      if (mark) {
        if (active_[WALK]) take_walked(segment_begin);
        segment_begin = sizes();
        close_segment();
        place_mark(item, offset, previous);
        if (previous && !marks_.empty() && *previous != plan_->restart) meet(*previous, marks_.back());
        last_mark = offset;
        if (!active_[TYPING] && !active_[INIT] && !active_[WALK]) break;
      }
      ++items_checked_;
      if (active_[TYPING]) type_body_item(checker_, typing_ctx_, item);
      if (active_[INIT]) check_local_init(item, text_, *entry_, init_start_->tracked, flags_, init_found_);
      if (active_[WALK]) (*walk_item_)(item);
      placed = ts_tree_cursor_goto_next_sibling(c);
    }
    if (active_[WALK]) take_walked(segment_begin);
    close_segment();
  }

  void place_mark(TSNode item, std::uint32_t offset, std::optional<std::size_t> previous) {
    Mark mark;
    BodyCheckpoint& at = mark.checkpoint;
    at.offset = offset;
    at.point = relative_point(ts_node_start_point(item), start_);
    const Counts counts = item_counts();
    const std::uint32_t typing_before = plan_ ? plan_->previous.checkpoints[plan_->restart].typing : 0;
    const std::uint32_t init_before = plan_ ? plan_->previous.checkpoints[plan_->restart].init : 0;
    at.typing = typing_before + static_cast<std::uint32_t>(checker_.diagnostics.size());
    at.init = init_before + static_cast<std::uint32_t>(init_found_.size());
    at.walk = counts[0];
    for (std::size_t j = 0; j < BODY_LIST_COUNT; ++j) at.visits[j] = counts[1 + j];
    at.asked = std::max(plan_ ? plan_->previous.checkpoints[plan_->restart].asked : 0, walked_asked());
    at.checker = typing_state(checker_);
    at.flags = flags_;
    mark.previous = previous;
    mark.own = active_;
    marks_.push_back(std::move(mark));
  }

  // The local uses of the items since the last mark go to that mark.
  void close_segment() {
    if (marks_.empty())
      first_uses_.insert(first_uses_.end(), segment_uses_.begin(), segment_uses_.end());
    else if (marks_.back().own[WALK])
      marks_.back().checkpoint.uses = sorted(segment_uses_);
    segment_uses_.clear();
  }

  // ---- the result

  void finish(FunctionChecks& r, std::size_t checks_end, const std::array<std::size_t, FINDING_LIST_COUNT>& items_begin) {
    const FunctionChecks* p = plan_ ? &plan_->previous : nullptr;
    // The type check: the items', then the body's end.
    TypeChecker end = checker_;
    end.diagnostics.clear();
    const std::vector<DiagnosticRecord> typing =
        family_findings(TYPING, &FunctionChecks::typing, &FunctionChecks::typing_end, &BodyCheckpoint::typing,
                        std::move(checker_.diagnostics));
    if (p && plan_->met[TYPING]) end = typing_state(p->end_checker, &context_.table);
    r.end_checker = typing_state(end);
    std::vector<DiagnosticRecord> typing_end;
    end_function_typing(end, body_);
    typing_end = std::move(end.diagnostics);
    to_relative(typing_end);

    // The local initialisation.
    const std::vector<DiagnosticRecord> init = family_findings(INIT, &FunctionChecks::init, &FunctionChecks::unused,
                                                               &BodyCheckpoint::init, std::move(init_found_));

    r.checkpoints = checkpoints();
    r.facts = facts_;
    r.facts.list = TSNode{};
    for (ItemScan* scan : {&r.facts.polymorphic, &r.facts.values})
      *scan = moved_scan(*scan, -static_cast<std::int64_t>(base_));
    r.facts.asked = asked();

    // The unused parameters and locals, from every use.
    std::vector<DiagnosticRecord> unused;
    if (entry_ && !imported_) {
      Uses uses = outside_uses_;
      for (const BodyCheckpoint& at : r.checkpoints) uses.insert(at.uses.begin(), at.uses.end());
      uses.insert(first_uses_.begin(), first_uses_.end());
      report_unused_locals(*entry_, uses, unused);
      to_relative(unused);
    }

    // findings[0]: the walk before the function's checks, the type check,
    // the local initialisation, the unused ones, the rest of the walk.
    to_relative(walk_out_);
    std::vector<DiagnosticRecord>& list = r.findings[0];
    append(list, walk_out_, 0, checks_end);
    r.typing = static_cast<std::uint32_t>(list.size());
    list.insert(list.end(), typing.begin(), typing.end());
    r.typing_end = static_cast<std::uint32_t>(list.size());
    list.insert(list.end(), typing_end.begin(), typing_end.end());
    r.init = static_cast<std::uint32_t>(list.size());
    list.insert(list.end(), init.begin(), init.end());
    r.unused = static_cast<std::uint32_t>(list.size());
    list.insert(list.end(), unused.begin(), unused.end());
    r.header = static_cast<std::uint32_t>(list.size());
    append(list, walk_out_, checks_end, items_begin[0]);
    r.items = static_cast<std::uint32_t>(list.size());
    list.insert(list.end(), items_[0].begin(), items_[0].end());
    r.tail = static_cast<std::uint32_t>(list.size());
    append(list, walk_out_, items_begin[0], walk_out_.size());
    for (std::size_t j = 0; j < BODY_LIST_COUNT; ++j) {
      std::vector<DiagnosticRecord>& found = bodies_.list(BodyList(j));
      to_relative(found);
      std::vector<DiagnosticRecord>& out = r.findings[1 + j];
      append(out, found, 0, items_begin[1 + j]);
      r.visits_items[j] = static_cast<std::uint32_t>(out.size());
      out.insert(out.end(), items_[1 + j].begin(), items_[1 + j].end());
      r.visits_tail[j] = static_cast<std::uint32_t>(out.size());
      append(out, found, items_begin[1 + j], found.size());
    }
    if (first_unmarked_ || !inside_items(r)) r.checkpoints.clear();
    r.items_checked = items_checked_;
  }

  // The findings of the type check or the local initialisation (`family`)
  // for the items: the previous check's before the restart, `walked` (this
  // check's), then the previous check's after the family met it, moved. In
  // findings[0] the family's findings lie in [first, end); each checkpoint
  // counts those before it in `count`.
  std::vector<DiagnosticRecord> family_findings(Family family, std::uint32_t FunctionChecks::*first,
                                                std::uint32_t FunctionChecks::*end,
                                                std::uint32_t BodyCheckpoint::*count,
                                                std::vector<DiagnosticRecord> walked) const {
    std::vector<DiagnosticRecord> out;
    const FunctionChecks* p = plan_ ? &plan_->previous : nullptr;
    if (p) append(out, p->findings[0], p->*first, p->*first + p->checkpoints[plan_->restart].*count);
    to_relative(walked);
    out.insert(out.end(), walked.begin(), walked.end());
    if (p && plan_->met[family]) {
      const BodyCheckpoint& at = p->checkpoints[plan_->met[family]->at];
      for (std::size_t i = p->*first + at.*count; i < p->*end; ++i) {
        out.push_back(p->findings[0][i]);
        shift_range(out.back().range, plan_->edit);
      }
    }
    return out;
  }

  // The furthest position the folded checks asked about in this check's
  // walk, relative; 0 when none.
  std::uint32_t walked_asked() const { return facts_.asked == 0 ? 0 : facts_.asked - base_; }

  // The same for the items before the previous check's checkpoint `k`, at
  // or after the one where the walk met it: those before the meeting, then
  // those of the previous check's items after it, moved.
  std::uint32_t carried_asked(std::uint32_t old_asked) const {
    if (!plan_->met[WALK]) return 0;  // the walk does not go through the items: none asked
    const FunctionChecks& p = plan_->previous;
    std::uint32_t asked = walk_met_asked_;
    if (old_asked != 0 && old_asked >= p.checkpoints[plan_->met[WALK]->at].offset)
      asked = std::max(asked, moved(old_asked, plan_->delta));
    return asked;
  }

  // The furthest position the folded checks asked about, relative: those of
  // the previous check's items before the restart, this check's, and those
  // of the previous check's items after the walk met it.
  std::uint32_t asked() const {
    std::uint32_t asked = walked_asked();
    if (!plan_) return asked;
    asked = std::max(asked, plan_->previous.checkpoints[plan_->restart].asked);
    if (plan_->met[WALK]) asked = std::max(asked, carried_asked(plan_->previous.facts.asked));
    return asked;
  }

  // The checkpoints of the new check: the previous check's before the
  // restart, the marks, then the previous check's after the last meeting,
  // each family's state taken from the previous check where it had met it.
  std::vector<BodyCheckpoint> checkpoints() {
    if (!plan_) {
      std::vector<BodyCheckpoint> list;
      for (Mark& mark : marks_) list.push_back(std::move(mark.checkpoint));
      return list;
    }
    const FunctionChecks& p = plan_->previous;
    std::vector<BodyCheckpoint> list;
    auto uses_of = [&](std::size_t i) -> const std::vector<std::uint64_t>& {
      auto again = segment_uses_of_.find(i);
      return again != segment_uses_of_.end() ? again->second : p.checkpoints[i].uses;
    };
    for (std::size_t i = 0; i < plan_->restart; ++i) {
      list.push_back(p.checkpoints[i]);
      BodyCheckpoint& at = list.back();
      at.uses = uses_of(i);
      at.walk = moved(at.walk, rewalked_shift(0, i, 0));
      for (std::size_t j = 0; j < BODY_LIST_COUNT; ++j) at.visits[j] = moved(at.visits[j], rewalked_shift(0, i, 1 + j));
    }
    // The previous check's checkpoint after which everything is the previous check's.
    std::size_t resume = p.checkpoints.size();
    const bool all_met = plan_->met[TYPING] && (plan_->met[INIT] || !init_start_) && (plan_->met[WALK] || !walk_item_);
    if (all_met && !marks_.empty() && marks_.back().previous) resume = *marks_.back().previous + 1;
    auto old_state = [&](BodyCheckpoint& at, std::size_t k, const std::array<bool, FAMILY_COUNT>& own) {
      const BodyCheckpoint& old = p.checkpoints[k];
      if (!own[TYPING]) {
        at.typing = moved(old.typing, met_by(TYPING, 0));
        at.checker = old.checker;
      }
      if (!own[INIT]) {
        at.init = moved(old.init, met_by(INIT, 0));
        at.flags = old.flags;
      }
      if (!own[WALK]) {
        // Moved as at the meeting, and by the segments walked again since.
        const std::size_t met_at = plan_->met[WALK] ? plan_->met[WALK]->at : k;
        at.asked = carried_asked(old.asked);
        at.walk = moved(old.walk, met_by(WALK, 0) + rewalked_shift(met_at, k, 0));
        for (std::size_t j = 0; j < BODY_LIST_COUNT; ++j)
          at.visits[j] = moved(old.visits[j], met_by(WALK, 1 + j) + rewalked_shift(met_at, k, 1 + j));
      }
    };
    for (std::size_t m = 0; m < marks_.size(); ++m) {
      Mark& mark = marks_[m];
      BodyCheckpoint at = std::move(mark.checkpoint);
      if (mark.previous) old_state(at, *mark.previous, mark.own);
      if (!mark.own[WALK] && mark.previous) {
        // The previous check's segments up to the next mark.
        const std::size_t until = m + 1 < marks_.size() && marks_[m + 1].previous ? *marks_[m + 1].previous : resume;
        std::vector<std::uint64_t> uses;
        for (std::size_t i = *mark.previous; i < until && i < p.checkpoints.size(); ++i)
          uses.insert(uses.end(), uses_of(i).begin(), uses_of(i).end());
        std::sort(uses.begin(), uses.end());
        uses.erase(std::unique(uses.begin(), uses.end()), uses.end());
        at.uses = std::move(uses);
      }
      list.push_back(std::move(at));
    }
    for (std::size_t i = resume; i < p.checkpoints.size(); ++i) {
      BodyCheckpoint at;
      at.offset = moved(p.checkpoints[i].offset, plan_->delta);
      at.point = shift_point(p.checkpoints[i].point, plan_->edit);
      old_state(at, i, {});
      at.uses = uses_of(i);
      list.push_back(std::move(at));
    }
    return list;
  }

  std::int64_t met_by(Family family, std::size_t list) const {
    return plan_->met[family] ? plan_->met[family]->by[list] : 0;
  }

  // Whether every finding of an item segment lies inside its items: what a
  // restart from a checkpoint keeps or moves must lie on its side of it.
  static bool inside_items(const FunctionChecks& r) {
    const std::vector<BodyCheckpoint>& at = r.checkpoints;
    if (at.empty()) return true;
    auto inside = [&](const std::vector<DiagnosticRecord>& list, std::size_t first, std::size_t end,
                      auto&& count) {
      for (std::size_t k = 0; k < at.size(); ++k) {
        const std::size_t from = first + count(at[k]);
        const std::size_t to = k + 1 < at.size() ? first + count(at[k + 1]) : end;
        const TSPoint low = at[k].point;
        for (std::size_t i = from; i < to; ++i) {
          const Range& range = list[i].range;
          if (point_before(TSPoint{range.start_line, range.start_character}, low)) return false;
          if (k + 1 < at.size() && point_before(at[k + 1].point, TSPoint{range.end_line, range.end_character}))
            return false;
        }
      }
      return true;
    };
    const std::vector<DiagnosticRecord>& list = r.findings[0];
    if (!inside(list, r.typing, r.typing_end, [](const BodyCheckpoint& c) { return c.typing; })) return false;
    if (!inside(list, r.init, r.unused, [](const BodyCheckpoint& c) { return c.init; })) return false;
    if (!inside(list, r.items, r.tail, [](const BodyCheckpoint& c) { return c.walk; })) return false;
    for (std::size_t j = 0; j < BODY_LIST_COUNT; ++j)
      if (!inside(r.findings[1 + j], r.visits_items[j], r.visits_tail[j],
                  [j](const BodyCheckpoint& c) { return c.visits[j]; }))
        return false;
    return true;
  }

  std::uint32_t spacing_;
  TSNode unit_;
  std::string_view text_;
  const FieldContext& context_;
  std::uint32_t base_;
  TSPoint start_;
  TypingContext typing_ctx_;
  ModuleBodyChecks bodies_;
  TSNode function_{};
  TSNode body_{};
  const FunctionEntry* entry_ = nullptr;
  bool imported_ = false;
  Plan* plan_ = nullptr;

  TypeChecker checker_;
  std::optional<LocalInitStart> init_start_;
  InitFlags flags_;
  std::vector<DiagnosticRecord> init_found_;
  std::vector<DiagnosticRecord> walk_out_;
  FindingLists items_;  // the items' findings, relative
  BodyItemFacts facts_;
  FoldedCheckCache scan_cache_;
  UnitScope scope_;
  Uses outside_uses_;
  Uses segment_uses_;
  std::vector<std::uint64_t> first_uses_;
  std::unordered_map<std::size_t, std::vector<std::uint64_t>> segment_uses_of_;  // segments walked again
  using Shift = std::array<std::int64_t, FINDING_LIST_COUNT>;
  std::unordered_map<std::size_t, Shift> rewalked_by_;  // segments walked again: their findings' count, less the old
  const std::function<void(TSNode)>* walk_item_ = nullptr;
  std::array<bool, FAMILY_COUNT> active_{};
  std::vector<Mark> marks_;
  bool first_unmarked_ = false;
  std::uint32_t items_checked_ = 0;
  bool lost_ = false;  // the restart found no item where the previous check had its checkpoint
  std::uint32_t walk_met_asked_ = 0;  // `asked` of the checkpoint where the walk met the previous check
};

// The previous check's segments whose items spell one of the label names
// that the function gained or lost: a label reference in them may now be
// found, or no longer.
std::vector<bool> dirty_segments(const FunctionChecks& previous, const std::vector<std::string>& labels,
                                 std::string_view text, std::uint32_t base, std::uint32_t body_end,
                                 std::uint32_t restart, std::uint32_t high, std::int64_t delta) {
  std::vector<bool> dirty(previous.checkpoints.size(), false);
  std::vector<std::string> changed;
  std::set_symmetric_difference(previous.labels.begin(), previous.labels.end(), labels.begin(), labels.end(),
                                std::back_inserter(changed));
  if (changed.empty()) return dirty;
  const std::string_view body = text.substr(base + previous.body, body_end - previous.body);
  // A quoted name may spell a label name in other bytes.
  if (body.find("$\"") != std::string_view::npos) {
    dirty.assign(dirty.size(), true);
    return dirty;
  }
  auto segment_at = [&](std::uint32_t offset) {
    auto after = std::upper_bound(previous.checkpoints.begin(), previous.checkpoints.end(), offset,
                                  [](std::uint32_t o, const BodyCheckpoint& c) { return o < c.offset; });
    return after == previous.checkpoints.begin() ? std::size_t{0}
                                                 : static_cast<std::size_t>(after - previous.checkpoints.begin()) - 1;
  };
  for (const std::string& name : changed) {
    const std::string needle = name.starts_with('$') ? name : "$" + name;
    for (std::size_t at = body.find(needle); at != std::string_view::npos; at = body.find(needle, at + 1)) {
      const auto offset = static_cast<std::uint32_t>(previous.body + at);
      if (offset < restart)
        dirty[segment_at(offset)] = true;
      else if (offset >= high)
        dirty[segment_at(moved(offset, -delta))] = true;
    }
  }
  return dirty;
}

std::optional<TSNode> body_of(TSNode unit) {
  const std::optional<TSNode> function = function_of(unit);
  return function ? find_child_by_kind(*function, "instr_list") : std::nullopt;
}

// Whether the item of the new tree is the item of the old one that starts at
// `old_start`: the same subtree, which the parser took over.
bool same_item(TSNode old_body, TSNode item, std::uint32_t old_start) {
  const TSNode old = ts_node_first_child_for_byte(old_body, old_start);
  return !ts_node_is_null(old) && ts_node_start_byte(old) == old_start && old.id == item.id;
}

}  // namespace

void to_unit_relative(Range& range, TSPoint start) { to_relative(range, Origin{.point = start}); }

void to_unit_absolute(Range& range, TSPoint start) { to_absolute(range, Origin{.point = start}); }

FunctionChecks check_function_field(TSNode unit, std::string_view text, const FieldContext& context,
                                    std::uint32_t spacing) {
  return *FieldRun(unit, text, context, spacing).run(nullptr);
}

TSInputEdit unit_relative_edit(const TSInputEdit& edit, std::uint32_t start_byte, TSPoint start) {
  TSInputEdit relative = edit;
  relative.start_byte -= start_byte;
  relative.old_end_byte -= start_byte;
  relative.new_end_byte -= start_byte;
  relative.start_point = relative_point(edit.start_point, start);
  relative.old_end_point = relative_point(edit.old_end_point, start);
  relative.new_end_point = relative_point(edit.new_end_point, start);
  return relative;
}

TSRange changed_body_items(TSNode old_unit, TSNode unit, const TSInputEdit& edit) {
  const TSRange whole{ts_node_start_point(unit), ts_node_end_point(unit), ts_node_start_byte(unit),
                      ts_node_end_byte(unit)};
  const std::optional<TSNode> old_body = body_of(old_unit);
  const std::optional<TSNode> body = body_of(unit);
  if (!old_body || !body || ts_node_start_byte(*old_body) != ts_node_start_byte(*body) ||
      edit.start_byte < ts_node_start_byte(*body))
    return whole;
  TSRange changed{ts_node_start_point(*body), ts_node_end_point(*body), ts_node_start_byte(*body),
                  ts_node_end_byte(*body)};
  ScopedCursor cursor(*body);
  TSTreeCursor* c = cursor.get();
  // Behind the edit: back from the first item that ends after its start to
  // the first that is the old one.
  if (ts_tree_cursor_goto_first_child_for_byte(c, edit.start_byte) >= 0) {
    while (ts_tree_cursor_goto_previous_sibling(c)) {
      const TSNode item = ts_tree_cursor_current_node(c);
      if (same_item(*old_body, item, ts_node_start_byte(item))) {
        changed.start_byte = ts_node_end_byte(item);
        changed.start_point = ts_node_end_point(item);
        break;
      }
    }
  }
  // Ahead of it: on from the first item that ends after its new end to the
  // first that starts after it and is the old one, moved (in a body that
  // ends where the old one ends, moved). The parser went on from that item
  // as it had gone before: the items after it are the old ones, though the
  // last is built again.
  const std::int64_t delta =
      static_cast<std::int64_t>(edit.new_end_byte) - static_cast<std::int64_t>(edit.old_end_byte);
  auto old_start = [&](TSNode item) {
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(ts_node_start_byte(item)) - delta);
  };
  if (static_cast<std::int64_t>(ts_node_end_byte(*body)) != ts_node_end_byte(*old_body) + delta) return changed;
  ts_tree_cursor_reset(c, *body);
  if (ts_tree_cursor_goto_first_child_for_byte(c, edit.new_end_byte) >= 0) {
    do {
      const TSNode item = ts_tree_cursor_current_node(c);
      if (ts_node_start_byte(item) >= edit.new_end_byte && same_item(*old_body, item, old_start(item))) {
        changed.end_byte = ts_node_start_byte(item);
        changed.end_point = ts_node_start_point(item);
        break;
      }
    } while (ts_tree_cursor_goto_next_sibling(c));
  }
  return changed;
}

FunctionChecks recheck_function_field(const FunctionChecks& previous, const TSInputEdit& edit,
                                      std::span<const TSRange> changed, TSNode unit, std::string_view text,
                                      const FieldContext& context) {
  FieldRun run(unit, text, context, previous.spacing);
  const std::uint32_t base = ts_node_start_byte(unit);
  const std::uint32_t end = ts_node_end_byte(unit) - base;
  if (previous.checkpoints.empty() || !run.has_body() || edit.start_byte > edit.old_end_byte ||
      edit.start_byte > edit.new_end_byte || edit.new_end_byte > end)
    return check_function_field(unit, text, context, previous.spacing);
  FunctionChecks read;
  run.read_entry(read);
  if (read.body != previous.body || read.variable_names != previous.variable_names ||
      read.variable_types != previous.variable_types || read.results != previous.results)
    return check_function_field(unit, text, context, previous.spacing);

  // The changed bytes, relative to the unit's start.
  std::uint32_t low = edit.start_byte;
  std::uint32_t high = edit.new_end_byte;
  for (const TSRange& range : changed) {
    if (range.end_byte < base || range.start_byte > base + end) continue;
    low = std::min(low, std::max(range.start_byte, base) - base);
    high = std::max(high, std::min(range.end_byte - base, end));
  }
  if (low < previous.body) return check_function_field(unit, text, context, previous.spacing);

  // The last checkpoint at or before the first changed byte.
  auto after = std::upper_bound(previous.checkpoints.begin(), previous.checkpoints.end(), low,
                                [](std::uint32_t offset, const BodyCheckpoint& c) { return offset < c.offset; });
  const auto restart = static_cast<std::size_t>(after - previous.checkpoints.begin()) - 1;
  const std::int64_t delta =
      static_cast<std::int64_t>(edit.new_end_byte) - static_cast<std::int64_t>(edit.old_end_byte);
  Plan plan{previous, edit, delta, low, high, restart, {}, {}};
  plan.dirty =
      dirty_segments(previous, read.labels, text, base, end, previous.checkpoints[restart].offset, high, delta);
  if (std::optional<FunctionChecks> checks = run.run(&plan)) return std::move(*checks);
  return check_function_field(unit, text, context, previous.spacing);
}

}  // namespace quarnel
