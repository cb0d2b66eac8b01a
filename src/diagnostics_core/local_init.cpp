/*
 * Finds reads of non-nullable reference locals that no local.set or local.tee has reached on the
 * same path. local_init_start scans the function's local declarations to build the tracked set and
 * the starting flags. The entry points then hand a body's children, one node, or an if's arms to
 * LocalInitWalk, which runs an explicit task stack instead of recursion. Accesses update or test
 * the shared flags through check_local_access. Blocks and ifs push a copy of the flags onto a
 * stack and restore it once everything inside has run, so nothing set inside counts after them.
 */
#include "diagnostics_core/local_init.h"

#include <algorithm>

#include "parser/literals.h"
#include "parser/value_type.h"
#include "utils/node.h"
#include "utils/text.h"

namespace quarnel {

namespace {

// These are the node kinds whose contents run in their own scope: the walk saves flags before them
// and restores those flags after.
bool is_block_scope(std::string_view kind) {
  return kind == "block_block" || kind == "block_loop" || kind == "block_try_table" || kind == "block_try" ||
         kind == "expr1_block" || kind == "expr1_loop" || kind == "expr1_try_table";
}

std::size_t local_count(const FunctionEntry& function) { return function.params.size() + function.locals.size(); }

}  // namespace

void check_function_local_init(TSNode function_node, std::string_view text, const FunctionEntry& function,
                               std::vector<DiagnosticRecord>& out) {
  std::optional<LocalInitStart> start = local_init_start(function_node, text, function);
  if (!start) return;
  // Only the children of the body's instr_list are walked, starting from the flags that
  // local_init_start made.
  if (std::optional<TSNode> body = find_child_by_kind(function_node, "instr_list"))
    run_local_init_check(*body, text, function, start->tracked, start->flags, out);
}

std::optional<LocalInitStart> local_init_start(TSNode function_node, std::string_view text,
                                               const FunctionEntry& function) {
  LocalInitStart start;
  // One counter runs across every declaration group, so local positions keep counting from one
  // "local" group to the next.
  std::uint64_t counter = 0;
  for_each_child(function_node, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (kind == "func_locals" || kind == "func_locals_one" || kind == "func_locals_many")
      collect_nondefaultable_locals(child, text, function.params.size(), counter, start.tracked);
  });
  if (start.tracked.empty()) return std::nullopt;
  // Parameters and defaultable locals start as set; only tracked locals start at 0. Example: two
  // params and locals i32 and (ref $t) give tracked {3} and flags 1,1,1,0.
  start.flags.assign(local_count(function), 1);
  for (std::uint64_t index : start.tracked)
    if (index < start.flags.size()) start.flags[index] = 0;
  return start;
}

void collect_nondefaultable_locals(TSNode node, std::string_view text, std::uint64_t param_count,
                                   std::uint64_t& counter, TrackedLocals& tracked) {
  std::string_view kind = node_kind(node);
  // A value type counts as one local and is not descended into, so types nested inside a reference
  // type add no locals.
  if (kind == "value_type" || kind == "value_type_ref_type" || kind == "value_type_num_type") {
    if (is_non_nullable_ref(node, text)) tracked.insert(param_count + counter);
    ++counter;
    return;
  }
  for_each_child(node,
                 [&](TSNode child) { collect_nondefaultable_locals(child, text, param_count, counter, tracked); });
}

namespace {

// The walk of one body without recursion (bodies nest as deep as the
// document does). Each task is one step of the rules of check_local_init;
// saved flags are kept on a stack, as blocks and ifs nest.
class LocalInitWalk {
 public:
  LocalInitWalk(std::string_view text, const FunctionEntry& function, const TrackedLocals& tracked,
                InitFlags& flags, std::vector<DiagnosticRecord>& out)
      : text_(text), function_(function), tracked_(tracked), flags_(flags), out_(out) {}

  void children(TSNode node) { push_children(node); }
  void node(TSNode node) { tasks_.push_back({Task::Visit, node}); }
  void if_arms(TSNode node, const InitFlags& saved) {
    saved_.push_back(saved);
    tasks_.push_back({Task::IfArms, node, saved_.size() - 1});
  }

  // Tasks pop from the back, so the last one pushed runs first; every push order below is arranged
  // around this.
  void run() {
    while (!tasks_.empty()) {
      Task task = tasks_.back();
      tasks_.pop_back();
      switch (task.kind) {
        case Task::Visit: visit(task.node); break;
        case Task::IfArms: push_if_arms(task.node, task.saved, task.conditions_done); break;
        // save() runs while the argument is built, so its RestoreFlags lies beneath this IfArms
        // and runs after both arms. The saved flags already include what the condition set.
        case Task::EnterIf: tasks_.push_back({Task::IfArms, task.node, save(), true}); break;
        case Task::Access: check_local_access(task.node, text_, function_, tracked_, flags_, out_); break;
        // This is a copy, not a move: the entry must stay for its RestoreFlags and for any nested
        // arm that resets from the same index.
        case Task::ResetFlags: flags_ = saved_[task.saved]; break;
        case Task::RestoreFlags:
          // The last entry belongs to this task, because entries saved later had their
          // RestoreFlags pushed above it, so those ran first.
          flags_ = std::move(saved_.back());
          saved_.pop_back();
          break;
      }
    }
  }

 private:
  struct Task {
    enum Kind { Visit, IfArms, EnterIf, Access, ResetFlags, RestoreFlags } kind;
    TSNode node{};
    std::size_t saved = 0;  // position in saved_ (IfArms, ResetFlags)
    bool conditions_done = false;  // IfArms: the folded condition has run already
  };

  // Tasks run from the back, so the children go in reversed.
  void push_children(TSNode node) {
    std::size_t first = tasks_.size();
    for_each_child(node, [&](TSNode child) { tasks_.push_back({Task::Visit, child}); });
    std::reverse(tasks_.begin() + static_cast<std::ptrdiff_t>(first), tasks_.end());
  }

  // Saves the flags now and restores them after everything pushed later.
  std::size_t save() {
    saved_.push_back(flags_);
    tasks_.push_back({Task::RestoreFlags});
    return saved_.size() - 1;
  }

  void visit(TSNode node) {
    std::string_view kind = node_kind(node);
    if (kind == "instr_plain") {
      check_local_access(node, text_, function_, tracked_, flags_, out_);
    } else if (kind == "expr1_plain") {
      // The operands run before the operator.
      std::optional<TSNode> op;
      // Example: children expr A, expr B and the operator push [A, B]. The insert makes [Access,
      // A, B], and reversing past it gives [Access, B, A], so A, then B, then the operator's
      // access run.
      std::size_t first = tasks_.size();
      for_each_child(node, [&](TSNode child) {
        std::string_view child_kind = node_kind(child);
        if (child_kind == "expr") tasks_.push_back({Task::Visit, child});
        else if (child_kind == "instr_plain") op = child;
      });
      if (op) tasks_.insert(tasks_.begin() + static_cast<std::ptrdiff_t>(first), {Task::Access, *op});
      std::reverse(tasks_.begin() + static_cast<std::ptrdiff_t>(first) + (op ? 1 : 0), tasks_.end());
    } else if (kind == "instr_block") {
      // The block's flags are saved first. When the block holds a block_if, the IfArms walk of
      // this node carries the same entry, so its else resets to the flags at the block's start.
      std::size_t saved = save();
      if (find_child_by_kind(node, "block_if"))
        tasks_.push_back({Task::IfArms, node, saved});
      else
        push_children(node);
    } else if (is_block_scope(kind)) {
      // Whatever the block sets is undone by the RestoreFlags that save() pushed beneath its
      // children.
      save();
      push_children(node);
    } else if (kind == "expr1_if" || kind == "if_block") {
      // The condition of a folded if runs before the if begins: what it sets
      // holds in both arms and after the if.
      std::optional<TSNode> arms = kind == "if_block" ? std::optional(node) : find_child_by_kind(node, "if_block");
      // EnterIf goes below the condition operands so that it runs after them and saves flags that
      // include what they set.
      tasks_.push_back({Task::EnterIf, node});
      if (arms) {
        std::size_t first = tasks_.size();
        for_each_child(*arms, [&](TSNode child) {
          if (node_kind(child) == "expr") tasks_.push_back({Task::Visit, child});
        });
        std::reverse(tasks_.begin() + static_cast<std::ptrdiff_t>(first), tasks_.end());
      }
    } else if (kind == "block_if") {
      // The saved index goes to the IfArms, for its else, and also to the RestoreFlags that save()
      // pushed beneath it.
      tasks_.push_back({Task::IfArms, node, save()});
    } else {
      push_children(node);
    }
  }

  // An "else" starts its arm again from the flags at the if's start.
  // `conditions_done`: the condition operands of a folded if were walked
  // before the flags were saved.
  void push_if_arms(TSNode node, std::size_t saved, bool conditions_done) {
    std::size_t first = tasks_.size();
    const bool arms = node_kind(node) == "if_block";
    for_each_child(node, [&](TSNode child) {
      std::string_view kind = node_kind(child);
      // Only the unnamed "else" keyword resets, so what the then arm set does not hold in the else
      // arm.
      if (kind == "else" && !ts_node_is_named(child))
        tasks_.push_back({Task::ResetFlags, child, saved});
      else if (kind == "if_block" || kind == "block_if")
        tasks_.push_back({Task::IfArms, child, saved, conditions_done});
      else if (!(conditions_done && arms && kind == "expr"))
        tasks_.push_back({Task::Visit, child});
    });
    std::reverse(tasks_.begin() + static_cast<std::ptrdiff_t>(first), tasks_.end());
  }

  std::string_view text_;
  const FunctionEntry& function_;
  const TrackedLocals& tracked_;
  InitFlags& flags_;
  std::vector<DiagnosticRecord>& out_;
  std::vector<Task> tasks_;
  std::vector<InitFlags> saved_;
};

}  // namespace

void run_local_init_check(TSNode node, std::string_view text, const FunctionEntry& function,
                          const TrackedLocals& tracked, InitFlags& flags, std::vector<DiagnosticRecord>& out) {
  LocalInitWalk walk(text, function, tracked, flags, out);
  // Pushes the children but not the node itself, so the node's own kind takes no part, for
  // instance no save for a block.
  walk.children(node);
  walk.run();
}

void check_local_init(TSNode node, std::string_view text, const FunctionEntry& function,
                      const TrackedLocals& tracked, InitFlags& flags, std::vector<DiagnosticRecord>& out) {
  LocalInitWalk walk(text, function, tracked, flags, out);
  walk.node(node);
  walk.run();
}

void check_local_init_if_arms(TSNode node, std::string_view text, const FunctionEntry& function,
                              const TrackedLocals& tracked, InitFlags& flags, const InitFlags& saved,
                              std::vector<DiagnosticRecord>& out) {
  LocalInitWalk walk(text, function, tracked, flags, out);
  // No RestoreFlags is pushed here, so the flags stay as the last arm leaves them, and the caller
  // handles them afterwards.
  walk.if_arms(node, saved);
  walk.run();
}

void check_local_access(TSNode instr_plain, std::string_view text, const FunctionEntry& function,
                        const TrackedLocals& tracked, InitFlags& flags, std::vector<DiagnosticRecord>& out) {
  std::string_view mnemonic = first_word(node_text(instr_plain, text));
  const bool get = mnemonic == "local.get";
  // Instructions other than the three local accesses return without touching the flags.
  if (!get && mnemonic != "local.set" && mnemonic != "local.tee") return;
  std::optional<std::uint64_t> index = local_index_of(instr_plain, text, function);
  // A name that does not resolve, or a number past the parameters plus locals, is skipped without
  // a finding.
  if (!index || *index >= flags.size()) return;
  // Sets and tees mark the local even when it is untracked; a get reports only for a tracked local
  // whose flag is still 0.
  if (!get)
    flags[*index] = 1;
  else if (flags[*index] == 0 && tracked.contains(*index))
    out.push_back(new_diagnostic("uninitialized local", node_range(instr_plain)));
}

std::optional<std::uint64_t> local_index_of(TSNode instr_plain, std::string_view text, const FunctionEntry& function) {
  auto is_reference = [](std::string_view kind) { return kind == "identifier" || kind == "nat"; };
  std::optional<std::uint64_t> found;
  for_each_child(instr_plain, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    // Children other than an index or a bare identifier or nat are passed over, and returning true
    // keeps the search going.
    if (kind != "index" && !is_reference(kind)) return true;
    found = local_index_by_name(trim(node_text(child, text)), function);
    // When the index node's own text does not resolve, its identifier or nat children are tried in
    // order.
    if (!found) {
      for_each_child(child, [&](TSNode inner) {
        if (is_reference(node_kind(inner))) found = local_index_by_name(trim(node_text(inner, text)), function);
        return !found;
      });
    }
    // The first child that resolves ends the search; a child that does not resolve lets the search
    // go on to later children.
    return !found;
  });
  return found;
}

std::optional<std::uint64_t> local_index_by_name(std::string_view reference, const FunctionEntry& function) {
  // Non-"$" text is parsed as a decimal and returned without a range check; check_local_access
  // bounds it by the flag count.
  if (!reference.starts_with('$')) return parse_decimal_u64(reference);
  std::string storage;
  reference = identifier_key(reference, storage);
  for (std::size_t i = 0; i < function.params.size(); ++i)
    if (function.params[i].name == reference) return i;
  for (std::size_t i = 0; i < function.locals.size(); ++i)
    if (function.locals[i].name == reference) return function.params.size() + i;
  return std::nullopt;
}

}  // namespace quarnel
