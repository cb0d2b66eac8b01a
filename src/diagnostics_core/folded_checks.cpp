#include "diagnostics_core/folded_checks.h"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "diagnostics_core/arity.h"
#include "diagnostics_core/semantic.h"
#include "parser/literals.h"
#include "utils/node.h"
#include "utils/text.h"

namespace quarnel {

namespace {

// The mnemonic of a folded instruction: the text of its first "instr_plain"
// child's operator (of the operator's pattern for a constant).
std::optional<std::string_view> folded_mnemonic(TSNode instr_plain, std::string_view text) {
  if (ts_node_child_count(instr_plain) == 0) return std::nullopt;
  TSNode op = ts_node_child(instr_plain, 0);
  if (node_kind(op) == "op_const") {
    if (ts_node_child_count(op) == 0) return std::nullopt;
    return trim(node_text(ts_node_child(op, 0), text));
  }
  return trim(node_text(op, text));
}

// The operand expressions written after the operator of a folded node.
std::size_t written_operands(TSNode folded) {
  std::size_t count = 0;
  for_each_child(folded, [&](TSNode child) {
    if (node_kind(child) == "expr") ++count;
  });
  return count;
}

// A "$" name looked up by name, any other text as a decimal position below
// the length of the list.
template <typename Entry>
const Entry* resolve_target(std::string_view target, const std::vector<Entry>& entries,
                            const Entry* (*by_name)(const SymbolTable&, std::string_view),
                            const SymbolTable& table) {
  if (target.starts_with('$')) return by_name(table, target);
  std::optional<std::uint64_t> position = parse_decimal_u64(target);
  if (!position || *position >= entries.size()) return nullptr;
  return &entries[*position];
}

// The operand count of a Variable-arity instruction from what its target
// immediate names; none when it is not one of the compared instructions or
// the target does not resolve.
std::optional<std::size_t> target_operand_count(std::string_view mnemonic, std::string_view target,
                                                const SymbolTable& table) {
  const InstructionFacts* facts = find_instruction(mnemonic);
  switch (facts ? facts->opcode : Opcode::Plain) {
    case Opcode::StructNew: {
      const TypeEntry* type = resolve_target(target, table.types, &type_by_name, table);
      const CompositeType::Struct* s = type ? type->composite.as_struct() : nullptr;
      if (s) return s->fields.size();
      break;
    }
    case Opcode::Call:
    case Opcode::ReturnCall:
      if (const FunctionEntry* f = resolve_target(target, table.functions, &function_by_name, table))
        return f->params.size();
      break;
    case Opcode::Throw:
      if (const TagEntry* tag = resolve_target(target, table.tags, &tag_by_name, table)) return tag->params.size();
      break;
    case Opcode::CallRef:
    case Opcode::ReturnCallRef: {
      const TypeEntry* type = resolve_target(target, table.types, &type_by_name, table);
      const CompositeType::Func* f = type ? type->composite.as_func() : nullptr;
      if (f) return f->params.size() + 1;
      break;
    }
    default:
      break;
  }
  return std::nullopt;
}

// The operands a nested folded instruction takes: its fixed arity, the
// count its target resolves to (0 when it does not), or the SIMD count;
// none when nothing is known of the mnemonic.
// `instr` is the first "instr_plain" child of `nested`.
// `mnemonic` is folded_mnemonic of `instr`.
std::optional<std::size_t> nested_operand_count(TSNode nested, std::optional<TSNode> instr,
                                                std::optional<std::string_view> mnemonic, std::string_view text,
                                                const SymbolTable& table) {
  if (!instr || !mnemonic) return std::nullopt;
  const std::optional<InstructionCounts> counts = word_counts(*mnemonic);
  if (!counts) return std::nullopt;
  if (counts->source == CountSource::Simd || !counts->variable) return counts->operands;
  std::optional<std::string_view> target = folded_target_immediate(nested, text);
  std::optional<std::size_t> count = target ? target_operand_count(*mnemonic, *target, table) : std::nullopt;
  return count.value_or(0);
}

// An operand expression of a folded node, read once for both of its counts:
// its "expr1" child, the first "expr1_plain" child of that, the first
// "instr_plain" child of this and that one's folded mnemonic.
struct OperandParts {
  std::optional<TSNode> expr1;
  std::optional<TSNode> folded;
  std::optional<TSNode> instr;
  std::optional<std::string_view> mnemonic;
  std::optional<TSNode> block;  // a folded block, loop, if or try_table instead of an instruction
};

bool is_folded_block_kind(std::string_view kind) {
  return kind == "expr1_block" || kind == "expr1_loop" || kind == "expr1_if" || kind == "expr1_try_table";
}

OperandParts operand_parts(TSNode operand, std::string_view text) {
  OperandParts parts;
  parts.expr1 = find_child_by_kind(operand, "expr1");
  if (parts.expr1) {
    for_each_child(*parts.expr1, [&](TSNode child) {
      std::string_view kind = node_kind(child);
      if (kind == "expr1_plain")
        parts.folded = child;
      else if (is_folded_block_kind(kind) && !parts.block)
        parts.block = child;
      return !parts.folded;
    });
  }
  if (parts.folded) parts.instr = find_child_by_kind(*parts.folded, "instr_plain");
  if (parts.instr) parts.mnemonic = folded_mnemonic(*parts.instr, text);
  return parts;
}

// The operands that the folded instructions directly inside one operand lack.
std::size_t missing_nested_operands(const OperandParts& operand, std::string_view text, const SymbolTable& table) {
  if (!operand.expr1) return 0;
  std::size_t reduction = 0;
  auto count = [&](TSNode nested, std::optional<TSNode> instr, std::optional<std::string_view> mnemonic) {
    std::optional<std::size_t> takes = nested_operand_count(nested, instr, mnemonic, text, table);
    std::size_t written = written_operands(nested);
    if (takes && *takes > written) reduction += *takes - written;
  };
  if (ts_node_child_count(*operand.expr1) == 1) {
    // The usual shape: the one child is the folded instruction already read.
    if (operand.folded) count(*operand.folded, operand.instr, operand.mnemonic);
    return reduction;
  }
  for_each_child(*operand.expr1, [&](TSNode nested) {
    if (node_kind(nested) != "expr1_plain") return;
    if (operand.folded && ts_node_eq(nested, *operand.folded)) {
      count(nested, operand.instr, operand.mnemonic);
      return;
    }
    std::optional<TSNode> instr = find_child_by_kind(nested, "instr_plain");
    count(nested, instr, instr ? folded_mnemonic(*instr, text) : std::nullopt);
  });
  return reduction;
}

// The values a folded operand gives, where they are known: the results of its
// instruction's row, of the called function for "call" and of the function
// type for "call_ref", or of a folded block's type (unknown when the block
// takes parameters, which come from the operands before it).
std::optional<std::size_t> operand_values(const OperandParts& operand, std::string_view text,
                                          const SymbolTable& table) {
  if (!operand.folded && operand.block) {
    const TypingContext ctx{text, table};
    if (!block_params(ctx, *operand.block).empty()) return std::nullopt;
    return block_results(ctx, *operand.block).size();
  }
  std::optional<std::string_view> mnemonic = operand.mnemonic;
  if (!mnemonic) return std::nullopt;
  mnemonic = first_word(*mnemonic);  // "v128.const" of a constant with its lanes
  const std::optional<InstructionCounts> counts = word_counts(*mnemonic);
  if (!counts) return std::nullopt;
  if (counts->source == CountSource::Simd) return counts->results;
  const Opcode opcode = find_instruction(*mnemonic)->opcode;
  if (opcode != Opcode::Call && opcode != Opcode::CallRef) return counts->results;
  std::optional<std::string_view> target = folded_target_immediate(*operand.folded, text);
  if (!target) return std::nullopt;
  if (opcode == Opcode::Call) {
    const FunctionEntry* f = resolve_target(*target, table.functions, &function_by_name, table);
    return f ? std::optional(f->results.size()) : std::nullopt;
  }
  const TypeEntry* type = resolve_target(*target, table.types, &type_by_name, table);
  const CompositeType::Func* f = type ? type->composite.as_func() : nullptr;
  return f ? std::optional(f->results.size()) : std::nullopt;
}

std::optional<std::size_t> operand_values(TSNode operand, std::string_view text, const SymbolTable& table) {
  return operand_values(operand_parts(operand, text), text, table);
}

// True when the instruction `item` of an instruction list is known to leave
// no value behind: a plain or folded instruction that gives none.
bool leaves_no_value(TSNode item, std::string_view text, const SymbolTable& table) {
  if (ts_node_is_extra(item)) return true;
  if (node_kind(item) == "instr" && ts_node_named_child_count(item) == 1) item = ts_node_named_child(item, 0);
  std::string_view kind = node_kind(item);
  if (kind == "expr") return operand_values(item, text, table) == std::optional<std::size_t>(0);
  if (kind != "instr_plain") return false;
  std::string_view mnemonic = first_word(node_text(item, text));
  const InstructionFacts* facts = find_instruction(mnemonic);
  if (!facts || facts->counts.source != CountSource::Row) return false;
  if (facts->opcode != Opcode::Call) return facts->counts.results == 0;
  std::optional<std::string_view> target = folded_target_immediate(item, text);
  const FunctionEntry* f = target ? resolve_target(*target, table.functions, &function_by_name, table) : nullptr;
  return f && f->results.empty();
}

// True when `list` is the body of a legacy catch (not a catch_all), which
// starts with the values its tag carries.
bool is_catch_body(TSNode list, TSNode body_of) {
  std::string_view kind = node_kind(body_of);
  if (kind == "try_catch_clause") return true;
  if (kind != "block_try") return false;
  bool after_catch = false;
  for_each_child(body_of, [&](TSNode child) {
    if (ts_node_eq(child, list)) return false;
    std::string_view child_kind = node_kind(child);
    if (child_kind == "catch")
      after_catch = true;
    else if (child_kind == "catch_all")
      after_catch = false;
    return true;
  });
  return after_catch;
}

// True when values may already be on the stack where the instruction `item`
// of `list` starts: an earlier instruction of the list may have left one, or
// the list is the body of a block whose type may take parameters, or of a
// catch.
bool values_before(TSNode list, TSNode item, std::string_view text, const SymbolTable& table) {
  TSNode body_of = ts_node_parent(list);
  if (!ts_node_is_null(body_of) && is_catch_body(list, body_of)) return true;
  if (!ts_node_is_null(body_of) && node_kind(body_of) == "try_do_clause") body_of = ts_node_parent(body_of);
  if (!ts_node_is_null(body_of) && node_kind(body_of) != "module_field_func" &&
      (find_child_by_kind(body_of, "type_use") || find_child_by_kind(body_of, "func_type_params_many")))
    return true;
  bool found = false;
  const std::uint32_t start = ts_node_start_byte(item);
  for_each_child(list, [&](TSNode earlier) {
    if (ts_node_start_byte(earlier) >= start) return false;
    found = !leaves_no_value(earlier, text, table);
    return !found;
  });
  return found;
}

void report_count(std::vector<DiagnosticRecord>& out, TSNode node, std::string message) {
  DiagnosticRecord record;
  record.message = std::move(message);
  record.range = node_range(node);
  out.push_back(std::move(record));
}

bool is_polymorphic_operator(TSNode node, std::string_view text) {
  std::string_view kind = node_kind(node);
  if (kind != "op_nullary" && kind != "op_index") return false;
  const InstructionFacts* facts = find_instruction(kind == "op_nullary" ? node_text(node, text)
                                                                        : first_word(node_text(node, text)));
  return facts && facts->has(STACK_POLYMORPHIC);
}

// The count check of a folded node; `too_few_reported` says whether a
// too-few count is reported at this node (nested, no polymorphic predecessor).
template <typename TooFewReported>
void check_operand_count(TSNode node, std::string_view text, const SymbolTable& table,
                         std::vector<DiagnosticRecord>& out, TooFewReported too_few_reported) {
  if (ts_node_child_count(node) == 0) return;
  TSNode instr = ts_node_child(node, 0);
  if (node_kind(instr) != "instr_plain") return;
  std::optional<std::string_view> mnemonic = folded_mnemonic(instr, text);
  if (!mnemonic) return;

  std::optional<std::size_t> fixed;
  const std::optional<InstructionCounts> counts = word_counts(*mnemonic);
  if (!counts) return;
  if (counts->source == CountSource::Simd || !counts->variable) fixed = counts->operands;

  // With a fixed arity, no operands or exactly as many as it takes leave
  // nothing to report, whatever the operands give: the count is neither above
  // the arity nor below it.
  if (fixed) {
    const std::size_t written = written_operands(node);
    if (written == 0 || written == *fixed) return;
  }

  // Operands that give no value or several (a store, a block, a call of a
  // multi-value function) make the written count say nothing.
  std::vector<OperandParts> operands;
  bool single = true;
  for_each_child(node, [&](TSNode child) {
    if (node_kind(child) != "expr") return true;
    operands.push_back(operand_parts(child, text));
    single = operand_values(operands.back(), text, table) == std::optional<std::size_t>(1);
    return single;
  });
  if (!single) return;

  const std::size_t count = operands.size();
  std::size_t reduction = 0;
  for (const OperandParts& operand : operands) reduction += missing_nested_operands(operand, text, table);
  const std::size_t effective = reduction > count ? 0 : count - reduction;

  std::size_t expected = 0;
  std::size_t got = count;
  if (fixed) {
    // More operands than it takes are not wrong in themselves: the text
    // unfolds them in order, the first ones staying on the stack below (the
    // type checker says whether the stack's types agree).
    expected = *fixed;
    if (effective > expected) return;
  } else {
    std::optional<std::string_view> target = folded_target_immediate(node, text);
    std::optional<std::size_t> resolved = target ? target_operand_count(*mnemonic, *target, table) : std::nullopt;
    if (!resolved) return;
    expected = *resolved;
    got = effective;
  }
  if (got > 0 && got < expected && too_few_reported())
    report_count(out, node, fmt::format("Instruction '{}' expects {} operands, but got {}", *mnemonic, expected, got));
}

bool is_stop(std::string_view kind) { return kind == "module_field_func" || kind == "func" || kind == "module"; }

// The path facts of ancestors[0..depth], computed from the deepest entry of
// the cache that still belongs to this path.
const FoldedCheckCache::PathFacts& path_facts(std::span<const TSNode> ancestors, std::size_t depth,
                                              FoldedCheckCache& cache) {
  if (cache.path.size() <= depth) cache.path.resize(depth + 1);
  std::size_t valid = depth + 1;
  while (valid > 0 && cache.path[valid - 1].id != ancestors[valid - 1].id) --valid;
  for (std::size_t i = valid; i <= depth; ++i) {
    std::string_view kind = node_kind(ancestors[i]);
    FoldedCheckCache::PathFacts facts;
    facts.id = ancestors[i].id;
    facts.stop = is_stop(kind) ? static_cast<int>(i) : (i > 0 ? cache.path[i - 1].stop : -1);
    bool operand = false;
    if (kind == "expr" && i > 0) {
      std::string_view holder = node_kind(ancestors[i - 1]);
      operand = holder == "expr" || holder.starts_with("expr1_");
    }
    facts.nested = operand || (i > 0 && cache.path[i - 1].nested);
    facts.list = kind == "instr_list" || is_stop(kind) ? static_cast<int>(i) : (i > 0 ? cache.path[i - 1].list : -1);
    cache.path[i] = facts;
  }
  return cache.path[depth];
}

// is_stack_polymorphic, remembered for the nodes asked about; a remembered
// node met inside a larger subtree is not entered again.
bool cached_polymorphic(TSNode node, std::string_view text, FoldedCheckCache& cache) {
  if (auto known = cache.polymorphic.find(node.id); known != cache.polymorphic.end()) return known->second;
  bool found = false;
  std::vector<TSNode> pending{node};
  while (!pending.empty() && !found) {
    TSNode current = pending.back();
    pending.pop_back();
    if (!ts_node_eq(current, node)) {
      if (auto known = cache.polymorphic.find(current.id); known != cache.polymorphic.end()) {
        found = known->second;
        continue;
      }
    }
    if (is_polymorphic_operator(current, text)) found = true;
    for_each_child(current, [&](TSNode child) { pending.push_back(child); });
  }
  cache.polymorphic.emplace(node.id, found);
  return found;
}

// The start byte of the first child of the node that is stack-polymorphic.
std::uint32_t first_polymorphic_child(TSNode node, std::string_view text, FoldedCheckCache& cache) {
  if (auto known = cache.first_polymorphic_child.find(node.id); known != cache.first_polymorphic_child.end())
    return known->second;
  std::uint32_t start = UINT32_MAX;
  for_each_child(node, [&](TSNode child) {
    if (cached_polymorphic(child, text, cache)) start = ts_node_start_byte(child);
    return start == UINT32_MAX;
  });
  cache.first_polymorphic_child.emplace(node.id, start);
  return start;
}

// values_before for the instruction of the nearest enclosing instruction
// list that holds the node; false outside any list (a constant expression,
// or a body that starts empty).
bool values_may_precede(TSNode node, std::string_view text, const SymbolTable& table) {
  for (TSNode item = node, p = ts_node_parent(node); !ts_node_is_null(p); item = p, p = ts_node_parent(p)) {
    std::string_view kind = node_kind(p);
    if (kind == "instr_list") return values_before(p, item, text, table);
    if (is_stop(kind)) return false;
  }
  return false;
}

// The nearest list or stop comes from the path facts, so that a deep
// expression outside any list (a global's initialiser) is not climbed again
// for each of its nodes.
bool values_may_precede(TSNode node, std::span<const TSNode> ancestors, std::string_view text,
                        const SymbolTable& table, FoldedCheckCache& cache) {
  if (ancestors.empty()) return false;
  const int list = path_facts(ancestors, ancestors.size() - 1, cache).list;
  if (list < 0) return false;
  const auto i = static_cast<std::size_t>(list);
  if (node_kind(ancestors[i]) != "instr_list") return false;
  const TSNode item = i + 1 < ancestors.size() ? ancestors[i + 1] : node;
  // A function's body, whose list values_before reads item by item alone.
  if (cache.body && ts_node_eq(ancestors[i], cache.body->list))
    return body_values_before(*cache.body, ts_node_start_byte(item), text, table, cache);
  return values_before(ancestors[i], item, text, table);
}

// Whether an item of `list` that starts before `position` is one that `hit`
// tells, read on from where the scan stopped.
template <typename Hit>
bool scan_items_before(ItemScan& scan, TSNode list, std::uint32_t position, Hit&& hit) {
  if (scan.found != ItemScan::NONE) return scan.found < position;
  if (scan.started && scan.next >= position) return false;
  ScopedCursor cursor(list);
  TSTreeCursor* c = cursor.get();
  const bool placed = scan.started ? ts_tree_cursor_goto_first_child_for_byte(c, scan.next) >= 0
                                   : ts_tree_cursor_goto_first_child(c);
  scan.started = true;
  if (!placed) {
    scan.next = ItemScan::NONE;
    return false;
  }
  while (true) {
    const TSNode item = ts_tree_cursor_current_node(c);
    const std::uint32_t start = ts_node_start_byte(item);
    if (start >= position && ts_node_end_byte(item) > start) {
      scan.next = start;
      return false;
    }
    if (hit(item)) {
      scan.found = start;
      return start < position;
    }
    if (!ts_tree_cursor_goto_next_sibling(c)) {
      scan.next = ItemScan::NONE;
      return false;
    }
  }
}

}  // namespace

void check_folded_operand_count(TSNode node, std::string_view text, const SymbolTable& table,
                                std::vector<DiagnosticRecord>& out) {
  check_operand_count(node, text, table, out, [&] {
    return is_nested_operand(node) && !has_polymorphic_predecessor(node, text) &&
           !values_may_precede(node, text, table);
  });
}

void check_folded_operand_count(TSNode node, std::span<const TSNode> ancestors, std::string_view text,
                                const SymbolTable& table, FoldedCheckCache& cache,
                                std::vector<DiagnosticRecord>& out) {
  check_operand_count(node, text, table, out, [&] {
    return is_nested_operand(ancestors, cache) && !has_polymorphic_predecessor(node, ancestors, text, cache) &&
           !values_may_precede(node, ancestors, text, table, cache);
  });
}

std::optional<std::string_view> folded_target_immediate(TSNode node, std::string_view text) {
  std::optional<std::string_view> found;
  auto take = [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (kind == "index" || kind == "identifier") found = trim(node_text(child, text));
    return !found;
  };
  for_each_child(node, [&](TSNode instr) {
    if (node_kind(instr) != "instr_plain") return true;
    for_each_child(instr, [&](TSNode child) {
      if (node_kind(child).starts_with("op_")) {
        for_each_child(child, take);
        return !found;
      }
      return take(child);
    });
    return !found;
  });
  return found;
}

bool is_nested_operand(TSNode node) {
  for (TSNode p = ts_node_parent(node); !ts_node_is_null(p); p = ts_node_parent(p)) {
    // Through block bodies too: whether their earlier instructions give the
    // operands is values_may_precede's question.
    if (node_kind(p) != "expr") continue;
    TSNode holder = ts_node_parent(p);
    if (ts_node_is_null(holder)) continue;
    std::string_view kind = node_kind(holder);
    if (kind == "expr" || kind.starts_with("expr1_")) return true;
  }
  return false;
}

bool has_polymorphic_predecessor(TSNode node, std::string_view text) {
  bool found = false;
  for_each_child(node, [&](TSNode child) {
    found = node_kind(child) == "expr" && is_stack_polymorphic(child, text);
    return !found;
  });
  if (found) return true;
  const std::uint32_t start = ts_node_start_byte(node);
  for (TSNode p = ts_node_parent(node); !ts_node_is_null(p); p = ts_node_parent(p)) {
    std::string_view kind = node_kind(p);
    if (kind == "module_field_func" || kind == "func" || kind == "module") return false;
    for_each_child(p, [&](TSNode child) {
      if (ts_node_start_byte(child) >= start) return false;
      found = is_stack_polymorphic(child, text);
      return !found;
    });
    if (found) return true;
  }
  return false;
}

void report_too_few_operands(TSNode node, std::string_view mnemonic, std::size_t got, std::size_t expected,
                             std::string_view text, const SymbolTable& table, std::vector<DiagnosticRecord>& out) {
  if (got == 0 || got >= expected) return;
  if (!is_nested_operand(node) || has_polymorphic_predecessor(node, text) || values_may_precede(node, text, table))
    return;
  report_count(out, node, fmt::format("Instruction '{}' expects {} operands, but got {}", mnemonic, expected, got));
}

bool is_nested_operand(std::span<const TSNode> ancestors, FoldedCheckCache& cache) {
  return !ancestors.empty() && path_facts(ancestors, ancestors.size() - 1, cache).nested;
}

// The tested children of the plain form (those of each ancestor below the
// stop that start before the node) are gone through from the top: the first
// ancestor whose child on the path starts before the node has that whole
// child tested, and everything tested below it lies inside that child.
bool has_polymorphic_predecessor(TSNode node, std::span<const TSNode> ancestors, std::string_view text,
                                 FoldedCheckCache& cache) {
  const std::uint32_t start = ts_node_start_byte(node);
  const int stop = ancestors.empty() ? -1 : path_facts(ancestors, ancestors.size() - 1, cache).stop;
  for (std::size_t level = static_cast<std::size_t>(stop + 1); level < ancestors.size(); ++level) {
    TSNode on_path = level + 1 < ancestors.size() ? ancestors[level + 1] : node;
    const std::uint32_t path_start = ts_node_start_byte(on_path);
    const bool earlier = cache.body && ts_node_eq(ancestors[level], cache.body->list)
                             ? body_polymorphic_before(*cache.body, path_start, text, cache)
                             : first_polymorphic_child(ancestors[level], text, cache) < path_start;
    if (earlier) return true;
    if (path_start < start) return cached_polymorphic(on_path, text, cache);
  }
  bool found = false;
  for_each_child(node, [&](TSNode child) {
    found = node_kind(child) == "expr" && cached_polymorphic(child, text, cache);
    return !found;
  });
  return found;
}

bool is_stack_polymorphic(TSNode node, std::string_view text) {
  // Depth-first without recursion: the document decides how deep it goes.
  std::vector<TSNode> pending{node};
  while (!pending.empty()) {
    TSNode current = pending.back();
    pending.pop_back();
    if (is_polymorphic_operator(current, text)) return true;
    for_each_child(current, [&](TSNode child) { pending.push_back(child); });
  }
  return false;
}

std::optional<bool> known_before(const ItemScan& scan, std::uint32_t position) {
  if (scan.found != ItemScan::NONE) return scan.found < position;
  if (scan.started && scan.next >= position) return false;
  return std::nullopt;
}

bool body_polymorphic_before(BodyItemFacts& facts, std::uint32_t position, std::string_view text,
                             FoldedCheckCache& cache) {
  facts.asked = std::max(facts.asked, position);
  return scan_items_before(facts.polymorphic, facts.list, position,
                           [&](TSNode item) { return cached_polymorphic(item, text, cache); });
}

bool body_values_before(BodyItemFacts& facts, std::uint32_t position, std::string_view text,
                        const SymbolTable& table, FoldedCheckCache&) {
  facts.asked = std::max(facts.asked, position);
  return scan_items_before(facts.values, facts.list, position,
                           [&](TSNode item) { return !leaves_no_value(item, text, table); });
}

}  // namespace quarnel
