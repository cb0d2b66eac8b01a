#include "diagnostics_core/semantic.h"

#include <utility>

#include "diagnostics_core/semantic_control.h"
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

// The dispatch without its "instr" row.
void dispatch(TypeChecker& checker, const TypingContext& ctx, TSNode node, bool with_instr) {
  std::string_view kind = node_kind(node);
  if (kind == "instr") {
    if (with_instr) check_instruction_list(checker, ctx, node);
  } else if (kind == "instr_plain") {
    if (std::optional<std::string_view> name = instruction_name(node, ctx.text))
      check_instruction(checker, ctx, node, *name);
  } else if (kind == "expr") {
    check_folded_expression(checker, ctx, node);
  } else if (kind == "instr_block") {
    check_block(checker, ctx, node);
  } else if (kind == "instr_call") {
    check_call_node(checker, ctx, node);
  } else if (kind == "instr_list_call") {
    check_list_call(checker, ctx, node);
  }
}

void dispatch_children(TypeChecker& checker, const TypingContext& ctx, TSNode list) {
  for_each_child(list, [&](TSNode child) { check_instruction_node(checker, ctx, child); });
}

// Value types of the groups of one kind, among the node's children and the
// children of its block-body children.
std::vector<ValType> block_groups(const TypingContext& ctx, TSNode node, std::string_view group_kind) {
  std::vector<ValType> types;
  auto scan = [&](TSNode parent) {
    for_each_child(parent, [&](TSNode child) {
      if (node_kind(child) == group_kind) {
        std::vector<ValType> group = value_types_of_group(ctx, child);
        types.insert(types.end(), group.begin(), group.end());
      }
    });
  };
  scan(node);
  for_each_child(node, [&](TSNode child) {
    if (is_block_body_kind(node_kind(child))) scan(child);
  });
  return types;
}

// The function type of the block's type use, if any.
const CompositeType::Func* block_type_use(const TypingContext& ctx, TSNode node) {
  std::optional<TSNode> type_use = find_child_by_kind(node, "type_use");
  if (!type_use) {
    for_each_child(node, [&](TSNode child) {
      if (!is_block_body_kind(node_kind(child))) return true;
      type_use = find_child_by_kind(child, "type_use");
      return !type_use;
    });
  }
  if (!type_use) return nullptr;
  const TypeEntry* entry = type_use_entry(ctx, *type_use);
  return entry ? entry->composite.as_func() : nullptr;
}

FrameKind kind_of_word(std::string_view word) {
  if (word == "loop") return FrameKind::Loop;
  if (word == "if") return FrameKind::If;
  if (word == "try_table") return FrameKind::TryTable;
  return FrameKind::Block;
}

// ---- terminator scan ------------------------------------------------------

bool terminates(const TypingContext& ctx, TSNode node);

bool any_child_terminates(const TypingContext& ctx, TSNode node) {
  bool found = false;
  for_each_child(node, [&](TSNode child) {
    found = terminates(ctx, child);
    return !found;
  });
  return found;
}

bool flat_block_terminates(const TypingContext& ctx, TSNode node) {
  bool result = false;
  for_each_child(node, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (kind == "instr_list") {
      result = terminates(ctx, child);
      return false;
    }
    if (kind == "block_block" || kind == "block_loop" || kind == "block_if" || kind == "if_block" || kind == "expr" ||
        kind == "instr" || kind == "instr_plain") {
      if (terminates(ctx, child)) {
        result = true;
        return false;
      }
    }
    return true;
  });
  return result;
}

bool if_terminates(const TypingContext& ctx, TSNode node) {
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
  if (nested) return terminates(ctx, *nested);
  if (!seen_else || !then_list || !else_list) return false;
  return terminates(ctx, *then_list) && terminates(ctx, *else_list);
}

bool terminates(const TypingContext& ctx, TSNode node) {
  std::string_view kind = node_kind(node);
  if (kind == "instr_list" || kind == "instr" || kind == "expr" || kind == "expr1" || kind == "expr1_plain")
    return any_child_terminates(ctx, node);
  if (kind == "instr_plain") {
    std::optional<std::string_view> name = instruction_name(node, ctx.text);
    return name && ends_reachability(*name);
  }
  if (kind == "instr_block" || kind == "block_block" || kind == "block_loop") return flat_block_terminates(ctx, node);
  if (kind == "block_if" || kind == "if_block") return if_terminates(ctx, node);
  if (kind == "expr1_block" || kind == "expr1_loop") {
    bool found = false;
    for_each_child(node, [&](TSNode child) {
      std::string_view k = node_kind(child);
      if (k == "expr" || k == "instr" || k == "instr_list") found = terminates(ctx, child);
      return !found;
    });
    return found;
  }
  if (kind == "expr1_try_table" || kind == "block_try_table") {
    if (find_child_by_kind(node, "catch_clause")) return false;
    return flat_block_terminates(ctx, node);
  }
  return false;
}

// ---- folded expressions -----------------------------------------------------

// The first "expr1_" node of an "expr": a direct child, or the first "expr1_"
// child of its "expr1" (the "expr1" itself when it has none).
std::optional<TSNode> folded_form(TSNode expr) {
  std::optional<TSNode> found;
  for_each_child(expr, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (kind == "expr1") {
      found = child;
      for_each_child(child, [&](TSNode inner) {
        if (!node_kind(inner).starts_with("expr1_")) return true;
        found = inner;
        return false;
      });
      return false;
    }
    if (kind.starts_with("expr1_")) {
      found = child;
      return false;
    }
    return true;
  });
  return found;
}

// The block form (expr1_block, expr1_loop, expr1_if or expr1_try_table) of
// an "expr", with its keyword.
std::optional<std::pair<TSNode, std::string_view>> folded_block_form(TSNode expr) {
  std::optional<std::pair<TSNode, std::string_view>> found;
  auto test = [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (kind == "expr1_block") found = {child, "block"};
    else if (kind == "expr1_loop") found = {child, "loop"};
    else if (kind == "expr1_if") found = {child, "if"};
    else if (kind == "expr1_try_table") found = {child, "try_table"};
    return !found;
  };
  for_each_child(expr, [&](TSNode child) {
    if (!test(child)) return false;
    if (node_kind(child) == "expr1") for_each_child(child, test);
    return !found;
  });
  return found;
}

void check_folded_if(TypeChecker& checker, const TypingContext& ctx, TSNode expr, TSNode form) {
  std::optional<std::string> label = block_label(ctx, form);
  std::vector<ValType> params = block_params(ctx, form);
  std::vector<ValType> results = block_results(ctx, form);
  for_each_child(form, [&](TSNode block) {
    if (node_kind(block) != "if_block") return;
    for_each_child(block, [&](TSNode child) {
      if (node_kind(child) == "expr") check_folded_expression(checker, ctx, child);
    });
  });
  pop_expect(checker, K::I32, expr);
  if (!params.empty()) pop_operands(checker, params, expr, "if");
  push_frame(checker, FrameKind::If, std::move(params), std::move(results), std::move(label));
  bool first_list = true;
  for_each_child(form, [&](TSNode block) {
    if (node_kind(block) != "if_block") return;
    for_each_child(block, [&](TSNode child) {
      if (node_kind(child) != "instr_list") return;
      dispatch_children(checker, ctx, child);
      if (first_list) {
        begin_else(checker, child);
        first_list = false;
      }
    });
  });
  pop_frame(checker, expr);
}

void check_folded_block(TypeChecker& checker, const TypingContext& ctx, TSNode expr, TSNode form,
                        std::string_view word) {
  std::optional<std::string> label = block_label(ctx, form);
  std::vector<ValType> params = block_params(ctx, form);
  std::vector<ValType> results = block_results(ctx, form);
  if (!params.empty()) pop_operands(checker, params, expr, word);
  push_frame(checker, kind_of_word(word), std::move(params), std::move(results), std::move(label));
  for_each_child(form, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (kind == "instr_list")
      dispatch_children(checker, ctx, child);
    else if (kind == "catch_clause")
      check_catch_clause(checker, ctx, child);
    else if (is_instruction_kind(kind))
      check_instruction_node(checker, ctx, child);
  });
  pop_frame(checker, expr);
}

// The operator of a folded plain instruction: the first "instr_plain" among
// the children of the expression's "expr1" / "expr1_" children, or of their
// "expr1_" children.
std::optional<TSNode> folded_operator(TSNode expr) {
  std::optional<TSNode> found;
  auto search = [&](auto&& self, TSNode parent) -> void {
    for_each_child(parent, [&](TSNode child) {
      if (found) return false;
      std::string_view kind = node_kind(child);
      if (kind == "instr_plain") {
        found = child;
        return false;
      }
      return true;
    });
    if (found) return;
    for_each_child(parent, [&](TSNode child) {
      if (found) return false;
      if (node_kind(child).starts_with("expr1_")) self(self, child);
      return !found;
    });
  };
  for_each_child(expr, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (kind == "expr1" || kind.starts_with("expr1_")) search(search, child);
    return !found;
  });
  return found;
}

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
  if (std::optional<TSNode> id = find_child_by_kind(node, "identifier")) return std::string(trimmed(ctx, *id));
  std::optional<std::string> label;
  for_each_child(node, [&](TSNode child) {
    if (!is_block_body_kind(node_kind(child))) return true;
    if (std::optional<TSNode> id = find_child_by_kind(child, "identifier")) label = std::string(trimmed(ctx, *id));
    return !label;
  });
  return label;
}

std::vector<ValType> block_params(const TypingContext& ctx, TSNode node) {
  bool any_group = false;
  auto probe = [&](TSNode parent) {
    if (find_child_by_kind(parent, "func_type_params_many")) any_group = true;
  };
  probe(node);
  for_each_child(node, [&](TSNode child) {
    if (is_block_body_kind(node_kind(child))) probe(child);
  });
  if (any_group) return block_groups(ctx, node, "func_type_params_many");
  const CompositeType::Func* func = block_type_use(ctx, node);
  return func ? func->params : std::vector<ValType>{};
}

std::vector<ValType> block_results(const TypingContext& ctx, TSNode node) {
  std::vector<ValType> results = block_groups(ctx, node, "func_type_results");
  if (!results.empty()) return results;
  const CompositeType::Func* func = block_type_use(ctx, node);
  return func ? func->results : std::vector<ValType>{};
}

void check_instruction_list(TypeChecker& checker, const TypingContext& ctx, TSNode node) {
  for_each_child(node, [&](TSNode child) { dispatch(checker, ctx, child, false); });
}

void check_instruction_node(TypeChecker& checker, const TypingContext& ctx, TSNode node) {
  dispatch(checker, ctx, node, true);
}

void check_block(TypeChecker& checker, const TypingContext& ctx, TSNode node) {
  const bool is_if = find_child_by_kind(node, "block_if").has_value();
  if (is_if) pop_expect(checker, K::I32, node);
  std::optional<std::string> label = block_label(ctx, node);
  std::vector<ValType> params = block_params(ctx, node);
  std::vector<ValType> results = block_results(ctx, node);
  FrameKind kind = FrameKind::Block;
  if (is_if)
    kind = FrameKind::If;
  else if (find_child_by_kind(node, "block_loop"))
    kind = FrameKind::Loop;
  else if (node_kind(node) == "block_try_table" || find_child_by_kind(node, "block_try_table"))
    kind = FrameKind::TryTable;
  if (!params.empty()) {
    std::string_view name = kind == FrameKind::Loop ? "loop"
                            : kind == FrameKind::If ? "if"
                            : kind == FrameKind::TryTable ? "try_table"
                                                          : "block";
    pop_operands(checker, params, node, name);
  }
  push_frame(checker, kind, std::move(params), std::move(results), std::move(label));
  check_block_body(checker, ctx, node);
  pop_frame(checker, node);
}

void check_block_body(TypeChecker& checker, const TypingContext& ctx, TSNode node) {
  for_each_child(node, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (kind == "instr_list") {
      dispatch_children(checker, ctx, child);
    } else if (is_block_body_kind(kind)) {
      check_block_body(checker, ctx, child);
    } else if (kind == "catch_clause") {
      check_catch_clause(checker, ctx, child);
    } else if (kind == "else" && !ts_node_is_named(child)) {
      begin_else(checker, child);
    } else if ((kind == "catch" || kind == "catch_all") && !ts_node_is_named(child)) {
      begin_legacy_catch(checker, ctx, child);
    } else if (is_instruction_kind(kind)) {
      check_instruction_node(checker, ctx, child);
    }
  });
}

void check_folded_expression(TypeChecker& checker, const TypingContext& ctx, TSNode node) {
  if (auto block = folded_block_form(node)) {
    auto [form, word] = *block;
    if (word == "if")
      check_folded_if(checker, ctx, node, form);
    else
      check_folded_block(checker, ctx, node, form, word);
    return;
  }

  std::optional<TSNode> form = folded_form(node);
  if (form) {
    for_each_child(*form, [&](TSNode child) {
      if (node_kind(child) == "expr") check_folded_expression(checker, ctx, child);
    });
  }

  if (std::optional<TSNode> op = folded_operator(node)) {
    if (std::optional<std::string_view> name = instruction_name(*op, ctx.text)) {
      check_instruction(checker, ctx, *op, *name);
      return;
    }
  }

  std::optional<std::string_view> word;
  if (form && node_kind(*form).starts_with("expr1_")) word = call_word(ctx, *form);
  if (word && (*word == "call_indirect" || *word == "return_call_indirect")) {
    if (std::optional<TSNode> call = folded_call_node(node)) {
      std::vector<ValType> operands = call_indirect_operand_types(ctx, *call);
      if (!operands.empty()) pop_operands(checker, operands, node, *word);
      if (*word == "return_call_indirect") {
        if (std::optional<DiagnosticRecord> finding = check_tail_call_results(ctx, *call, *word))
          checker.diagnostics.push_back(std::move(*finding));
        mark_unreachable(checker);
      } else {
        for (ValType t : call_indirect_result_types(ctx, *call)) push_operand(checker, t);
      }
      return;
    }
  }

  if (terminates(ctx, node)) {
    mark_unreachable(checker);
    return;
  }
  if (!form || !node_kind(*form).starts_with("expr1_")) {
    push_operand(checker, K::Unknown);
    return;
  }
  for (ValType t : folded_form_results(ctx, *form)) push_operand(checker, t);
}

void check_call_node(TypeChecker& checker, const TypingContext& ctx, TSNode node) {
  check_list_call(checker, ctx, node);
  for_each_child(node, [&](TSNode child) {
    if (node_kind(child) == "instr") check_instruction_list(checker, ctx, child);
  });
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
                         const std::vector<ValType>& results, std::vector<DiagnosticRecord>& out) {
  std::optional<TSNode> body = find_child_by_kind(function_node, "instr_list");
  if (!body) return;
  TypingContext ctx{text, table};
  TypeChecker checker;
  push_frame(checker, FrameKind::Function, {}, results, std::nullopt);
  dispatch_children(checker, ctx, *body);
  pop_frame(checker, *body);
  for (DiagnosticRecord& record : checker.diagnostics) out.push_back(std::move(record));
}

}  // namespace quarnel
