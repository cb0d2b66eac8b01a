#include "diagnostics_core/semantic_types.h"

#include <algorithm>
#include <initializer_list>

#include "diagnostics_core/arity.h"
#include "diagnostics_core/subtype.h"
#include "parser/literals.h"
#include "utils/node.h"
#include "utils/text.h"

namespace quarnel {

namespace {

using K = ValType::Kind;

bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

bool is_one_of(std::string_view m, std::initializer_list<std::string_view> words) {
  return std::find(words.begin(), words.end(), m) != words.end();
}

bool ends_with_any(std::string_view m, std::initializer_list<std::string_view> suffixes) {
  for (std::string_view s : suffixes)
    if (m.ends_with(s)) return true;
  return false;
}

bool contains_any(std::string_view m, std::initializer_list<std::string_view> parts) {
  for (std::string_view p : parts)
    if (contains(m, p)) return true;
  return false;
}

std::string_view trimmed(const TypingContext& ctx, TSNode node) { return trim(node_text(node, ctx.text)); }

bool is_immediate_kind(std::string_view kind) { return kind == "index" || kind == "identifier"; }

bool starts_with_op(std::string_view kind) { return kind.starts_with("op_"); }

// The trimmed text of the node's first direct "index" or "identifier" child.
std::optional<std::string_view> own_immediate(const TypingContext& ctx, TSNode node) {
  std::optional<std::string_view> text;
  for_each_child(node, [&](TSNode child) {
    if (!is_immediate_kind(node_kind(child))) return true;
    text = trimmed(ctx, child);
    return false;
  });
  return text;
}

// A position read as a plain decimal number, below `size`.
std::optional<std::uint64_t> decimal_position(std::string_view text, std::size_t size) {
  std::optional<std::uint64_t> n = parse_decimal_u64(text);
  if (!n || *n >= size) return std::nullopt;
  return n;
}

// A position read with parse_int_literal (hexadecimal and "_" allowed), below `size`.
std::optional<std::uint64_t> literal_position(std::string_view text, std::size_t size) {
  std::optional<std::uint64_t> n = parse_int_literal(text);
  if (!n || *n >= size) return std::nullopt;
  return n;
}

const std::vector<ValType>* function_params_of(const TypeEntry* type) {
  if (!type) return nullptr;
  const auto* func = type->composite.as_func();
  return func ? &func->params : nullptr;
}

ValType packed_as_i32(ValType t) { return (t.kind == K::I8 || t.kind == K::I16) ? ValType(K::I32) : t; }

// The parameters of the tag named by the text: a "$" name, else a plain
// decimal position.
const TagEntry* tag_by_name_or_decimal(const SymbolTable& table, std::string_view text) {
  if (const TagEntry* tag = tag_by_name(table, text)) return tag;
  if (auto n = decimal_position(text, table.tags.size())) return &table.tags[*n];
  return nullptr;
}

struct Signature {
  std::vector<ValType> params;
  std::vector<ValType> results;
};

// The type named by the call's type use, or else by its first index.
const TypeEntry* call_indirect_declared_type(const TypingContext& ctx, TSNode node) {
  if (std::optional<TSNode> type_use = find_child_by_kind(node, "type_use")) return type_use_entry(ctx, *type_use);
  if (std::optional<TSNode> index = find_child_by_kind(node, "index"))
    return type_by_name_or_index(ctx.table, trimmed(ctx, *index));
  return nullptr;
}

Signature call_indirect_signature(const TypingContext& ctx, TSNode node) {
  std::optional<TSNode> type_use = find_child_by_kind(node, "type_use");
  if (const TypeEntry* declared = call_indirect_type_entry(ctx, node)) {
    const auto* func = declared->composite.as_func();
    return {func->params, func->results};
  }
  if (type_use) {
    if (std::optional<std::string_view> text = own_immediate(ctx, *type_use)) {
      if (std::optional<std::uint64_t> n = parse_decimal_u64(*text); n && *n >= ctx.table.types.size()) {
        if (std::optional<FuncSignature> implicit = implicit_signature(ctx.table, *n))
          return {std::move(implicit->params), std::move(implicit->results)};
      }
    }
  }
  Signature inline_signature;
  for_each_child(node, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (kind == "func_type_params_many") {
      auto types = value_types_of_group(ctx, child);
      inline_signature.params.insert(inline_signature.params.end(), types.begin(), types.end());
    } else if (kind == "func_type_results") {
      auto types = value_types_of_group(ctx, child);
      inline_signature.results.insert(inline_signature.results.end(), types.begin(), types.end());
    }
  });
  return inline_signature;
}

}  // namespace

std::optional<std::string_view> first_immediate(const TypingContext& ctx, TSNode node) {
  std::optional<std::string_view> found;
  for_each_child(node, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (is_immediate_kind(kind)) {
      found = trimmed(ctx, child);
      return false;
    }
    if (kind == "type_use" || starts_with_op(kind)) {
      for_each_child(child, [&](TSNode inner) {
        if (!is_immediate_kind(node_kind(inner))) return true;
        found = trimmed(ctx, inner);
        return false;
      });
      if (found) return false;
    }
    return true;
  });
  return found;
}

std::vector<std::string_view> collect_immediates(const TypingContext& ctx, TSNode node) {
  std::vector<std::string_view> found;
  auto walk = [&](auto&& self, TSNode parent) -> void {
    for_each_child(parent, [&](TSNode child) {
      std::string_view kind = node_kind(child);
      if (is_immediate_kind(kind))
        found.push_back(trimmed(ctx, child));
      else if (starts_with_op(kind))
        self(self, child);
    });
  };
  walk(walk, node);
  return found;
}

std::uint64_t fixed_length_immediate(const TypingContext& ctx, TSNode node) {
  bool seen_index = false;
  std::optional<std::uint64_t> length;
  bool done = false;
  auto walk = [&](auto&& self, TSNode parent) -> void {
    for_each_child(parent, [&](TSNode child) {
      if (done) return false;
      std::string_view kind = node_kind(child);
      if (is_immediate_kind(kind)) {
        seen_index = true;
      } else if (kind == "nat" && seen_index) {
        length = parse_decimal_u64(trimmed(ctx, child));
        done = true;
        return false;
      } else if (starts_with_op(kind)) {
        self(self, child);
      }
      return !done;
    });
  };
  walk(walk, node);
  return length.value_or(0);
}

const FunctionEntry* lookup_function(const SymbolTable& table, std::string_view text) {
  if (const FunctionEntry* f = function_by_name(table, text)) return f;
  if (auto n = decimal_position(text, table.functions.size())) return &table.functions[*n];
  return nullptr;
}

const TypeEntry* type_by_name_or_literal(const SymbolTable& table, std::string_view text) {
  if (const TypeEntry* t = type_by_name(table, text)) return t;
  if (auto n = literal_position(text, table.types.size())) return &table.types[*n];
  return nullptr;
}

const TableEntry* table_by_name_or_literal(const SymbolTable& table, std::string_view text) {
  if (const TableEntry* t = table_by_name(table, text)) return t;
  if (auto n = literal_position(text, table.tables.size())) return &table.tables[*n];
  return nullptr;
}

const ElemEntry* elem_by_name_or_literal(const SymbolTable& table, std::string_view text) {
  if (const ElemEntry* e = elem_by_name(table, text)) return e;
  if (auto n = literal_position(text, table.elems.size())) return &table.elems[*n];
  return nullptr;
}

const TagEntry* tag_by_name_or_literal(const SymbolTable& table, std::string_view text) {
  if (const TagEntry* t = tag_by_name(table, text)) return t;
  if (auto n = literal_position(text, table.tags.size())) return &table.tags[*n];
  return nullptr;
}

const TypeEntry* immediate_type_entry(const TypingContext& ctx, TSNode node) {
  std::optional<std::string_view> text = first_immediate(ctx, node);
  if (!text) return nullptr;
  return type_by_name_or_literal(ctx.table, *text);
}

ValType array_element_operand(const TypingContext& ctx, TSNode node) {
  const TypeEntry* type = immediate_type_entry(ctx, node);
  if (!type) return K::Unknown;
  const auto* array = type->composite.as_array();
  if (!array) return K::Unknown;
  return packed_as_i32(array->element);
}

namespace {

// The table that the text names, else the first table; null without tables.
const TableEntry* table_or_first(const SymbolTable& table, std::optional<std::string_view> text) {
  if (table.tables.empty()) return nullptr;
  if (text) {
    if (const TableEntry* t = table_by_name_or_literal(table, *text)) return t;
  }
  return &table.tables.front();
}

}  // namespace

const TableEntry* table_of_first_immediate(const TypingContext& ctx, TSNode node) {
  return table_or_first(ctx.table, first_immediate(ctx, node));
}

const TableEntry* table_of_leading_immediate(const TypingContext& ctx, TSNode node) {
  if (ctx.table.tables.empty()) return nullptr;
  std::vector<std::string_view> immediates = collect_immediates(ctx, node);
  if (immediates.size() >= 2) {
    std::string_view first = immediates.front();
    if (const TableEntry* t = table_by_name(ctx.table, first)) return t;
    if (std::optional<std::uint64_t> n = parse_int_literal(first)) {
      if (*n >= ctx.table.tables.size()) return nullptr;
      return &ctx.table.tables[*n];
    }
  }
  return &ctx.table.tables.front();
}

ValType table_index_type(const TypingContext& ctx, TSNode node) {
  const TableEntry* t = table_of_first_immediate(ctx, node);
  return t && t->table64 ? K::I64 : K::I32;
}

ValType table_element_type(const TypingContext& ctx, TSNode node) {
  const TableEntry* t = table_of_first_immediate(ctx, node);
  return t ? t->element_type : ValType(K::Funcref);
}

namespace {

// The address type of the memory an immediate names (by name, else by
// position); of the first memory without an immediate or when it names none;
// i32 in a module without memories.
ValType address_type_of(const SymbolTable& table, std::optional<std::string_view> text) {
  const auto& memories = table.memories;
  if (memories.empty()) return K::I32;
  const MemoryEntry* memory = nullptr;
  if (text) {
    memory = memory_by_name(table, *text);
    if (!memory) {
      if (auto n = literal_position(*text, memories.size())) memory = &memories[*n];
    }
  }
  if (!memory) memory = &memories.front();
  return memory->memory64 ? K::I64 : K::I32;
}

}  // namespace

ValType memory_address_type(const TypingContext& ctx, TSNode node) {
  return address_type_of(ctx.table, first_immediate(ctx, node));
}

const FunctionEntry* enclosing_function(const TypingContext& ctx, TSNode node) {
  if (ctx.function) return ctx.function;
  return function_at_offset(ctx.table, ts_node_start_point(node).row, ts_node_start_byte(node));
}

std::optional<ValType> local_type(const TypingContext& ctx, TSNode node) {
  if (ts_node_is_null(node)) return std::nullopt;
  const FunctionEntry* function = enclosing_function(ctx, node);
  if (!function) return std::nullopt;
  std::optional<std::string_view> text = first_immediate(ctx, node);
  if (!text) return std::nullopt;
  std::string storage;
  const std::string_view key = identifier_key(*text, storage);
  auto strip = [](std::string_view s) { return s.starts_with('$') ? s.substr(1) : s; };
  auto matches = [&](const Variable& v) {
    if (!v.name) return false;
    return strip(*v.name) == strip(key) || *v.name == key;
  };
  for (const Variable& p : function->params)
    if (matches(p)) return p.value_type;
  for (const Variable& l : function->locals)
    if (matches(l)) return l.value_type;
  if (std::optional<std::uint64_t> n = parse_decimal_u64(*text)) {
    std::uint64_t params = function->params.size();
    if (*n < params) return function->params[*n].value_type;
    if (*n - params < function->locals.size()) return function->locals[*n - params].value_type;
  }
  return std::nullopt;
}

std::optional<ValType> global_value_type(const TypingContext& ctx, TSNode node) {
  std::optional<std::string_view> text = first_immediate(ctx, node);
  if (!text) return std::nullopt;
  if (const GlobalEntry* g = global_by_name(ctx.table, *text)) return g->value_type;
  if (auto n = decimal_position(*text, ctx.table.globals.size())) return ctx.table.globals[*n].value_type;
  return std::nullopt;
}

std::optional<ValType> numeric_prefix_type(std::string_view m) {
  if (m.starts_with("i32.")) return K::I32;
  if (m.starts_with("i64.")) return K::I64;
  if (m.starts_with("f32.")) return K::F32;
  if (m.starts_with("f64.")) return K::F64;
  if (m.starts_with("v128.")) return K::V128;
  return std::nullopt;
}

bool is_simd_shape_op(std::string_view m) { return contains_any(m, {"x2.", "x4.", "x8.", "x16."}); }

ValType simd_lane_type(std::string_view m) {
  if (m.starts_with("i64x2.")) return K::I64;
  if (m.starts_with("f32x4.")) return K::F32;
  if (m.starts_with("f64x2.")) return K::F64;
  return K::I32;
}

std::optional<ValType> written_ref_type(const TypingContext& ctx, TSNode node) {
  std::string_view kind = node_kind(node);
  if (kind == "ref_type_ref" || kind == "ref_type") return resolve_ref_type(node, ctx.text, ctx.table);
  if (kind == "ref_kind") {
    std::optional<K> heap = heap_type_kind(trimmed(ctx, node));
    return heap ? ValType::abstract(*heap, false) : ValType(K::Unknown);
  }
  if (kind == "index" || kind == "identifier") {
    const TypeEntry* type = type_by_name_or_literal(ctx.table, trimmed(ctx, node));
    return type && type->index < UNRESOLVED_TYPE_INDEX ? ValType::ref(static_cast<std::uint32_t>(type->index))
                                                       : ValType(K::Unknown);
  }
  if (kind.ends_with("ref")) return parse_value_type(trimmed(ctx, node)).value_or(K::Unknown);
  return std::nullopt;
}

std::vector<ValType> written_ref_types(const TypingContext& ctx, TSNode node, std::size_t skip) {
  std::vector<ValType> types;
  std::size_t skipped = 0;
  auto visit = [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (skipped < skip && (kind == "index" || kind == "identifier")) {
      ++skipped;
      return;
    }
    if (skipped < skip) return;
    if (std::optional<ValType> type = written_ref_type(ctx, child)) types.push_back(*type);
  };
  for_each_child(node, [&](TSNode child) {
    if (node_kind(child).starts_with("op_"))
      for_each_child(child, visit);
    else
      visit(child);
  });
  return types;
}

std::optional<ValType> cast_target_type(const TypingContext& ctx, TSNode node) {
  std::vector<ValType> written = written_ref_types(ctx, node, 0);
  if (written.empty()) return std::nullopt;
  // The older "ref.cast_null ht" holds null.
  if (first_word(node_text(node, ctx.text)) == "ref.cast_null") return written.front().with_nullable(true);
  return written.front();
}

std::optional<ValType> named_field_type(const TypingContext& ctx, TSNode node) {
  std::vector<std::string_view> immediates = collect_immediates(ctx, node);
  if (immediates.size() < 2) return std::nullopt;
  const TypeEntry* type = type_by_name_or_literal(ctx.table, immediates[0]);
  const auto* st = type ? type->composite.as_struct() : nullptr;
  if (!st) return std::nullopt;
  if (immediates[1].starts_with('$')) {
    if (std::optional<std::size_t> i = field_by_name(*st, immediates[1])) return packed_as_i32(st->fields[*i].value_type);
  } else if (auto n = literal_position(immediates[1], st->fields.size())) {
    return packed_as_i32(st->fields[*n].value_type);
  }
  return std::nullopt;
}

std::optional<std::vector<ValType>> select_annotation_types(const TypingContext& ctx, TSNode node) {
  std::optional<TSNode> op = find_child_by_kind(node, "op_select");
  if (!op) return std::nullopt;
  std::optional<std::vector<ValType>> types;
  for_each_child(*op, [&](TSNode results) {
    if (node_kind(results) != "func_type_results") return;
    std::vector<ValType> group = value_types_of_group(ctx, results);
    if (!types) types.emplace();
    types->insert(types->end(), group.begin(), group.end());
  });
  return types;
}

std::optional<ValType> select_annotation_type(const TypingContext& ctx, TSNode node) {
  std::optional<std::vector<ValType>> types = select_annotation_types(ctx, node);
  if (!types) return std::nullopt;
  return types->size() == 1 ? types->front() : ValType(K::Unknown);
}

std::vector<ValType> value_types_of_group(const TypingContext& ctx, TSNode group) {
  std::vector<ValType> types;
  for_each_child(group, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (kind == "ref_type") {
      types.push_back(resolve_ref_type(child, ctx.text, ctx.table));
    } else if (kind == "value_type") {
      if (std::optional<ValType> t = parse_value_type(trimmed(ctx, child)))
        types.push_back(*t);
      else
        types.push_back(resolve_ref_type(child, ctx.text, ctx.table));
    }
  });
  return types;
}

const TypeEntry* type_use_entry(const TypingContext& ctx, TSNode type_use) {
  std::optional<std::string_view> text = own_immediate(ctx, type_use);
  if (!text) return nullptr;
  if (const TypeEntry* t = type_by_name(ctx.table, *text)) return t;
  if (auto n = decimal_position(*text, ctx.table.types.size())) return &ctx.table.types[*n];
  return nullptr;
}

const TypeEntry* call_indirect_type_entry(const TypingContext& ctx, TSNode node) {
  const TypeEntry* declared = call_indirect_declared_type(ctx, node);
  return declared && declared->composite.as_func() ? declared : nullptr;
}

std::vector<ValType> call_indirect_operand_types(const TypingContext& ctx, TSNode node) {
  std::vector<ValType> types = call_indirect_signature(ctx, node).params;
  // The table is named by the call's own index, never by its type use's.
  const TableEntry* table = table_or_first(ctx.table, own_immediate(ctx, node));
  types.push_back(table && table->table64 ? K::I64 : K::I32);
  return types;
}

std::vector<ValType> call_indirect_result_types(const TypingContext& ctx, TSNode node) {
  return call_indirect_signature(ctx, node).results;
}

std::optional<std::vector<ValType>> operand_types(const TypingContext& ctx, TSNode node, std::string_view m) {
  using List = std::vector<ValType>;
  const ValType unknown = K::Unknown;
  const ValType i32 = K::I32;
  const ValType i64 = K::I64;
  const ValType v128 = K::V128;

  if (is_one_of(m, {"i32.const", "i64.const", "f32.const", "f64.const", "v128.const", "nop", "unreachable"}))
    return List{};
  if (m == "drop") return List{unknown};
  if (m == "select") {
    ValType t = select_annotation_type(ctx, node).value_or(K::Unknown);
    return List{t, t, i32};
  }
  if (m == "local.get" || m == "global.get") return List{};
  if (m == "local.set" || m == "local.tee") return List{local_type(ctx, node).value_or(K::Unknown)};
  if (m == "global.set") return List{global_value_type(ctx, node).value_or(K::Unknown)};
  if (m == "call" || m == "return_call") {
    std::optional<std::string_view> text = first_immediate(ctx, node);
    if (!text) return std::nullopt;
    const FunctionEntry* f = lookup_function(ctx.table, *text);
    if (!f) return std::nullopt;
    return param_types(*f);
  }
  if (m == "call_ref" || m == "return_call_ref") {
    std::optional<std::string_view> text = first_immediate(ctx, node);
    const TypeEntry* type = text ? type_by_name_or_index(ctx.table, *text) : nullptr;
    const std::vector<ValType>* params = function_params_of(type);
    if (!params) return std::nullopt;
    List types = *params;
    types.push_back(ValType::ref_null(static_cast<std::uint32_t>(type->index)));
    return types;
  }
  if (is_one_of(m, {"i32.wrap_i64", "f32.convert_i64_s", "f32.convert_i64_u", "f64.convert_i64_s",
                    "f64.convert_i64_u", "f64.reinterpret_i64"}))
    return List{i64};
  if (is_one_of(m, {"i64.extend_i32_s", "i64.extend_i32_u", "f32.convert_i32_s", "f32.convert_i32_u",
                    "f64.convert_i32_s", "f64.convert_i32_u", "f32.reinterpret_i32"}))
    return List{i32};
  if (is_one_of(m, {"i32.trunc_f32_s", "i32.trunc_f32_u", "i32.trunc_sat_f32_s", "i32.trunc_sat_f32_u",
                    "i64.trunc_f32_s", "i64.trunc_f32_u", "i64.trunc_sat_f32_s", "i64.trunc_sat_f32_u",
                    "f64.promote_f32", "i32.reinterpret_f32"}))
    return List{ValType(K::F32)};
  if (is_one_of(m, {"i32.trunc_f64_s", "i32.trunc_f64_u", "i32.trunc_sat_f64_s", "i32.trunc_sat_f64_u",
                    "i64.trunc_f64_s", "i64.trunc_f64_u", "i64.trunc_sat_f64_s", "i64.trunc_sat_f64_u",
                    "f32.demote_f64", "i64.reinterpret_f64"}))
    return List{ValType(K::F64)};
  if (is_one_of(m, {"v128.and", "v128.or", "v128.xor", "v128.andnot"})) return List{v128, v128};
  if (m == "v128.bitselect") return List{v128, v128, v128};
  if (m == "v128.not" || m == "v128.any_true") return List{v128};
  if (is_simd_shape_op(m)) {
    ValType lane = simd_lane_type(m);
    if (m.ends_with(".splat")) return List{lane};
    if (contains(m, ".extract_lane")) return List{v128};
    if (contains(m, ".replace_lane")) return List{v128, lane};
    if (ends_with_any(m, {".all_true", ".bitmask"})) return List{v128};
    if (ends_with_any(m, {".shl", ".shr_s", ".shr_u"})) return List{v128, i32};
    if (ends_with_any(m, {".neg", ".abs", ".not", ".popcnt", ".ceil", ".floor", ".trunc", ".nearest", ".sqrt"}))
      return List{v128};
    if (contains_any(m, {".trunc_sat_", ".extend_low_", ".extend_high_", ".convert_", ".promote_low_", ".demote_",
                         ".extadd_pairwise_"}))
      return List{v128};
    if (contains_any(m, {".relaxed_madd", ".relaxed_nmadd", ".relaxed_laneselect", ".relaxed_dot_i8x16_i7x16_add"}))
      return List{v128, v128, v128};
    if (contains(m, ".relaxed_trunc")) return List{v128};
    return List{v128, v128};
  }
  if (contains(m, "_lane") && (m.starts_with("v128.load") || m.starts_with("v128.store")))
    return List{memory_address_type(ctx, node), v128};
  if (contains(m, ".load")) return List{memory_address_type(ctx, node)};
  if (contains(m, ".store"))
    return List{memory_address_type(ctx, node), numeric_prefix_type(m).value_or(K::Unknown)};
  if (m == "memory.size") return List{};
  if (m == "memory.grow") return List{memory_address_type(ctx, node)};
  if (m == "ref.null" || m == "ref.func") return List{};
  if (m == "ref.is_null") return List{unknown};
  if (m == "ref.eq") return List{ValType(K::Eqref), ValType(K::Eqref)};
  if (m == "ref.i31") return List{i32};
  if (m == "i31.get_s" || m == "i31.get_u") return List{ValType(K::I31ref)};
  if (m == "any.convert_extern") return List{ValType(K::Externref)};
  if (m == "extern.convert_any") return List{ValType(K::Anyref)};
  if (m.starts_with("struct.") || m.starts_with("array.")) {
    // The instruction's own type: a reference to it (null admitted), its
    // element or the field its second immediate names, read unpacked.
    const TypeEntry* type = immediate_type_entry(ctx, node);
    const ValType self = type && type->index < UNRESOLVED_TYPE_INDEX
                             ? ValType::ref_null(static_cast<std::uint32_t>(type->index))
                             : unknown;
    const CompositeType::Array* array = type ? type->composite.as_array() : nullptr;
    const ValType element = array ? packed_as_i32(array->element) : unknown;
    if (is_one_of(m, {"struct.get", "struct.get_s", "struct.get_u"})) return List{self};
    if (m == "struct.set") return List{self, named_field_type(ctx, node).value_or(unknown)};
    if (m == "struct.new") {
      const CompositeType::Struct* fields = type ? type->composite.as_struct() : nullptr;
      if (!fields) return std::nullopt;
      List types;
      for (const FieldType& field : fields->fields) types.push_back(packed_as_i32(field.value_type));
      return types;
    }
    if (m == "struct.new_default") return List{};
    if (m == "array.new") return List{element, i32};
    if (m == "array.new_default") return List{i32};
    if (is_one_of(m, {"array.get", "array.get_s", "array.get_u"})) return List{self, i32};
    if (m == "array.set") return List{self, i32, element};
    if (m == "array.len") return List{ValType(K::Arrayref)};
    if (m == "array.fill") return List{self, i32, element, i32};
    if (m == "array.copy") {
      std::vector<std::string_view> immediates = collect_immediates(ctx, node);
      const TypeEntry* source = immediates.size() >= 2 ? type_by_name_or_literal(ctx.table, immediates[1]) : nullptr;
      const ValType from = source && source->index < UNRESOLVED_TYPE_INDEX
                               ? ValType::ref_null(static_cast<std::uint32_t>(source->index))
                               : unknown;
      return List{self, i32, from, i32, i32};
    }
    if (m == "array.new_fixed")  // the checker pops these with pop_repeated, never through this list
      return List(static_cast<std::size_t>(fixed_length_immediate(ctx, node)), element);
    if (m == "array.new_data" || m == "array.new_elem") return List{i32, i32};
    if (m == "array.init_data" || m == "array.init_elem") return List{self, i32, i32, i32};
  }
  if (is_one_of(m, {"ref.test", "ref.cast", "ref.cast_null"})) {
    // Any reference of the written type's hierarchy.
    std::optional<ValType> written = cast_target_type(ctx, node);
    std::optional<K> top = written ? heap_top(*written, ctx.table) : std::nullopt;
    return List{top ? ValType::abstract(*top, true) : unknown};
  }
  if (m == "throw") {
    std::optional<std::string_view> text = first_immediate(ctx, node);
    if (!text) return List{};
    const TagEntry* tag = tag_by_name_or_literal(ctx.table, *text);
    return tag ? tag->params : List{};
  }
  if (m == "throw_ref") return List{ValType(K::Exnref)};
  if (m == "memory.copy") {
    // Destination and source memories are both named or both the first; the
    // size is i64 only when both memories are 64-bit.
    std::vector<std::string_view> immediates = collect_immediates(ctx, node);
    std::optional<std::string_view> destination, source;
    if (immediates.size() >= 2) {
      destination = immediates[0];
      source = immediates[1];
    }
    ValType d = address_type_of(ctx.table, destination);
    ValType s = address_type_of(ctx.table, source);
    return List{d, s, d.kind == K::I64 && s.kind == K::I64 ? i64 : i32};
  }
  if (m == "memory.fill") {
    ValType a = memory_address_type(ctx, node);
    return List{a, i32, a};
  }
  if (m == "memory.init") {
    // A lone immediate is the data segment; the memory comes first of two.
    std::vector<std::string_view> immediates = collect_immediates(ctx, node);
    std::optional<std::string_view> memory;
    if (immediates.size() >= 2) memory = immediates[0];
    return List{address_type_of(ctx.table, memory), i32, i32};
  }
  if (m == "data.drop" || m == "elem.drop") return List{};
  if (m == "table.get") return List{table_index_type(ctx, node)};
  if (m == "table.set") return List{table_index_type(ctx, node), table_element_type(ctx, node)};
  if (m == "table.size") return List{};
  if (m == "table.grow") return List{table_element_type(ctx, node), table_index_type(ctx, node)};
  if (m == "table.fill") {
    ValType x = table_index_type(ctx, node);
    return List{x, table_element_type(ctx, node), x};
  }
  if (m == "table.copy") {
    std::vector<std::string_view> immediates = collect_immediates(ctx, node);
    const TableEntry* destination = nullptr;
    const TableEntry* source = nullptr;
    if (immediates.size() >= 2) {
      destination = table_by_name_or_literal(ctx.table, immediates[0]);
      source = table_by_name_or_literal(ctx.table, immediates[1]);
    } else if (!ctx.table.tables.empty()) {
      destination = source = &ctx.table.tables.front();
    }
    bool dst64 = destination && destination->table64;
    bool src64 = source && source->table64;
    return List{dst64 ? i64 : i32, src64 ? i64 : i32, dst64 && src64 ? i64 : i32};
  }
  if (m == "table.init") {
    const TableEntry* t = table_of_leading_immediate(ctx, node);
    return List{t && t->table64 ? i64 : i32, i32, i32};
  }
  if (m == "atomic.fence") return List{};
  // Atomic addresses follow the memory's address type, as plain loads do.
  if (m == "memory.atomic.wait32") return List{memory_address_type(ctx, node), i32, i64};
  if (m == "memory.atomic.wait64") return List{memory_address_type(ctx, node), i64, i64};
  if (m == "memory.atomic.notify") return List{memory_address_type(ctx, node), i32};
  std::optional<ValType> p = numeric_prefix_type(m);
  if (contains(m, ".atomic.rmw")) {
    if (!p) return std::nullopt;
    if (contains(m, "cmpxchg")) return List{memory_address_type(ctx, node), *p, *p};
    return List{memory_address_type(ctx, node), *p};
  }
  if (ends_with_any(m, {".add", ".sub", ".mul", ".div_s", ".div_u", ".rem_s", ".rem_u", ".and", ".or", ".xor",
                        ".shl", ".shr_s", ".shr_u", ".rotl", ".rotr", ".copysign", ".min", ".max", ".div", ".eq",
                        ".ne", ".lt_s", ".lt_u", ".gt_s", ".gt_u", ".le_s", ".le_u", ".ge_s", ".ge_u", ".lt", ".gt",
                        ".le", ".ge"})) {
    if (!p) return std::nullopt;
    return List{*p, *p};
  }
  if (ends_with_any(m, {".eqz", ".clz", ".ctz", ".popcnt", ".abs", ".neg", ".ceil", ".floor", ".trunc", ".nearest",
                        ".sqrt", ".extend8_s", ".extend16_s", ".extend32_s"})) {
    if (!p) return std::nullopt;
    return List{*p};
  }
  return std::nullopt;
}

std::vector<ValType> instruction_operands(const TypingContext& ctx, TSNode node, std::string_view m) {
  if (std::optional<std::vector<ValType>> types = operand_types(ctx, node, m)) return std::move(*types);
  std::size_t count = 0;
  if (const InstrArity* arity = lookup_instruction_arity(m)) {
    if (arity->operands.is_fixed()) {
      count = arity->operands.count;
    } else if (m == "call" || m == "return_call") {
      std::optional<std::string_view> text = first_immediate(ctx, node);
      const FunctionEntry* f = text ? lookup_function(ctx.table, *text) : nullptr;
      count = f ? f->params.size() : 0;
    } else if (is_one_of(m, {"call_ref", "return_call_ref", "call_indirect", "return_call_indirect"})) {
      std::optional<std::string_view> text = first_immediate(ctx, node);
      const std::vector<ValType>* params =
          function_params_of(text ? type_by_name_or_index(ctx.table, *text) : nullptr);
      count = params ? params->size() + 1 : 1;
    } else if (m == "struct.new") {
      std::optional<std::string_view> text = first_immediate(ctx, node);
      const TypeEntry* type = text ? type_by_name_or_index(ctx.table, *text) : nullptr;
      const auto* st = type ? type->composite.as_struct() : nullptr;
      count = st ? st->fields.size() : 0;
    } else if (m == "array.new_fixed") {
      count = static_cast<std::size_t>(fixed_length_immediate(ctx, node));
    } else if (m == "throw") {
      std::optional<std::string_view> text = first_immediate(ctx, node);
      const TagEntry* tag = text ? tag_by_name_or_decimal(ctx.table, *text) : nullptr;
      count = tag ? tag->params.size() : 0;
    } else if (m == "br_if") {
      count = 1;
    }
  } else if (auto simd = simd_arity(m)) {
    count = simd->first;
  }
  return std::vector<ValType>(count, ValType(K::Unknown));
}

std::vector<ValType> call_result_types(const TypingContext& ctx, TSNode node) {
  std::optional<std::string_view> text = first_immediate(ctx, node);
  if (!text) return {};
  const FunctionEntry* f = lookup_function(ctx.table, *text);
  return f ? f->results : std::vector<ValType>{};
}

std::vector<ValType> call_ref_result_types(const TypingContext& ctx, TSNode node) {
  std::optional<std::string_view> text = first_immediate(ctx, node);
  const TypeEntry* type = text ? type_by_name_or_index(ctx.table, *text) : nullptr;
  const auto* func = type ? type->composite.as_func() : nullptr;
  return func ? func->results : std::vector<ValType>{};
}

std::vector<ValType> result_types(const TypingContext& ctx, TSNode node, std::string_view m) {
  using List = std::vector<ValType>;
  const bool call_family =
      is_one_of(m, {"call", "call_ref", "return_call", "return_call_ref", "call_indirect", "return_call_indirect"});
  if (!call_family) {
    const InstrArity* arity = lookup_instruction_arity(m);
    if (arity && arity->results == 0) return List{};
  }
  if (m == "i32.const") return List{ValType(K::I32)};
  if (m == "i64.const") return List{ValType(K::I64)};
  if (m == "f32.const") return List{ValType(K::F32)};
  if (m == "f64.const") return List{ValType(K::F64)};
  if (m == "v128.const") return List{ValType(K::V128)};
  if (!is_simd_shape_op(m) && ends_with_any(m, {".eq", ".ne", ".lt_s", ".lt_u", ".gt_s", ".gt_u", ".le_s", ".le_u",
                                                ".ge_s", ".ge_u", ".lt", ".gt", ".le", ".ge", ".eqz"}))
    return List{ValType(K::I32)};
  if (is_one_of(m, {"i32.wrap_i64", "i32.trunc_f32_s", "i32.trunc_f32_u", "i32.trunc_f64_s", "i32.trunc_f64_u",
                    "i32.reinterpret_f32", "i32.trunc_sat_f32_s", "i32.trunc_sat_f32_u", "i32.trunc_sat_f64_s",
                    "i32.trunc_sat_f64_u", "i32.extend8_s", "i32.extend16_s"}))
    return List{ValType(K::I32)};
  if (is_one_of(m, {"i64.extend_i32_s", "i64.extend_i32_u", "i64.trunc_f32_s", "i64.trunc_f32_u", "i64.trunc_f64_s",
                    "i64.trunc_f64_u", "i64.reinterpret_f64", "i64.trunc_sat_f32_s", "i64.trunc_sat_f32_u",
                    "i64.trunc_sat_f64_s", "i64.trunc_sat_f64_u", "i64.extend8_s", "i64.extend16_s",
                    "i64.extend32_s"}))
    return List{ValType(K::I64)};
  if (is_one_of(m, {"f32.convert_i32_s", "f32.convert_i32_u", "f32.convert_i64_s", "f32.convert_i64_u",
                    "f32.demote_f64", "f32.reinterpret_i32"}))
    return List{ValType(K::F32)};
  if (is_one_of(m, {"f64.convert_i32_s", "f64.convert_i32_u", "f64.convert_i64_s", "f64.convert_i64_u",
                    "f64.promote_f32", "f64.reinterpret_i64"}))
    return List{ValType(K::F64)};
  if (contains(m, ".load")) {
    std::optional<ValType> p = numeric_prefix_type(m);
    return p ? List{*p} : List{};
  }
  if (contains(m, ".store")) return List{};
  if (m == "memory.size" || m == "memory.grow") return List{memory_address_type(ctx, node)};
  if (m == "local.get" || m == "local.tee") return List{local_type(ctx, node).value_or(K::Unknown)};
  if (m == "global.get") return List{global_value_type(ctx, node).value_or(K::Unknown)};
  if (m == "call" || m == "return_call") return call_result_types(ctx, node);
  if (m == "call_ref" || m == "return_call_ref") return call_ref_result_types(ctx, node);
  if (m == "call_indirect" || m == "return_call_indirect") return call_indirect_result_types(ctx, node);
  if (m == "table.get") return List{table_element_type(ctx, node)};
  if (m == "table.grow" || m == "table.size") return List{table_index_type(ctx, node)};
  if (is_one_of(m, {"drop", "local.set", "global.set", "return", "br", "unreachable", "nop"})) return List{};
  if (m == "ref.func") {
    std::optional<std::string_view> text = first_immediate(ctx, node);
    const FunctionEntry* f = nullptr;
    if (text) {
      f = function_by_name(ctx.table, *text);
      if (!f) {
        if (auto n = decimal_position(*text, ctx.table.functions.size())) f = &ctx.table.functions[*n];
      }
    }
    if (f && f->type_index && *f->type_index < UNRESOLVED_TYPE_INDEX)
      return List{ValType::ref(static_cast<std::uint32_t>(*f->type_index))};
    return List{ValType::abstract(K::Funcref, false)};
  }
  if (m == "ref.extern") return List{ValType(K::Externref)};
  if (m == "ref.is_null") return List{ValType(K::I32)};
  if (m == "select") return List{select_annotation_type(ctx, node).value_or(K::Unknown)};
  if (m == "br_if") return List{};
  if (m == "v128.any_true" || ends_with_any(m, {".all_true", ".bitmask"})) return List{ValType(K::I32)};
  if (ends_with_any(m, {".extract_lane_s", ".extract_lane_u", ".extract_lane"})) {
    if (m.starts_with("i8x") || m.starts_with("i16x") || m.starts_with("i32x")) return List{ValType(K::I32)};
    if (m.starts_with("i64x")) return List{ValType(K::I64)};
    if (m.starts_with("f32x")) return List{ValType(K::F32)};
    if (m.starts_with("f64x")) return List{ValType(K::F64)};
    return List{ValType(K::Unknown)};
  }
  if (is_one_of(m, {"struct.get", "struct.get_s", "struct.get_u"}))
    return List{named_field_type(ctx, node).value_or(K::Unknown)};
  if (is_one_of(m, {"array.get", "array.get_s", "array.get_u"})) {
    const TypeEntry* type = immediate_type_entry(ctx, node);
    const CompositeType::Array* array = type ? type->composite.as_array() : nullptr;
    return List{array ? packed_as_i32(array->element) : ValType(K::Unknown)};
  }
  if (m == "array.len" || m == "ref.test" || m == "i31.get_s" || m == "i31.get_u") return List{ValType(K::I32)};
  if (m == "ref.i31") return List{ValType::abstract(K::I31ref, false)};
  if (m == "ref.cast" || m == "ref.cast_null") return List{cast_target_type(ctx, node).value_or(K::Unknown)};
  if (m == "ref.null") {
    std::vector<ValType> written = written_ref_types(ctx, node, 0);
    return List{written.empty() ? ValType(K::Unknown) : written.front().with_nullable(true)};
  }
  if (is_one_of(m, {"struct.new", "struct.new_default", "array.new", "array.new_default", "array.new_fixed",
                    "array.new_data", "array.new_elem"})) {
    const TypeEntry* type = immediate_type_entry(ctx, node);
    if (!type) return List{ValType(K::Unknown)};
    return List{ValType::ref(static_cast<std::uint32_t>(type->index))};
  }
  return List{numeric_prefix_type(m).value_or(K::Unknown)};
}

}  // namespace quarnel
