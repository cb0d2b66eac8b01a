#include "diagnostics_core/semantic_control.h"

#include <fmt/format.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "diagnostics_core/arity.h"
#include "diagnostics_core/subtype.h"
#include "parser/fields.h"
#include "parser/functions.h"
#include "parser/literals.h"
#include "utils/node.h"
#include "utils/text.h"

namespace quarnel {

namespace {

using K = ValType::Kind;

constexpr std::string_view TYPE_MISMATCH = "type-mismatch";

bool is_one_of(std::string_view m, std::initializer_list<std::string_view> words) {
  return std::find(words.begin(), words.end(), m) != words.end();
}

std::string_view trimmed(const TypingContext& ctx, TSNode node) { return trim(node_text(node, ctx.text)); }

bool is_numeric(ValType t) {
  return t.kind == K::I32 || t.kind == K::I64 || t.kind == K::F32 || t.kind == K::F64 || t.kind == K::V128;
}

void push_all(TypeChecker& checker, const std::vector<ValType>& types) {
  for (ValType t : types) push_operand(checker, t);
}

// A finding with a fixed message and a code.
void report_fixed(TypeChecker& checker, TSNode node, std::string_view message, std::string_view code) {
  DiagnosticRecord record = new_diagnostic(message, checked_node_range(node));
  record.code = code;
  checker.diagnostics.push_back(std::move(record));
}

// ---- branches ---------------------------------------------------------

void check_br_table(TypeChecker& checker, const TypingContext& ctx, TSNode node, std::string_view m) {
  pop_expect(checker, K::I32, node);
  const bool reachable = checker.frames.empty() || !checker.frames.back().unreachable;
  const std::size_t open = checker.frames.size();

  std::vector<std::size_t> depths;
  auto take = [&](TSNode child) {
    std::string_view text = trimmed(ctx, child);
    if (text.starts_with('$')) {
      if (auto d = find_label(checker, text)) depths.push_back(*d);
      return;
    }
    std::optional<std::uint64_t> n = parse_int_literal(text);
    if (!n) return;
    if (*n >= open) {
      report(checker, node, fmt::format("unknown label {}", *n), "unknown-label");
      return;
    }
    depths.push_back(static_cast<std::size_t>(*n));
  };
  auto is_label_kind = [](std::string_view kind) {
    return kind == "index" || kind == "identifier" || kind == "nat";
  };
  for_each_child(node, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (is_label_kind(kind)) {
      take(child);
    } else if (kind.starts_with("op_")) {
      for_each_child(child, [&](TSNode inner) {
        if (is_label_kind(node_kind(inner))) take(inner);
      });
    }
  });

  if (!depths.empty()) {
    std::size_t default_depth = depths.back();
    std::optional<std::vector<ValType>> expected = label_types(checker, default_depth);
    // The operands the branch carries, deepest first, where present: a target
    // whose type differs from the default's still agrees when the operand
    // itself matches it (reference labels may be distinct supertypes of it).
    // An operand of unknown type agrees only with targets that some value
    // could match at once: a numeric type is matched by itself alone.
    std::vector<std::optional<ValType>> carried;
    if (expected) {
      for (std::size_t k = expected->size(); k-- > 0;) carried.push_back(peek_operand(checker, k));
    }
    pop_label_types(checker, default_depth, node, m);
    for (std::size_t i = 0; i + 1 < depths.size() && expected; ++i) {
      std::optional<std::vector<ValType>> types = label_types(checker, depths[i]);
      if (!types) continue;
      bool inconsistent = types->size() != expected->size();
      if (!inconsistent && reachable) {
        for (std::size_t k = 0; k < types->size(); ++k) {
          if (value_type_equal((*types)[k], (*expected)[k])) continue;
          if (carried[k] && carried[k]->kind == K::Unknown) {
            if (!is_numeric((*types)[k]) && !is_numeric((*expected)[k])) continue;
          } else if (carried[k] && value_type_matches(*carried[k], (*types)[k])) {
            continue;
          }
          inconsistent = true;
          break;
        }
      }
      if (inconsistent) {
        report_fixed(checker, node, "type mismatch: br_table targets have inconsistent types", TYPE_MISMATCH);
        break;
      }
    }
  }
  mark_unreachable(checker);
}

// ---- untyped select ---------------------------------------------------

void check_untyped_select(TypeChecker& checker, TSNode node) {
  constexpr std::string_view NEEDS_NUMERIC = "type mismatch: select without type annotation requires numeric operands";
  std::optional<ValType> a = peek_operand(checker, 2);
  std::optional<ValType> b = peek_operand(checker, 1);
  auto numeric_or_unknown = [](ValType t) { return is_numeric(t) || t.kind == K::Unknown; };
  ValType result = K::Unknown;
  if (!a) {
    if (b && !numeric_or_unknown(*b)) report_fixed(checker, node, NEEDS_NUMERIC, TYPE_MISMATCH);
    result = b.value_or(K::Unknown);
  } else if (!b) {
    result = K::Unknown;
  } else if (numeric_or_unknown(*a) && numeric_or_unknown(*b)) {
    result = a->kind == K::Unknown ? *b : *a;
    if (a->kind != K::Unknown && b->kind != K::Unknown && !value_type_equal(*a, *b)) {
      report(checker, node,
             fmt::format("type mismatch: select operands have different types ({} vs {})", val_type_debug(*a),
                         val_type_debug(*b)),
             TYPE_MISMATCH);
      result = K::Unknown;
    }
  } else {
    report_fixed(checker, node, NEEDS_NUMERIC, TYPE_MISMATCH);
    result = K::Unknown;
  }
  pop_operands(checker, {K::Unknown, K::Unknown, K::I32}, node, "select");
  push_operand(checker, result);
}

// ---- cast branches ----------------------------------------------------

struct HeapOperand {
  ValType type;
  bool nullable = false;
};

ValType heap_keyword_type(std::string_view word) {
  if (word == "func") return K::Funcref;
  if (word == "extern") return K::Externref;
  if (word == "any") return K::Anyref;
  if (word == "eq") return K::Eqref;
  if (word == "i31") return K::I31ref;
  if (word == "struct") return K::Structref;
  if (word == "array") return K::Arrayref;
  if (word == "null" || word == "none") return K::Nullref;
  if (word == "nofunc") return K::NullFuncref;
  if (word == "noextern") return K::NullExternref;
  return K::Unknown;
}

// A concrete heap type: a "$" name by type_by_name, else a number.
ValType concrete_heap_type(const TypingContext& ctx, std::string_view text, bool nullable) {
  std::optional<std::uint64_t> index;
  if (text.starts_with('$')) {
    if (const TypeEntry* t = type_by_name(ctx.table, text)) index = t->index;
  } else {
    index = parse_int_literal(text);
  }
  if (!index) return K::Unknown;
  auto i = static_cast<std::uint32_t>(*index);
  return nullable ? ValType::ref_null(i) : ValType::ref(i);
}

HeapOperand read_ref_type_ref(const TypingContext& ctx, TSNode node) {
  bool nullable = false;
  std::optional<ValType> abstract;
  std::optional<std::string_view> concrete;
  for_each_child(node, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (kind == "null" && !ts_node_is_named(child)) {
      nullable = true;
    } else if (kind == "ref_kind") {
      if (!abstract) abstract = heap_keyword_type(trimmed(ctx, child));
    } else if (kind == "index" || kind == "identifier") {
      if (!concrete) concrete = trimmed(ctx, child);
    }
  });
  if (abstract) return {nullable ? as_nullable(*abstract) : as_non_nullable(*abstract), nullable};
  if (concrete) return {concrete_heap_type(ctx, *concrete, nullable), nullable};
  return {K::Unknown, nullable};
}

bool heap_lies_under(std::string_view h1, std::string_view h2) {
  if (h1 == "any") return is_one_of(h2, {"eq", "i31", "struct", "array", "none", "null"});
  if (h1 == "eq") return is_one_of(h2, {"i31", "struct", "array", "none", "null"});
  if (h1 == "struct" || h1 == "array" || h1 == "i31") return h2 == "none" || h2 == "null";
  if (h1 == "func") return h2 == "nofunc";
  if (h1 == "extern") return h2 == "noextern";
  if (h1 == "exn") return h2 == "noexn";
  return false;
}

void check_cast_branch(TypeChecker& checker, const TypingContext& ctx, TSNode node, std::string_view m) {
  pop_expect(checker, K::Unknown, node);

  std::optional<std::string_view> label;
  std::vector<HeapOperand> operands;
  // The written heap operands; a "(ref ...)" form, however spaced or
  // commented, is compared as a concrete one.
  std::vector<std::string_view> texts;
  auto read_operand = [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (kind == "ref_type_ref") {
      operands.push_back(read_ref_type_ref(ctx, child));
      texts.push_back("(ref");
    } else if (kind == "ref_kind") {
      operands.push_back({heap_keyword_type(trimmed(ctx, child)), false});
      texts.push_back(trimmed(ctx, child));
    } else if (kind == "index" || kind == "identifier") {
      operands.push_back({concrete_heap_type(ctx, trimmed(ctx, child), false), false});
      texts.push_back(trimmed(ctx, child));
    } else if (kind.ends_with("ref")) {
      operands.push_back({parse_value_type(trimmed(ctx, child)).value_or(K::Unknown), true});
      texts.push_back(trimmed(ctx, child));
    }
  };
  for_each_child(node, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (!label) {
      if (kind == "index" || kind == "identifier") {
        label = trimmed(ctx, child);
      } else if (kind.starts_with("op_")) {
        for_each_child(child, [&](TSNode inner) {
          std::string_view inner_kind = node_kind(inner);
          if (!label) {
            if (inner_kind == "index" || inner_kind == "identifier") label = trimmed(ctx, inner);
          } else {
            read_operand(inner);
          }
        });
      }
      return;
    }
    read_operand(child);
  });
  if (operands.size() < 2) return;
  const HeapOperand rt1 = operands[0];
  const HeapOperand rt2 = operands[1];

  bool invalid = false;
  if (rt2.nullable && !rt1.nullable) {
    invalid = true;
  } else if (texts.size() >= 2 && texts[0] != texts[1]) {
    std::string_view h1 = heap_type_name(texts[0]);
    std::string_view h2 = heap_type_name(texts[1]);
    if (h1 != h2 && !is_concrete_heap_text(h1) && !is_concrete_heap_text(h2) && !heap_lies_under(h1, h2))
      invalid = true;
  }
  if (invalid) report_fixed(checker, node, "type mismatch", TYPE_MISMATCH);

  std::optional<std::size_t> depth;
  if (label) {
    if (label->starts_with('$'))
      depth = find_label(checker, *label);
    else if (auto n = parse_decimal_u64(*label))
      depth = static_cast<std::size_t>(*n);
  }
  if (!depth) {
    push_operand(checker, K::Unknown);
    return;
  }
  auto with_nullability = [](ValType t, bool nullable) { return nullable ? as_nullable(t) : as_non_nullable(t); };
  if (!invalid) {
    ValType branch = m == "br_on_cast" ? with_nullability(rt2.type, rt2.nullable)
                                       : with_nullability(rt1.type, rt1.nullable && !rt2.nullable);
    std::optional<std::vector<ValType>> types = label_types(checker, *depth);
    if (types && types->size() == 1 && !is_subtype(branch, types->front(), ctx.table))
      report_fixed(checker, node, "type mismatch", TYPE_MISMATCH);
  }
  ValType fall_through = m == "br_on_cast" ? with_nullability(rt1.type, rt1.nullable && !rt2.nullable)
                                           : with_nullability(rt2.type, rt2.nullable);
  push_operand(checker, fall_through);
}

// ---- default rule extra checks ------------------------------------------

void check_global_set(TypeChecker& checker, const TypingContext& ctx, TSNode node) {
  std::optional<std::string_view> text = first_immediate(ctx, node);
  if (!text) return;
  const GlobalEntry* global = global_by_name(ctx.table, *text);
  if (!global) {
    std::optional<std::uint64_t> n = parse_decimal_u64(*text);
    if (n && *n < ctx.table.globals.size()) global = &ctx.table.globals[*n];
  }
  if (global && !global->is_mutable) report_fixed(checker, node, "global is immutable", "immutable-global");
}

void check_table_init(TypeChecker& checker, const TypingContext& ctx, TSNode node) {
  const TableEntry* table = table_of_leading_immediate(ctx, node);
  std::vector<std::string_view> immediates = collect_immediates(ctx, node);
  const ElemEntry* segment = nullptr;
  if (immediates.empty()) {
    if (!ctx.table.elems.empty()) segment = &ctx.table.elems.front();
  } else {
    segment = elem_by_name_or_literal(ctx.table, immediates.size() == 1 ? immediates[0] : immediates[1]);
  }
  if (table && segment && !value_type_matches_in(segment->element_type, table->element_type, ctx.table))
    report_fixed(checker, node, "type mismatch", TYPE_MISMATCH);
}

void check_table_copy(TypeChecker& checker, const TypingContext& ctx, TSNode node) {
  std::vector<std::string_view> immediates = collect_immediates(ctx, node);
  if (immediates.size() < 2) return;
  const TableEntry* destination = table_by_name_or_literal(ctx.table, immediates[0]);
  const TableEntry* source = table_by_name_or_literal(ctx.table, immediates[1]);
  if (destination && source && !value_type_matches_in(source->element_type, destination->element_type, ctx.table))
    report_fixed(checker, node, "type mismatch", TYPE_MISMATCH);
}

void check_array_access(TypeChecker& checker, const TypingContext& ctx, TSNode node, std::string_view m) {
  const TypeEntry* type = immediate_type_entry(ctx, node);
  const auto* array = type ? type->composite.as_array() : nullptr;
  if (!array) return;
  if (!array->is_mutable) {
    report_fixed(checker, node, "immutable array", "immutable-array");
    return;
  }
  if (m == "array.copy") {
    std::vector<std::string_view> immediates = collect_immediates(ctx, node);
    if (immediates.size() < 2) return;
    const TypeEntry* source = type_by_name_or_literal(ctx.table, immediates[1]);
    const auto* source_array = source ? source->composite.as_array() : nullptr;
    if (source_array && !(source_array->element == array->element) &&
        !value_type_matches_in(source_array->element, array->element, ctx.table))
      report_fixed(checker, node, "array types do not match", TYPE_MISMATCH);
  } else if (m == "array.init_data") {
    K e = array->element.kind;
    if (!(e == K::I32 || e == K::I64 || e == K::F32 || e == K::F64 || e == K::V128 || e == K::I8 || e == K::I16))
      report_fixed(checker, node, "array type is not numeric or vector", TYPE_MISMATCH);
  } else if (m == "array.init_elem") {
    std::vector<std::string_view> immediates = collect_immediates(ctx, node);
    if (immediates.size() < 2) return;
    const ElemEntry* segment = elem_by_name_or_literal(ctx.table, immediates[1]);
    if (segment && !value_type_matches_in(segment->element_type, array->element, ctx.table))
      report_fixed(checker, node, "type mismatch", TYPE_MISMATCH);
  }
}

// A numeric instruction that touches no memory (i32.add, f64.const,
// i64.extend_i32_s): its operand and result types follow from its mnemonic
// alone, not from its immediates nor from the module.
bool types_follow_from_mnemonic(std::string_view m) {
  const bool numeric = m.starts_with("i32.") || m.starts_with("i64.") || m.starts_with("f32.") || m.starts_with("f64.");
  return numeric && m.find(".load") == std::string_view::npos && m.find(".store") == std::string_view::npos &&
         m.find(".atomic") == std::string_view::npos;
}

struct MnemonicTypes {
  std::vector<ValType> operands;
  std::vector<ValType> results;  // with the row's result count made up by Unknown
};

struct MnemonicHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

using MnemonicTypesCache = std::unordered_map<std::string, MnemonicTypes, MnemonicHash, std::equal_to<>>;

// The types of the mnemonics for which types_follow_from_mnemonic holds, as
// check_default works them out, remembered per thread (at most a bound of
// them: a document may hold any number of misspelt words).
MnemonicTypesCache& mnemonic_types_cache() {
  thread_local MnemonicTypesCache cache;
  return cache;
}

constexpr std::size_t MNEMONIC_TYPES_CACHE_BOUND = 4096;

void check_default(TypeChecker& checker, const TypingContext& ctx, TSNode node, std::string_view m) {
  const bool by_mnemonic = types_follow_from_mnemonic(m);
  if (by_mnemonic) {
    MnemonicTypesCache& cache = mnemonic_types_cache();
    auto known = cache.find(m);
    if (known == cache.end() && cache.size() < MNEMONIC_TYPES_CACHE_BOUND) {
      MnemonicTypes types{instruction_operands(ctx, node, m), result_types(ctx, node, m)};
      std::size_t n = 0;
      if (const InstrArity* arity = lookup_instruction_arity(m))
        n = arity->results;
      else if (auto simd = simd_arity(m))
        n = simd->second;
      if (types.results.size() < n) types.results.resize(n, ValType(K::Unknown));
      known = cache.emplace(std::string(m), std::move(types)).first;
    }
    if (known != cache.end()) {
      if (!known->second.operands.empty()) pop_operands(checker, known->second.operands, node, m);
      push_all(checker, known->second.results);
      return;
    }
  }
  if (m == "array.new_fixed") {
    // The length immediate may be of any size: its operands are not listed.
    pop_repeated(checker, array_element_operand(ctx, node), fixed_length_immediate(ctx, node), node, m);
  } else {
    std::vector<ValType> operands = instruction_operands(ctx, node, m);
    if (!operands.empty()) pop_operands(checker, operands, node, m);
  }

  // A function whose signature is still being typed may return anything.
  if (m == "call") {
    const std::optional<std::string_view> callee = first_immediate(ctx, node);
    const FunctionEntry* f = callee ? lookup_function(ctx.table, *callee) : nullptr;
    if (f && f->open_signature) {
      mark_unreachable(checker);
      return;
    }
  }
  if (m == "global.set")
    check_global_set(checker, ctx, node);
  else if (m == "table.init")
    check_table_init(checker, ctx, node);
  else if (m == "table.copy")
    check_table_copy(checker, ctx, node);
  else if (is_one_of(m, {"array.set", "array.fill", "array.copy", "array.init_data", "array.init_elem"}))
    check_array_access(checker, ctx, node, m);

  std::vector<ValType> results = result_types(ctx, node, m);
  std::size_t n = 0;
  if (const InstrArity* arity = lookup_instruction_arity(m))
    n = arity->results;
  else if (auto simd = simd_arity(m))
    n = simd->second;
  if (results.size() < n) results.resize(n, ValType(K::Unknown));
  push_all(checker, results);
}

// ---- tail calls ---------------------------------------------------------

// The ancestors of `node`, root first, found from the root down: a parent
// look-up costs the node's depth, so climbing one parent at a time would cost
// the square of it.
std::vector<TSNode> ancestors_of(TSNode node) { return node_ancestors(ts_tree_root_node(node.tree), node); }

std::optional<TSNode> ancestor_of_kind(TSNode node, std::string_view kind) {
  std::vector<TSNode> ancestors = ancestors_of(node);
  for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
    if (node_kind(*it) == kind) return *it;
  return std::nullopt;
}

// The declared results with those written as non-null references made
// non-null, `non_null` telling which are (non_null_flags).
std::vector<ValType> non_null_results(const std::vector<ValType>& declared, const std::vector<bool>& non_null) {
  std::vector<ValType> results = declared;
  for (std::size_t i = 0; i < results.size() && i < non_null.size(); ++i) {
    if (!non_null[i]) continue;
    K k = results[i].kind;
    if (k == K::Funcref || k == K::Externref || k == K::Structref || k == K::Arrayref || k == K::I31ref ||
        k == K::Anyref || k == K::Eqref)
      results[i] = as_non_nullable(results[i]);
  }
  return results;
}

// ---- labels ---------------------------------------------------------------

// A catch clause's label: a "$" name, or a number counted from the frame
// that encloses the try_table. A number naming no open frame is reported.
std::optional<std::size_t> catch_label_depth(TypeChecker& checker, TSNode node, std::string_view text) {
  if (text.starts_with('$')) return find_label(checker, text);
  std::optional<std::uint64_t> n = parse_decimal_u64(text);
  if (!n) return std::nullopt;
  if (checker.frames.empty() || *n >= checker.frames.size() - 1) {
    report(checker, node, fmt::format("unknown label {}", *n), "unknown-label");
    return std::nullopt;
  }
  return static_cast<std::size_t>(*n) + 1;
}

}  // namespace

bool ends_reachability(std::string_view m) {
  return is_one_of(m, {"unreachable", "return", "br", "br_table", "throw", "throw_ref", "rethrow", "return_call",
                       "return_call_indirect", "return_call_ref"});
}

std::optional<std::size_t> resolve_branch_label(TypeChecker& checker, const TypingContext& ctx, TSNode node) {
  std::optional<std::string_view> text = first_immediate(ctx, node);
  if (!text) return std::nullopt;
  if (text->starts_with('$')) return find_label(checker, *text);
  std::optional<std::uint64_t> n = parse_int_literal(*text);
  if (!n) return std::nullopt;
  if (*n >= checker.frames.size()) {
    report(checker, node, fmt::format("unknown label {}", *n), "unknown-label");
    return std::nullopt;
  }
  return static_cast<std::size_t>(*n);
}

std::string_view heap_type_name(std::string_view text) {
  static constexpr std::pair<std::string_view, std::string_view> NAMES[] = {
      {"anyref", "any"},          {"funcref", "func"},        {"externref", "extern"},
      {"eqref", "eq"},            {"i31ref", "i31"},          {"structref", "struct"},
      {"arrayref", "array"},      {"nullref", "null"},        {"nullfuncref", "nofunc"},
      {"nullexternref", "noextern"}, {"exnref", "exn"},       {"nullexnref", "noexn"},
  };
  for (const auto& [from, to] : NAMES)
    if (text == from) return to;
  return text;
}

bool is_concrete_heap_text(std::string_view text) {
  if (text.starts_with('$') || text.starts_with("(ref")) return true;
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<ValType> enclosing_function_results(const TypingContext& ctx, TSNode node,
                                                const std::vector<ValType>& declared) {
  return non_null_results(declared, written_non_null_results(node, ctx.text));
}

std::string format_type_list(const std::vector<ValType>& types) {
  if (types.empty()) return "(none)";
  std::string text = "(";
  for (std::size_t i = 0; i < types.size(); ++i) {
    if (i > 0) text += ", ";
    text += val_type_to_string(types[i]);
  }
  text += ")";
  return text;
}

std::optional<DiagnosticRecord> check_tail_call_results(const TypingContext& ctx, TSNode node, std::string_view m) {
  const FunctionEntry* function = enclosing_function(ctx, node);
  if (!function) return std::nullopt;
  std::vector<ValType> callee;
  if (m == "return_call")
    callee = call_result_types(ctx, node);
  else if (m == "return_call_ref")
    callee = call_ref_result_types(ctx, node);
  else if (m == "return_call_indirect")
    callee = call_indirect_result_types(ctx, node);
  else
    return std::nullopt;
  if (std::any_of(callee.begin(), callee.end(), [](ValType t) { return t.kind == K::Unknown; })) return std::nullopt;

  std::vector<ValType> enclosing = function->results;
  if (std::optional<TSNode> field = ancestor_of_kind(node, "module_field_func"))
    enclosing = enclosing_function_results(ctx, *field, function->results);

  // The tables read "(ref func)" and the like as nullable types; the
  // callee's results are taken as written, so that non-null results compare
  // with the enclosing function's.
  const TypeEntry* callee_type = nullptr;
  const FunctionEntry* called = nullptr;
  std::optional<std::string_view> immediate = first_immediate(ctx, node);
  if (m == "return_call_ref") {
    if (immediate) callee_type = type_by_name_or_index(ctx.table, *immediate);
  } else if (m == "return_call") {
    called = immediate ? lookup_function(ctx.table, *immediate) : nullptr;
    if (called && called->type_index && *called->type_index < ctx.table.types.size())
      callee_type = &ctx.table.types[*called->type_index];
  } else {
    callee_type = call_indirect_type_entry(ctx, node);
  }
  if (callee_type) {
    callee = non_null_results(callee, callee_type->non_null_results);
  } else if (called) {
    // A function without a declared type: its own results.
    callee = non_null_results(callee, called->non_null_results);
  } else if (m == "return_call_indirect") {
    // An inline signature: the call's own results.
    callee = non_null_results(callee, written_non_null_results(node, ctx.text));
  }

  bool matches = callee.size() == enclosing.size();
  for (std::size_t i = 0; matches && i < callee.size(); ++i) matches = is_subtype(callee[i], enclosing[i], ctx.table);
  if (matches) return std::nullopt;

  std::string call = immediate ? fmt::format("{} {}", m, *immediate) : std::string(m);
  DiagnosticRecord record;
  record.message = fmt::format("type mismatch: '{}' returns {} but enclosing function returns {}", call,
                               format_type_list(callee), format_type_list(enclosing));
  record.range = checked_node_range(node);
  record.code = TYPE_MISMATCH;
  return record;
}

void check_catch_clause(TypeChecker& checker, const TypingContext& ctx, TSNode node) {
  std::optional<std::string_view> word;
  std::vector<std::string_view> immediates;
  for_each_child(node, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (kind == "index" || kind == "identifier") {
      immediates.push_back(trimmed(ctx, child));
    } else if (!word && is_one_of(kind, {"catch", "catch_ref", "catch_all", "catch_all_ref"})) {
      word = kind;
    }
  });
  if (!word) return;

  std::vector<ValType> carried;
  std::optional<std::string_view> label;
  if (*word == "catch" || *word == "catch_ref") {
    if (immediates.empty()) return;
    const TagEntry* tag = tag_by_name_or_literal(ctx.table, immediates[0]);
    if (!tag) return;
    carried = tag->params;
    if (*word == "catch_ref") carried.push_back(K::Unknown);
    if (immediates.size() < 2) return;
    label = immediates[1];
  } else {
    if (*word == "catch_all_ref") carried.push_back(K::Unknown);
    if (immediates.empty()) return;
    label = immediates[0];
  }

  std::optional<std::size_t> depth = catch_label_depth(checker, node, *label);
  if (!depth) return;
  std::optional<std::vector<ValType>> types = label_types(checker, *depth);
  if (!types) return;
  bool mismatch = types->size() != carried.size();
  for (std::size_t i = 0; !mismatch && i < carried.size(); ++i)
    mismatch = !is_subtype(carried[i], (*types)[i], ctx.table);
  if (mismatch) report_fixed(checker, node, "type mismatch", TYPE_MISMATCH);
}

void begin_legacy_catch(TypeChecker& checker, const TypingContext& ctx, TSNode token) {
  if (node_kind(token) == "catch_all") {
    begin_arm(checker, token, {});
    return;
  }
  // "catch" is followed by the tag; an arm whose tag is not found is not typed.
  TSNode tag_node = ts_node_next_named_sibling(token);
  const TagEntry* tag = !ts_node_is_null(tag_node) && node_kind(tag_node) == "index"
                            ? tag_by_name_or_literal(ctx.table, trimmed(ctx, tag_node))
                            : nullptr;
  begin_arm(checker, token, tag ? tag->params : std::vector<ValType>{});
  if (!tag) mark_unreachable(checker);
}

void check_instruction(TypeChecker& checker, const TypingContext& ctx, TSNode node, std::string_view m) {
  if (is_one_of(m, {"return_call", "return_call_ref", "return_call_indirect"})) {
    std::vector<ValType> operands = instruction_operands(ctx, node, m);
    if (!operands.empty()) pop_operands(checker, operands, node, m);
    if (std::optional<DiagnosticRecord> finding = check_tail_call_results(ctx, node, m))
      checker.diagnostics.push_back(std::move(*finding));
    mark_unreachable(checker);
    return;
  }
  if (m == "br") {
    if (auto d = resolve_branch_label(checker, ctx, node)) pop_label_types(checker, *d, node, m);
    mark_unreachable(checker);
    return;
  }
  if (m == "br_if") {
    pop_expect(checker, K::I32, node);
    if (auto d = resolve_branch_label(checker, ctx, node)) {
      if (auto types = pop_label_types(checker, *d, node, m)) push_all(checker, *types);
    }
    return;
  }
  if (m == "br_on_null") {
    ValType r = pop_operand(checker).value_or(K::Unknown);
    if (auto d = resolve_branch_label(checker, ctx, node)) {
      if (auto types = pop_label_types(checker, *d, node, m)) push_all(checker, *types);
    }
    push_operand(checker, as_non_nullable(r));
    return;
  }
  if (m == "br_on_non_null") {
    pop_expect(checker, K::Unknown, node);
    if (auto d = resolve_branch_label(checker, ctx, node)) {
      std::optional<std::vector<ValType>> types = label_types(checker, *d);
      if (types && !types->empty()) {
        types->pop_back();
        pop_operands(checker, *types, node, m);
        push_all(checker, *types);
      }
    }
    return;
  }
  if (m == "br_on_cast" || m == "br_on_cast_fail") {
    check_cast_branch(checker, ctx, node, m);
    return;
  }
  if (m == "br_table") {
    check_br_table(checker, ctx, node, m);
    return;
  }
  if (ends_reachability(m)) {
    if (m == "return") {
      if (!checker.frames.empty()) {
        std::vector<ValType> results = checker.frames.front().results;
        pop_operands(checker, results, node, "return");
      }
    } else if (m == "throw" || m == "throw_ref") {
      std::vector<ValType> operands = instruction_operands(ctx, node, m);
      if (!operands.empty()) pop_operands(checker, operands, node, m);
    }
    mark_unreachable(checker);
    return;
  }
  if (m == "select" && !select_annotation_type(ctx, node)) {
    check_untyped_select(checker, node);
    return;
  }
  if (m == "ref.as_non_null") {
    ValType r = pop_operand(checker).value_or(K::Unknown);
    push_operand(checker, as_non_nullable(r));
    return;
  }
  check_default(checker, ctx, node, m);
}

}  // namespace quarnel
