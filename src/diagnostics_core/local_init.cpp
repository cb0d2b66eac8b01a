#include "diagnostics_core/local_init.h"

#include "parser/literals.h"
#include "parser/value_type.h"
#include "utils/node.h"
#include "utils/text.h"

namespace quarnel {

namespace {

bool is_block_scope(std::string_view kind) {
  return kind == "block_block" || kind == "block_loop" || kind == "block_try_table" || kind == "block_try" ||
         kind == "expr1_block" || kind == "expr1_loop" || kind == "expr1_try_table";
}

bool is_if(std::string_view kind) { return kind == "expr1_if" || kind == "block_if" || kind == "if_block"; }

std::size_t local_count(const FunctionEntry& function) { return function.params.size() + function.locals.size(); }

}  // namespace

void check_function_local_init(TSNode function_node, std::string_view text, const FunctionEntry& function,
                               std::vector<DiagnosticRecord>& out) {
  TrackedLocals tracked;
  std::uint64_t counter = 0;
  for_each_child(function_node, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (kind == "func_locals" || kind == "func_locals_one" || kind == "func_locals_many")
      collect_nondefaultable_locals(child, text, function.params.size(), counter, tracked);
  });
  if (tracked.empty()) return;
  InitFlags flags(local_count(function), 1);
  for (std::uint64_t index : tracked)
    if (index < flags.size()) flags[index] = 0;
  if (std::optional<TSNode> body = find_child_by_kind(function_node, "instr_list"))
    run_local_init_check(*body, text, function, tracked, flags, out);
}

void collect_nondefaultable_locals(TSNode node, std::string_view text, std::uint64_t param_count,
                                   std::uint64_t& counter, TrackedLocals& tracked) {
  std::string_view kind = node_kind(node);
  if (kind == "value_type" || kind == "value_type_ref_type" || kind == "value_type_num_type") {
    if (is_non_nullable_ref(node, text)) tracked.insert(param_count + counter);
    ++counter;
    return;
  }
  for_each_child(node, [&](TSNode child) { collect_nondefaultable_locals(child, text, param_count, counter, tracked); });
}

void run_local_init_check(TSNode node, std::string_view text, const FunctionEntry& function,
                          const TrackedLocals& tracked, InitFlags& flags, std::vector<DiagnosticRecord>& out) {
  for_each_child(node, [&](TSNode child) { check_local_init(child, text, function, tracked, flags, out); });
}

void check_local_init(TSNode node, std::string_view text, const FunctionEntry& function,
                      const TrackedLocals& tracked, InitFlags& flags, std::vector<DiagnosticRecord>& out) {
  std::string_view kind = node_kind(node);
  if (kind == "instr_plain") {
    check_local_access(node, text, function, tracked, flags, out);
  } else if (kind == "expr1_plain") {
    // The operands run before the operator.
    std::optional<TSNode> op;
    for_each_child(node, [&](TSNode child) {
      std::string_view child_kind = node_kind(child);
      if (child_kind == "expr")
        check_local_init(child, text, function, tracked, flags, out);
      else if (child_kind == "instr_plain")
        op = child;
    });
    if (op) check_local_access(*op, text, function, tracked, flags, out);
  } else if (kind == "instr_block") {
    const InitFlags saved = flags;
    if (find_child_by_kind(node, "block_if"))
      check_local_init_if_arms(node, text, function, tracked, flags, saved, out);
    else
      run_local_init_check(node, text, function, tracked, flags, out);
    flags = saved;
  } else if (is_block_scope(kind)) {
    const InitFlags saved = flags;
    run_local_init_check(node, text, function, tracked, flags, out);
    flags = saved;
  } else if (is_if(kind)) {
    const InitFlags saved = flags;
    check_local_init_if_arms(node, text, function, tracked, flags, saved, out);
    flags = saved;
  } else {
    run_local_init_check(node, text, function, tracked, flags, out);
  }
}

void check_local_init_if_arms(TSNode node, std::string_view text, const FunctionEntry& function,
                              const TrackedLocals& tracked, InitFlags& flags, const InitFlags& saved,
                              std::vector<DiagnosticRecord>& out) {
  for_each_child(node, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (kind == "else" && !ts_node_is_named(child))
      flags = saved;
    else if (kind == "if_block" || kind == "block_if")
      check_local_init_if_arms(child, text, function, tracked, flags, saved, out);
    else
      check_local_init(child, text, function, tracked, flags, out);
  });
}

void check_local_access(TSNode instr_plain, std::string_view text, const FunctionEntry& function,
                        const TrackedLocals& tracked, InitFlags& flags, std::vector<DiagnosticRecord>& out) {
  std::string_view mnemonic = first_word(node_text(instr_plain, text));
  const bool get = mnemonic == "local.get";
  if (!get && mnemonic != "local.set" && mnemonic != "local.tee") return;
  std::optional<std::uint64_t> index = local_index_of(instr_plain, text, function);
  if (!index || *index >= flags.size()) return;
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
    if (kind != "index" && !is_reference(kind)) return true;
    found = local_index_by_name(trim(node_text(child, text)), function);
    if (!found) {
      for_each_child(child, [&](TSNode inner) {
        if (is_reference(node_kind(inner))) found = local_index_by_name(trim(node_text(inner, text)), function);
        return !found;
      });
    }
    return !found;
  });
  return found;
}

std::optional<std::uint64_t> local_index_by_name(std::string_view reference, const FunctionEntry& function) {
  if (!reference.starts_with('$')) return parse_decimal_u64(reference);
  for (std::size_t i = 0; i < function.params.size(); ++i)
    if (function.params[i].name == reference) return i;
  for (std::size_t i = 0; i < function.locals.size(); ++i)
    if (function.locals[i].name == reference) return function.params.size() + i;
  return std::nullopt;
}

}  // namespace quarnel
