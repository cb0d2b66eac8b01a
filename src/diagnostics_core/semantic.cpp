#include "diagnostics_core/semantic.h"

#include <cstdint>
#include <utility>
#include <vector>

// GCC 12 takes the copy of a small vector's inline elements, when it is
// moved, for a read past them (-Wstringop-overread, a false alarm: the copy
// reads the elements in use).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
#include <boost/container/small_vector.hpp>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#include "diagnostics_core/semantic_control.h"
#include "parser/literals.h"
#include "utils/node.h"
#include "utils/text.h"

namespace quarnel {

namespace {

using K = ValType::Kind;

std::string_view trimmed(const TypingContext& ctx, TSNode node) { return trim(node_text(node, ctx.text)); }

bool is_instruction_kind(std::string_view kind) {
  return kind == "instr" || kind == "instr_plain" || kind == "expr" || kind == "instr_block" ||
         kind == "instr_call" || kind == "instr_list_call";
}

// The children of a node with their kinds, read once through one cursor.
struct Child {
  TSNode node;
  std::string_view kind;
};
using Children = boost::container::small_vector<Child, 6>;

Children children_of(TSNode node) {
  Children children;
  for_each_child(node, [&](TSNode child) { children.push_back({child, node_kind(child)}); });
  return children;
}

std::optional<TSNode> first_of(const Children& children, std::string_view kind) {
  for (const Child& child : children)
    if (child.kind == kind) return child.node;
  return std::nullopt;
}

// What the block checks read of a block node: its children and those of its
// block-body children, read once for the label, the types and the body.
struct BlockShape {
  TSNode node;
  Children children;
  std::vector<std::pair<std::size_t, Children>> bodies;  // position among `children`, its children

  explicit BlockShape(TSNode block) : node(block), children(children_of(block)) {
    for (std::size_t i = 0; i < children.size(); ++i)
      if (is_block_body_kind(children[i].kind)) bodies.emplace_back(i, children_of(children[i].node));
  }

  // The first child of the kind, else the first one among the children of
  // the block-body children, in order.
  std::optional<TSNode> first_here_or_in_body(std::string_view kind) const {
    if (std::optional<TSNode> found = first_of(children, kind)) return found;
    for (const auto& [at, inner] : bodies)
      if (std::optional<TSNode> found = first_of(inner, kind)) return found;
    return std::nullopt;
  }
};

// Value types of the groups of one kind, among the node's children and the
// children of its block-body children.
std::vector<ValType> block_groups(const TypingContext& ctx, const BlockShape& block, std::string_view group_kind) {
  std::vector<ValType> types;
  auto scan = [&](const Children& children) {
    for (const Child& child : children) {
      if (child.kind != group_kind) continue;
      std::vector<ValType> group = value_types_of_group(ctx, child.node);
      types.insert(types.end(), group.begin(), group.end());
    }
  };
  scan(block.children);
  for (const auto& [at, inner] : block.bodies) scan(inner);
  return types;
}

// The function type of the block's type use, if any.
const CompositeType::Func* block_type_use(const TypingContext& ctx, const BlockShape& block) {
  std::optional<TSNode> type_use = block.first_here_or_in_body("type_use");
  if (!type_use) return nullptr;
  const TypeEntry* entry = type_use_entry(ctx, *type_use);
  return entry ? entry->composite.as_func() : nullptr;
}

std::optional<std::string> block_label(const TypingContext& ctx, const BlockShape& block) {
  std::optional<TSNode> id = block.first_here_or_in_body("identifier");
  if (!id) return std::nullopt;
  return normalize_identifier(trim(node_text(*id, ctx.text)));
}

std::vector<ValType> block_params(const TypingContext& ctx, const BlockShape& block) {
  if (block.first_here_or_in_body("func_type_params_many")) return block_groups(ctx, block, "func_type_params_many");
  const CompositeType::Func* func = block_type_use(ctx, block);
  return func ? func->params : std::vector<ValType>{};
}

std::vector<ValType> block_results(const TypingContext& ctx, const BlockShape& block) {
  std::vector<ValType> results = block_groups(ctx, block, "func_type_results");
  if (!results.empty()) return results;
  const CompositeType::Func* func = block_type_use(ctx, block);
  return func ? func->results : std::vector<ValType>{};
}

FrameKind kind_of_word(std::string_view word) {
  if (word == "loop") return FrameKind::Loop;
  if (word == "if") return FrameKind::If;
  if (word == "try_table") return FrameKind::TryTable;
  return FrameKind::Block;
}

// ---- terminator scan ------------------------------------------------------

// How a node's answer follows from the answers of some of its children: any
// of them, or all of them. A node without such children answers `leaf`.
struct TerminatorRule {
  enum class Combine : std::uint8_t { Leaf, Any, All } combine = Combine::Leaf;
  bool leaf = false;
  std::vector<TSNode> children;
};

// The children of a flat block that decide: the nested block, expression and
// instruction children up to the first instruction list, and that list.
std::vector<TSNode> flat_block_deciders(TSNode node) {
  std::vector<TSNode> children;
  for_each_child(node, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (kind == "instr_list") {
      children.push_back(child);
      return false;
    }
    if (kind == "block_block" || kind == "block_loop" || kind == "block_if" || kind == "if_block" || kind == "expr" ||
        kind == "instr" || kind == "instr_plain")
      children.push_back(child);
    return true;
  });
  return children;
}

TerminatorRule if_rule(TSNode node) {
  std::optional<TSNode> then_list;
  std::optional<TSNode> else_list;
  std::optional<TSNode> nested;
  bool seen_else = false;
  for_each_child(node, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (kind == "if_block" && !nested) {
      nested = child;
    } else if (kind == "else" && !ts_node_is_named(child)) {
      seen_else = true;
    } else if (kind == "instr_list") {
      if (!seen_else && !then_list) then_list = child;
      if (seen_else && !else_list) else_list = child;
    }
  });
  using C = TerminatorRule::Combine;
  if (nested) return {C::Any, false, {*nested}};
  if (!seen_else || !then_list || !else_list) return {};
  return {C::All, false, {*then_list, *else_list}};
}

TerminatorRule terminator_rule(const TypingContext& ctx, TSNode node) {
  using C = TerminatorRule::Combine;
  std::string_view kind = node_kind(node);
  if (kind == "instr_list" || kind == "instr" || kind == "expr" || kind == "expr1" || kind == "expr1_plain")
    return {C::Any, false, node_children(node)};
  if (kind == "instr_plain") {
    std::optional<std::string_view> name = instruction_name(node, ctx.text);
    return {C::Leaf, name && ends_reachability(*name), {}};
  }
  if (kind == "instr_block" || kind == "block_block" || kind == "block_loop")
    return {C::Any, false, flat_block_deciders(node)};
  if (kind == "block_if" || kind == "if_block") return if_rule(node);
  if (kind == "expr1_block" || kind == "expr1_loop") {
    TerminatorRule rule{C::Any, false, {}};
    for_each_child(node, [&](TSNode child) {
      std::string_view k = node_kind(child);
      if (k == "expr" || k == "instr" || k == "instr_list") rule.children.push_back(child);
    });
    return rule;
  }
  if (kind == "expr1_try_table" || kind == "block_try_table") {
    if (find_child_by_kind(node, "catch_clause")) return {};
    return {C::Any, false, flat_block_deciders(node)};
  }
  return {};
}

// Whether the node ends reachability unconditionally. The children are
// asked in order and the first answer that decides a node ends its scan;
// the nodes in question are kept on a stack, since the document decides
// how deep they nest.
bool terminates(const TypingContext& ctx, TSNode node) {
  using C = TerminatorRule::Combine;
  struct Pending {
    TerminatorRule rule;
    std::size_t next = 0;
  };
  std::vector<Pending> pending;
  TerminatorRule rule = terminator_rule(ctx, node);
  while (true) {
    bool answer = rule.leaf;
    if (rule.combine != C::Leaf) {
      pending.push_back({std::move(rule), 0});
    }
    // Hand answers up until a node needs another child asked.
    while (true) {
      if (pending.empty()) return answer;
      Pending& top = pending.back();
      if (top.next > 0) {
        const bool decides = top.rule.combine == C::Any ? answer : !answer;
        if (decides) {
          pending.pop_back();
          continue;
        }
      }
      if (top.next == top.rule.children.size()) {
        answer = top.rule.combine == C::All;
        pending.pop_back();
        continue;
      }
      rule = terminator_rule(ctx, top.rule.children[top.next++]);
      break;
    }
  }
}

// ---- folded expressions -----------------------------------------------------

// What the walk reads of an "expr": its children and those of its "expr1"
// children, read once for the block form, the folded form and the operator.
struct FoldedShape {
  Children children;
  std::vector<std::pair<std::size_t, Children>> expr1;  // position among `children`, its children

  explicit FoldedShape(TSNode expr) : children(children_of(expr)) {
    for (std::size_t i = 0; i < children.size(); ++i)
      if (children[i].kind == "expr1") expr1.emplace_back(i, children_of(children[i].node));
  }

  const Children* inner(std::size_t position) const {
    for (const auto& [at, inner] : expr1)
      if (at == position) return &inner;
    return nullptr;
  }

  // The first "expr1_" node: a direct child, or the first "expr1_" child of
  // its "expr1" (the "expr1" itself when it has none).
  std::optional<TSNode> form() const {
    for (std::size_t i = 0; i < children.size(); ++i) {
      const Child& child = children[i];
      if (child.kind == "expr1") {
        for (const Child& in : *inner(i))
          if (in.kind.starts_with("expr1_")) return in.node;
        return child.node;
      }
      if (child.kind.starts_with("expr1_")) return child.node;
    }
    return std::nullopt;
  }

  // The block form (expr1_block, expr1_loop, expr1_if or expr1_try_table),
  // with its keyword.
  std::optional<std::pair<TSNode, std::string_view>> block_form() const {
    auto keyword = [](std::string_view kind) -> std::optional<std::string_view> {
      if (kind == "expr1_block") return "block";
      if (kind == "expr1_loop") return "loop";
      if (kind == "expr1_if") return "if";
      if (kind == "expr1_try_table") return "try_table";
      return std::nullopt;
    };
    for (std::size_t i = 0; i < children.size(); ++i) {
      if (auto word = keyword(children[i].kind)) return std::pair{children[i].node, *word};
      if (children[i].kind != "expr1") continue;
      for (const Child& in : *inner(i))
        if (auto word = keyword(in.kind)) return std::pair{in.node, *word};
    }
    return std::nullopt;
  }

  // The children of the folded form, read once for the operands and the
  // operator.
  const Children& form_children() const {
    if (!form_children_) {
      std::optional<TSNode> form = this->form();
      Children read = form ? children_below(*form) : Children{};
      form_children_ = std::move(read);
    }
    return *form_children_;
  }

  // The operator of a folded plain instruction: the first "instr_plain" among
  // the children of the "expr1" / "expr1_" children, or of their "expr1_"
  // children.
  std::optional<TSNode> operator_node() const {
    for (std::size_t i = 0; i < children.size(); ++i) {
      const Child& child = children[i];
      if (child.kind == "expr1") {
        if (std::optional<TSNode> found = search(*inner(i))) return found;
      } else if (child.kind.starts_with("expr1_")) {
        if (std::optional<TSNode> found = search(children_below(child.node))) return found;
      }
    }
    return std::nullopt;
  }

 private:
  // The children of a node of the expression: those already read, else read now.
  Children children_below(TSNode node) const {
    for (std::size_t i = 0; i < children.size(); ++i)
      if (ts_node_eq(children[i].node, node) && children[i].kind == "expr1") return *inner(i);
    if (form_children_) {
      std::optional<TSNode> form = this->form();
      if (form && ts_node_eq(*form, node)) return *form_children_;
    }
    return children_of(node);
  }

  std::optional<TSNode> search(const Children& below) const {
    for (const Child& child : below)
      if (child.kind == "instr_plain") return child.node;
    for (const Child& child : below) {
      if (!child.kind.starts_with("expr1_")) continue;
      if (std::optional<TSNode> found = search(children_below(child.node))) return found;
    }
    return std::nullopt;
  }

  mutable std::optional<Children> form_children_;
};

std::optional<TSNode> folded_form(TSNode expr) { return FoldedShape(expr).form(); }

// The "call_indirect" or "return_call_indirect" word of a folded call node.
std::optional<std::string_view> call_word(const TypingContext& ctx, TSNode form) {
  std::optional<std::string_view> word;
  for_each_child(form, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (kind == "call_indirect" || kind == "return_call_indirect") {
      word = kind;
      return false;
    }
    if (kind == "instr_plain") {
      word = instruction_name(child, ctx.text);
      return false;
    }
    return true;
  });
  return word;
}

// The "expr1_call" child of an "expr" or of its "expr1".
std::optional<TSNode> folded_call_node(TSNode expr) {
  std::optional<TSNode> found;
  for_each_child(expr, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (kind == "expr1_call") found = child;
    else if (kind == "expr1") found = find_child_by_kind(child, "expr1_call");
    return !found;
  });
  return found;
}

std::vector<ValType> folded_form_results(const TypingContext& ctx, TSNode form) {
  std::string_view kind = node_kind(form);
  if (kind == "expr1_plain") {
    std::optional<TSNode> op = find_child_by_kind(form, "instr_plain");
    std::optional<std::string_view> name = op ? instruction_name(*op, ctx.text) : std::nullopt;
    if (!name) return {ValType(K::Unknown)};
    return result_types(ctx, *op, *name);
  }
  if (kind == "expr1_block" || kind == "expr1_loop" || kind == "expr1_if" || kind == "expr1_try" ||
      kind == "expr1_try_table")
    return block_results(ctx, form);
  if (kind == "expr1_call") {
    if (call_word(ctx, form)) return call_indirect_result_types(ctx, form);
    std::optional<TSNode> index = find_child_by_kind(form, "index");
    if (!index) return {};
    const FunctionEntry* f = lookup_function(ctx.table, trimmed(ctx, *index));
    return f ? f->results : std::vector<ValType>{};
  }
  return {ValType(K::Unknown)};
}


// ---- the walk ----------------------------------------------------------------

// The steps of the instruction walk. Blocks, folded expressions and flat
// call_indirect chains nest as deep as the document does, so the walk keeps
// what remains to be done on a stack of its own instead of recursing: each
// step does its own work when it is taken and leaves the steps that follow
// from it, in execution order, to be taken next.
enum class StepKind : std::uint8_t {
  InstructionList,     // check_instruction_list
  InstructionNode,     // check_instruction_node
  ListedInstruction,   // a child of an "instr": the dispatch without its "instr" row
  Block,               // check_block
  BlockBody,           // check_block_body
  FoldedExpression,    // check_folded_expression
  OpenFoldedIf,        // a folded if, once its conditions are typed: condition, params, frame
  FoldedOperator,      // a folded expression that is not a block, once its operands are typed
  CallNode,            // check_call_node
  CatchClause,
  BeginElse,
  BeginLegacyCatch,
  PopFrame,
};

struct Step {
  StepKind kind;
  TSNode node;
  std::optional<TSNode> op = std::nullopt;  // FoldedOperator: the operator, when the expression has one
};

class InstructionWalk {
 public:
  InstructionWalk(TypeChecker& checker, const TypingContext& ctx) : checker_(checker), ctx_(ctx) {}

  void run(Step first) {
    pending_.push_back(first);
    while (!pending_.empty()) {
      Step step = pending_.back();
      pending_.pop_back();
      take(step);
      // The steps the taken one left, first one on top.
      pending_.insert(pending_.end(), following_.rbegin(), following_.rend());
      following_.clear();
    }
  }

 private:
  void then(StepKind kind, TSNode node) { following_.push_back({kind, node}); }
  void then(StepKind kind, TSNode node, std::optional<TSNode> op) { following_.push_back({kind, node, op}); }

  void then_each_child(StepKind kind, TSNode node) {
    for_each_child(node, [&](TSNode child) { then(kind, child); });
  }

  void take(Step step) {
    switch (step.kind) {
      case StepKind::InstructionList: then_each_child(StepKind::ListedInstruction, step.node); break;
      case StepKind::InstructionNode: dispatch(step.node, true); break;
      case StepKind::ListedInstruction: dispatch(step.node, false); break;
      case StepKind::Block: block(step.node); break;
      case StepKind::BlockBody: block_body(step.node); break;
      case StepKind::FoldedExpression: folded_expression(step.node); break;
      case StepKind::OpenFoldedIf: open_folded_if(step.node, step.op); break;
      case StepKind::FoldedOperator: folded_operator_or_results(step.node, step.op); break;
      case StepKind::CallNode: call_node(step.node); break;
      case StepKind::CatchClause: check_catch_clause(checker_, ctx_, step.node); break;
      case StepKind::BeginElse: begin_else(checker_, step.node); break;
      case StepKind::BeginLegacyCatch: begin_legacy_catch(checker_, ctx_, step.node); break;
      case StepKind::PopFrame: pop_frame(checker_, step.node); break;
    }
  }

  void dispatch(TSNode node, bool with_instr) {
    std::string_view kind = node_kind(node);
    if (kind == "instr") {
      if (with_instr) then_each_child(StepKind::ListedInstruction, node);
    } else if (kind == "instr_plain") {
      if (std::optional<std::string_view> name = instruction_name(node, ctx_.text))
        check_instruction(checker_, ctx_, node, *name);
    } else if (kind == "expr") {
      folded_expression(node);
    } else if (kind == "instr_block") {
      block(node);
    } else if (kind == "instr_call") {
      call_node(node);
    } else if (kind == "instr_list_call") {
      check_list_call(checker_, ctx_, node);
    }
  }

  void block(TSNode node) {
    const BlockShape shape(node);
    const bool is_if = first_of(shape.children, "block_if").has_value();
    if (is_if) pop_expect(checker_, K::I32, node);
    std::optional<std::string> label = block_label(ctx_, shape);
    std::vector<ValType> params = block_params(ctx_, shape);
    std::vector<ValType> results = block_results(ctx_, shape);
    FrameKind kind = FrameKind::Block;
    if (is_if)
      kind = FrameKind::If;
    else if (first_of(shape.children, "block_loop"))
      kind = FrameKind::Loop;
    else if (node_kind(node) == "block_try_table" || first_of(shape.children, "block_try_table"))
      kind = FrameKind::TryTable;
    if (!params.empty()) {
      std::string_view name = kind == FrameKind::Loop        ? "loop"
                              : kind == FrameKind::If        ? "if"
                              : kind == FrameKind::TryTable  ? "try_table"
                                                             : "block";
      pop_operands(checker_, params, node, name);
    }
    push_frame(checker_, kind, std::move(params), std::move(results), std::move(label));
    // The block-body children read for the shape are gone through at once,
    // as their BlockBody steps would when taken.
    block_body(shape.children, [&](std::size_t position) {
      for (const auto& [at, inner] : shape.bodies)
        if (at == position) return block_body(inner, [](std::size_t) { return false; });
      return false;
    });
    then(StepKind::PopFrame, node);
  }

  void block_body(TSNode node) {
    block_body(children_of(node), [](std::size_t) { return false; });
  }

  // `expand`(position) goes through a block-body child itself and returns
  // true, or returns false to leave it to a BlockBody step.
  template <typename Expand>
  bool block_body(const Children& children, Expand&& expand) {
    for (std::size_t i = 0; i < children.size(); ++i) {
      const TSNode child = children[i].node;
      const std::string_view kind = children[i].kind;
      if (kind == "instr_list") {
        then_each_child(StepKind::InstructionNode, child);
      } else if (is_block_body_kind(kind)) {
        if (!expand(i)) then(StepKind::BlockBody, child);
      } else if (kind == "catch_clause") {
        then(StepKind::CatchClause, child);
      } else if (kind == "else" && !ts_node_is_named(child)) {
        then(StepKind::BeginElse, child);
      } else if ((kind == "catch" || kind == "catch_all") && !ts_node_is_named(child)) {
        then(StepKind::BeginLegacyCatch, child);
      } else if (is_instruction_kind(kind)) {
        then(StepKind::InstructionNode, child);
      }
    }
    return true;
  }

  void folded_expression(TSNode node) {
    const FoldedShape shape(node);
    if (auto block = shape.block_form()) {
      auto [form, word] = *block;
      if (word == "if")
        folded_if(node, form);
      else
        folded_block(node, form, word);
      return;
    }
    for (const Child& child : shape.form_children())
      if (child.kind == "expr") then(StepKind::FoldedExpression, child.node);
    then(StepKind::FoldedOperator, node, shape.operator_node());
  }

  // The conditions first, then the frame, the then and else lists with the
  // switch to the else branch after the first list, and the frame's end.
  void folded_if(TSNode expr, TSNode form) {
    for_each_child(form, [&](TSNode block) {
      if (node_kind(block) != "if_block") return;
      for_each_child(block, [&](TSNode child) {
        if (node_kind(child) == "expr") then(StepKind::FoldedExpression, child);
      });
    });
    then(StepKind::OpenFoldedIf, expr, form);
    bool first_list = true;
    for_each_child(form, [&](TSNode block) {
      if (node_kind(block) != "if_block") return;
      for_each_child(block, [&](TSNode child) {
        if (node_kind(child) != "instr_list") return;
        then_each_child(StepKind::InstructionNode, child);
        if (first_list) {
          then(StepKind::BeginElse, child);
          first_list = false;
        }
      });
    });
    then(StepKind::PopFrame, expr);
  }

  // `form` is the expression's folded block form, an if.
  void open_folded_if(TSNode expr, std::optional<TSNode> form) {
    if (!form) return;
    const BlockShape shape(*form);
    std::optional<std::string> label = block_label(ctx_, shape);
    std::vector<ValType> params = block_params(ctx_, shape);
    std::vector<ValType> results = block_results(ctx_, shape);
    pop_expect(checker_, K::I32, expr);
    if (!params.empty()) pop_operands(checker_, params, expr, "if");
    push_frame(checker_, FrameKind::If, std::move(params), std::move(results), std::move(label));
  }

  void folded_block(TSNode expr, TSNode form, std::string_view word) {
    const BlockShape shape(form);
    std::optional<std::string> label = block_label(ctx_, shape);
    std::vector<ValType> params = block_params(ctx_, shape);
    std::vector<ValType> results = block_results(ctx_, shape);
    if (!params.empty()) pop_operands(checker_, params, expr, word);
    push_frame(checker_, kind_of_word(word), std::move(params), std::move(results), std::move(label));
    for (const Child& child : shape.children) {
      if (child.kind == "instr_list")
        then_each_child(StepKind::InstructionNode, child.node);
      else if (child.kind == "catch_clause")
        then(StepKind::CatchClause, child.node);
      else if (is_instruction_kind(child.kind))
        then(StepKind::InstructionNode, child.node);
    }
    then(StepKind::PopFrame, expr);
  }

  // A folded expression that is not a block, after its operands: its plain
  // operator, else its call_indirect, else its result types.
  void folded_operator_or_results(TSNode node, std::optional<TSNode> op) {
    if (op) {
      if (std::optional<std::string_view> name = instruction_name(*op, ctx_.text)) {
        check_instruction(checker_, ctx_, *op, *name);
        return;
      }
    }

    std::optional<TSNode> form = folded_form(node);
    std::optional<std::string_view> word;
    if (form && node_kind(*form).starts_with("expr1_")) word = call_word(ctx_, *form);
    if (word && (*word == "call_indirect" || *word == "return_call_indirect")) {
      if (std::optional<TSNode> call = folded_call_node(node)) {
        std::vector<ValType> operands = call_indirect_operand_types(ctx_, *call);
        if (!operands.empty()) pop_operands(checker_, operands, node, *word);
        if (*word == "return_call_indirect") {
          if (std::optional<DiagnosticRecord> finding = check_tail_call_results(ctx_, *call, *word))
            checker_.diagnostics.push_back(std::move(*finding));
          mark_unreachable(checker_);
        } else {
          for (ValType t : call_indirect_result_types(ctx_, *call)) push_operand(checker_, t);
        }
        return;
      }
    }

    if (terminates(ctx_, node)) {
      mark_unreachable(checker_);
      return;
    }
    if (!form || !node_kind(*form).starts_with("expr1_")) {
      push_operand(checker_, K::Unknown);
      return;
    }
    for (ValType t : folded_form_results(ctx_, *form)) push_operand(checker_, t);
  }

  void call_node(TSNode node) {
    check_list_call(checker_, ctx_, node);
    for_each_child(node, [&](TSNode child) {
      if (node_kind(child) == "instr") then(StepKind::InstructionList, child);
    });
  }

  TypeChecker& checker_;
  const TypingContext& ctx_;
  std::vector<Step> pending_;    // the next step on top
  std::vector<Step> following_;  // the steps the current one leaves, in order
};

void walk(TypeChecker& checker, const TypingContext& ctx, StepKind kind, TSNode node) {
  InstructionWalk(checker, ctx).run({kind, node});
}

}  // namespace

bool is_block_body_kind(std::string_view kind) {
  return kind == "block_block" || kind == "block_loop" || kind == "if_block" || kind == "block_if" ||
         kind == "block_try_table" || kind == "block_try";
}

std::optional<std::string_view> instruction_name(TSNode node, std::string_view text) {
  std::optional<std::string_view> chosen;
  for_each_child(node, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (!kind.starts_with("op_")) return true;
    if (kind == "op_const") {
      std::optional<TSNode> pattern = find_child_by_kind(child, "pat01");
      if (!pattern) {
        for_each_child(child, [&](TSNode inner) {
          if (node_kind(inner).find("const") == std::string_view::npos) return true;
          pattern = inner;
          return false;
        });
      }
      chosen = pattern ? trim(node_text(*pattern, text)) : first_word(node_text(child, text));
    } else {
      chosen = first_word(node_text(child, text));
    }
    return false;
  });
  if (!chosen) chosen = first_word(node_text(node, text));
  if (chosen->empty()) return std::nullopt;
  return chosen;
}

std::optional<std::string> block_label(const TypingContext& ctx, TSNode node) {
  return block_label(ctx, BlockShape(node));
}

std::vector<ValType> block_params(const TypingContext& ctx, TSNode node) {
  return block_params(ctx, BlockShape(node));
}

std::vector<ValType> block_results(const TypingContext& ctx, TSNode node) {
  return block_results(ctx, BlockShape(node));
}

void check_instruction_list(TypeChecker& checker, const TypingContext& ctx, TSNode node) {
  walk(checker, ctx, StepKind::InstructionList, node);
}

void check_instruction_node(TypeChecker& checker, const TypingContext& ctx, TSNode node) {
  walk(checker, ctx, StepKind::InstructionNode, node);
}

void check_block(TypeChecker& checker, const TypingContext& ctx, TSNode node) {
  walk(checker, ctx, StepKind::Block, node);
}

void check_block_body(TypeChecker& checker, const TypingContext& ctx, TSNode node) {
  walk(checker, ctx, StepKind::BlockBody, node);
}

void check_folded_expression(TypeChecker& checker, const TypingContext& ctx, TSNode node) {
  walk(checker, ctx, StepKind::FoldedExpression, node);
}

void check_call_node(TypeChecker& checker, const TypingContext& ctx, TSNode node) {
  walk(checker, ctx, StepKind::CallNode, node);
}

void check_list_call(TypeChecker& checker, const TypingContext& ctx, TSNode node) {
  std::string_view name = first_word(node_text(node, ctx.text));
  if (name.empty()) name = "call_indirect";
  std::vector<ValType> operands = call_indirect_operand_types(ctx, node);
  if (!operands.empty()) pop_operands(checker, operands, node, name);
  if (ends_reachability(name)) {
    if (std::optional<DiagnosticRecord> finding = check_tail_call_results(ctx, node, name))
      checker.diagnostics.push_back(std::move(*finding));
    mark_unreachable(checker);
  } else {
    for (ValType t : call_indirect_result_types(ctx, node)) push_operand(checker, t);
  }
}

void check_function_body(TSNode function_node, std::string_view text, const SymbolTable& table,
                         const std::vector<ValType>& results, std::vector<DiagnosticRecord>& out,
                         const FunctionEntry* function) {
  if (std::optional<TSNode> body = find_child_by_kind(function_node, "instr_list"))
    check_function_instructions(*body, text, table, results, out, function);
}

void check_function_instructions(TSNode body, std::string_view text, const SymbolTable& table,
                                 const std::vector<ValType>& results, std::vector<DiagnosticRecord>& out,
                                 const FunctionEntry* function) {
  TypingContext ctx{text, table, function};
  TypeChecker checker;
  begin_function_typing(checker, results, table);
  InstructionWalk body_walk(checker, ctx);
  for_each_child(body, [&](TSNode child) { body_walk.run({StepKind::InstructionNode, child}); });
  end_function_typing(checker, body);
  for (DiagnosticRecord& record : checker.diagnostics) out.push_back(std::move(record));
}

void begin_function_typing(TypeChecker& checker, const std::vector<ValType>& results, const SymbolTable& table) {
  checker.types = &table;
  push_frame(checker, FrameKind::Function, {}, results, std::nullopt);
}

void type_body_item(TypeChecker& checker, const TypingContext& ctx, TSNode item) {
  walk(checker, ctx, StepKind::InstructionNode, item);
}

void end_function_typing(TypeChecker& checker, TSNode body) { pop_frame(checker, body); }

}  // namespace quarnel
