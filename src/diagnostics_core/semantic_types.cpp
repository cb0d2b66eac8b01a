/*
 * Works out the static operand and result types of single instructions from their syntax-tree
 * nodes and the module's symbol table. Immediates are read as the trimmed text of "index" or
 * "identifier" children and looked up first by "$" name, then by position, some helpers accepting
 * only plain decimals and others any integer literal. operand_types and result_types first use the
 * catalogue row's fixed letter types, built once by fixed_types; rows marked "*" fall through to a
 * per-opcode switch that reads the node's immediates. When no list can be derived,
 * instruction_operands falls back to a count of Unknown entries taken from the row or from the
 * named function, type, tag or length. Unknown stands in wherever a name or position does not
 * resolve, so callers can keep going.
 */
#include "diagnostics_core/semantic_types.h"

#include <algorithm>

#include "diagnostics_core/arity.h"
#include "diagnostics_core/subtype.h"
#include "parser/literals.h"
#include "utils/node.h"
#include "utils/text.h"

namespace quarnel {

namespace {

using K = ValType::Kind;

std::string_view trimmed(const TypingContext& ctx, TSNode node) { return trim(node_text(node, ctx.text)); }

// The same pair of node kinds marks an immediate everywhere in this file, including
// written_ref_types.
bool is_immediate_kind(std::string_view kind) { return kind == "index" || kind == "identifier"; }

bool starts_with_op(std::string_view kind) { return kind.starts_with("op_"); }

// The trimmed text of the node's first direct "index" or "identifier" child.
std::optional<std::string_view> own_immediate(const TypingContext& ctx, TSNode node) {
  // Only direct children are searched, unlike first_immediate; the callback returns false after
  // the first match, which ends the walk there.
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
  // With size 3, "2" gives 2 while "3" and "$a" give nullopt.
  std::optional<std::uint64_t> n = parse_decimal_u64(text);
  if (!n || *n >= size) return std::nullopt;
  return n;
}

// A position read with parse_int_literal (hexadecimal and "_" allowed), below `size`.
std::optional<std::uint64_t> literal_position(std::string_view text, std::size_t size) {
  // With size 16, "0x0A" gives 10; a value equal to or above size gives nullopt.
  std::optional<std::uint64_t> n = parse_int_literal(text);
  if (!n || *n >= size) return std::nullopt;
  return n;
}

// Null for a missing type and for a struct or array type, so a call naming a non-function type
// counts as unresolved.
const std::vector<ValType>* function_params_of(const TypeEntry* type) {
  if (!type) return nullptr;
  const auto* func = type->composite.as_func();
  return func ? &func->params : nullptr;
}

// Packed i8 and i16 storage is read and written as i32 on the stack; any other type passes through
// unchanged.
ValType packed_as_i32(ValType t) { return (t.kind == K::I8 || t.kind == K::I16) ? ValType(K::I32) : t; }

// The parameters of the tag named by the text: a "$" name, else a plain
// decimal position.
const TagEntry* tag_by_name_or_decimal(const SymbolTable& table, std::string_view text) {
  // The name is tried first, so a "$" name never falls through to the position parse; used by the
  // count fallback of throw.
  if (const TagEntry* tag = tag_by_name(table, text)) return tag;
  if (auto n = decimal_position(text, table.tags.size())) return &table.tags[*n];
  return nullptr;
}

// The parameters and results of a call_indirect, whichever source they came from.
struct Signature {
  std::vector<ValType> params;
  std::vector<ValType> results;
};

// The type named by the call's type use, or else by its first index.
const TypeEntry* call_indirect_declared_type(const TypingContext& ctx, TSNode node) {
  // A type_use child wins over a bare index child even when both are present.
  if (std::optional<TSNode> type_use = find_child_by_kind(node, "type_use")) return type_use_entry(ctx, *type_use);
  if (std::optional<TSNode> index = find_child_by_kind(node, "index"))
    return type_by_name_or_index(ctx.table, trimmed(ctx, *index));
  return nullptr;
}

// Three sources are tried in order: a declared function type, an implicit signature for a type_use
// index past the defined types, then the inline param and result groups.
Signature call_indirect_signature(const TypingContext& ctx, TSNode node) {
  std::optional<TSNode> type_use = find_child_by_kind(node, "type_use");
  // call_indirect_type_entry returns only entries whose composite is a function, so as_func is
  // non-null here.
  if (const TypeEntry* declared = call_indirect_type_entry(ctx, node)) {
    const auto* func = declared->composite.as_func();
    return {func->params, func->results};
  }
  if (type_use) {
    if (std::optional<std::string_view> text = own_immediate(ctx, *type_use)) {
      // Only a decimal index at or past the count of defined types asks implicit_signature; an
      // index inside the table that names no function type falls through to the inline groups.
      if (std::optional<std::uint64_t> n = parse_decimal_u64(*text); n && *n >= ctx.table.types.size()) {
        if (std::optional<FuncSignature> implicit = implicit_signature(ctx.table, *n))
          return {std::move(implicit->params), std::move(implicit->results)};
      }
    }
  }
  // Groups are concatenated in source order: "(param i32) (param i64 f32)" gives i32, i64, f32.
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

// Searches direct children, and one level into type_use and op_ children, in source order; the
// first immediate met wins, so "call $f" gives "$f".
std::optional<std::string_view> first_immediate(const TypingContext& ctx, TSNode node) {
  std::optional<std::string_view> found;
  for_each_child(node, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (is_immediate_kind(kind)) {
      found = trimmed(ctx, child);
      return false;
    }
    // Returning true after an op_ or type_use child without an immediate moves on to later
    // siblings.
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

// Collects every immediate in document order, recursing through op_ children to any depth but not
// into type_use, so index 0 is always the first one written.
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
  // The lambda takes itself as a parameter because a generic lambda cannot name itself for
  // recursion.
  walk(walk, node);
  return found;
}

// Reads the first "nat" after an immediate has been seen, so "array.new_fixed $t 3" gives 3; a nat
// before any immediate is ignored and none at all gives 0.
std::uint64_t fixed_length_immediate(const TypingContext& ctx, TSNode node) {
  bool seen_index = false;
  std::optional<std::uint64_t> length;
  bool done = false;
  auto walk = [&](auto&& self, TSNode parent) -> void {
    for_each_child(parent, [&](TSNode child) {
      // An inner walk cannot end the outer ones by its return value, so the shared done flag makes
      // each enclosing for_each_child stop at its next child.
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

// The position is plain decimal only, as in ref.func's own lookup in result_types.
const FunctionEntry* lookup_function(const SymbolTable& table, std::string_view text) {
  if (const FunctionEntry* f = function_by_name(table, text)) return f;
  if (auto n = decimal_position(text, table.functions.size())) return &table.functions[*n];
  return nullptr;
}

// These four lookups take a name first, then a parse_int_literal position: with two types, "0x1"
// picks the second and "2" gives null.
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

// The type of the instruction's first immediate, which the struct and array instructions name.
const TypeEntry* immediate_type_entry(const TypingContext& ctx, TSNode node) {
  std::optional<std::string_view> text = first_immediate(ctx, node);
  if (!text) return nullptr;
  return type_by_name_or_literal(ctx.table, *text);
}

// Unknown when the immediate does not resolve or names a non-array type; packed elements come back
// as i32.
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
  // Null only without tables; text that resolves to nothing still yields the first table, so
  // "$missing" behaves as if no immediate were written.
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

// The first immediate names a table only when two or more immediates exist, so a lone immediate is
// never read as a table.
const TableEntry* table_of_leading_immediate(const TypingContext& ctx, TSNode node) {
  if (ctx.table.tables.empty()) return nullptr;
  std::vector<std::string_view> immediates = collect_immediates(ctx, node);
  if (immediates.size() >= 2) {
    std::string_view first = immediates.front();
    if (const TableEntry* t = table_by_name(ctx.table, first)) return t;
    // A numeric first immediate past the tables gives null rather than the first table, while an
    // unknown name falls to the first table.
    if (std::optional<std::uint64_t> n = parse_int_literal(first)) {
      if (*n >= ctx.table.tables.size()) return nullptr;
      return &ctx.table.tables[*n];
    }
  }
  return &ctx.table.tables.front();
}

// i64 only for a 64-bit table; no table at all gives i32.
ValType table_index_type(const TypingContext& ctx, TSNode node) {
  const TableEntry* t = table_of_first_immediate(ctx, node);
  return t && t->table64 ? K::I64 : K::I32;
}

// Funcref stands for the element type when the module has no tables.
ValType table_element_type(const TypingContext& ctx, TSNode node) {
  const TableEntry* t = table_of_first_immediate(ctx, node);
  return t ? t->element_type : ValType(K::Funcref);
}

namespace {

// The address type of the memory an immediate names (by name, else by
// position); of the first memory without an immediate or when it names none;
// i32 in a module without memories.
ValType address_type_of(const SymbolTable& table, std::optional<std::string_view> text) {
  // An unresolved name or out-of-range position falls back to the first memory, as an absent
  // immediate does.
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

// The context's function wins; otherwise the function is located from the node's start row and
// byte.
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
  // Names are compared both with and without a leading "$", so "$x" in the code matches a local
  // stored as "x" and the reverse.
  auto strip = [](std::string_view s) { return s.starts_with('$') ? s.substr(1) : s; };
  auto matches = [&](const Variable& v) {
    if (!v.name) return false;
    return strip(*v.name) == strip(key) || *v.name == key;
  };
  // Parameters are searched before locals, so a parameter hides a local of the same name.
  for (const Variable& p : function->params)
    if (matches(p)) return p.value_type;
  for (const Variable& l : function->locals)
    if (matches(l)) return l.value_type;
  // Positions count parameters first: with 2 params and 3 locals, index 3 gives locals[1] and
  // index 5 gives nullopt.
  if (std::optional<std::uint64_t> n = parse_decimal_u64(*text)) {
    std::uint64_t params = function->params.size();
    if (*n < params) return function->params[*n].value_type;
    if (*n - params < function->locals.size()) return function->locals[*n - params].value_type;
  }
  return std::nullopt;
}

// Globals are found by name or by a plain decimal position only.
std::optional<ValType> global_value_type(const TypingContext& ctx, TSNode node) {
  std::optional<std::string_view> text = first_immediate(ctx, node);
  if (!text) return std::nullopt;
  if (const GlobalEntry* g = global_by_name(ctx.table, *text)) return g->value_type;
  if (auto n = decimal_position(*text, ctx.table.globals.size())) return ctx.table.globals[*n].value_type;
  return std::nullopt;
}

// "i64.store8" gives i64; a mnemonic without one of these five prefixes gives nullopt.
std::optional<ValType> numeric_prefix_type(std::string_view m) {
  if (m.starts_with("i32.")) return K::I32;
  if (m.starts_with("i64.")) return K::I64;
  if (m.starts_with("f32.")) return K::F32;
  if (m.starts_with("f64.")) return K::F64;
  if (m.starts_with("v128.")) return K::V128;
  return std::nullopt;
}

// Nullopt means the node is not a type at all, so callers skip it; Unknown means it looks like a
// type but did not resolve.
std::optional<ValType> written_ref_type(const TypingContext& ctx, TSNode node) {
  std::string_view kind = node_kind(node);
  if (kind == "ref_type_ref" || kind == "ref_type") return resolve_ref_type(node, ctx.text, ctx.table);
  if (kind == "ref_kind") {
    std::optional<K> heap = heap_type_kind(trimmed(ctx, node));
    return heap ? ValType::abstract(*heap, false) : ValType(K::Unknown);
  }
  if (kind == "index" || kind == "identifier") {
    const TypeEntry* type = type_by_name_or_literal(ctx.table, trimmed(ctx, node));
    // A defined type named by index or identifier becomes a non-nullable reference to it.
    return type && type->index < UNRESOLVED_TYPE_INDEX ? ValType::ref(static_cast<std::uint32_t>(type->index))
                                                       : ValType(K::Unknown);
  }
  // Other kinds ending in "ref" are parsed as a value type from their text.
  if (kind.ends_with("ref")) return parse_value_type(trimmed(ctx, node)).value_or(K::Unknown);
  return std::nullopt;
}

// Skips the first `skip` immediates; while skipping, other children are dropped too, and op_
// children are opened one level.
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

// Only the first written type counts; the result is otherwise kept as written, including its
// nullability.
std::optional<ValType> cast_target_type(const TypingContext& ctx, TSNode node) {
  std::vector<ValType> written = written_ref_types(ctx, node, 0);
  if (written.empty()) return std::nullopt;
  // The older "ref.cast_null ht" holds null.
  if (first_word(node_text(node, ctx.text)) == "ref.cast_null") return written.front().with_nullable(true);
  return written.front();
}

// Needs two immediates, the struct type then the field; "struct.get $p 1" on fields (i8, f64)
// gives f64, and field 0 gives i32 because packed fields are unpacked.
std::optional<ValType> named_field_type(const TypingContext& ctx, TSNode node) {
  std::vector<std::string_view> immediates = collect_immediates(ctx, node);
  if (immediates.size() < 2) return std::nullopt;
  const TypeEntry* type = type_by_name_or_literal(ctx.table, immediates[0]);
  const auto* st = type ? type->composite.as_struct() : nullptr;
  if (!st) return std::nullopt;
  // A "$" field is found only by name; any other text only by literal position.
  if (immediates[1].starts_with('$')) {
    if (std::optional<std::size_t> i = field_by_name(*st, immediates[1])) return packed_as_i32(st->fields[*i].value_type);
  } else if (auto n = literal_position(immediates[1], st->fields.size())) {
    return packed_as_i32(st->fields[*n].value_type);
  }
  return std::nullopt;
}

// Nullopt means no result annotation; a results group that lists no types still gives an empty
// list, so an annotated select is told apart from an untyped one.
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
  // Exactly one annotated type is used; none or several give Unknown.
  return types->size() == 1 ? types->front() : ValType(K::Unknown);
}

std::vector<ValType> value_types_of_group(const TypingContext& ctx, TSNode group) {
  std::vector<ValType> types;
  for_each_child(group, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (kind == "ref_type") {
      types.push_back(resolve_ref_type(child, ctx.text, ctx.table));
    } else if (kind == "value_type") {
      // Text that parse_value_type rejects is resolved as a reference type instead.
      if (std::optional<ValType> t = parse_value_type(trimmed(ctx, child)))
        types.push_back(*t);
      else
        types.push_back(resolve_ref_type(child, ctx.text, ctx.table));
    }
  });
  return types;
}

// Unlike the literal helpers, the position here must be a plain decimal.
const TypeEntry* type_use_entry(const TypingContext& ctx, TSNode type_use) {
  std::optional<std::string_view> text = own_immediate(ctx, type_use);
  if (!text) return nullptr;
  if (const TypeEntry* t = type_by_name(ctx.table, *text)) return t;
  if (auto n = decimal_position(*text, ctx.table.types.size())) return &ctx.table.types[*n];
  return nullptr;
}

// Null for a declared type that is not a function, so callers then use the implicit or inline
// signature.
const TypeEntry* call_indirect_type_entry(const TypingContext& ctx, TSNode node) {
  const TypeEntry* declared = call_indirect_declared_type(ctx, node);
  return declared && declared->composite.as_func() ? declared : nullptr;
}

std::vector<ValType> call_indirect_operand_types(const TypingContext& ctx, TSNode node) {
  // The declared or inline parameters come first; the table index is the last operand, on top of
  // the stack.
  std::vector<ValType> types = call_indirect_signature(ctx, node).params;
  // The table is named by the call's own index, never by its type use's.
  const TableEntry* table = table_or_first(ctx.table, own_immediate(ctx, node));
  types.push_back(table && table->table64 ? K::I64 : K::I32);
  return types;
}

std::vector<ValType> call_indirect_result_types(const TypingContext& ctx, TSNode node) {
  return call_indirect_signature(ctx, node).results;
}

namespace {

// A type of a catalogue row's type list (instruction_catalogue.h).
ValType letter_type(char letter) {
  // 'N' is a non-nullable i31 reference; any letter not listed gives Unknown.
  switch (letter) {
    case 'i': return K::I32;
    case 'I': return K::I64;
    case 'f': return K::F32;
    case 'F': return K::F64;
    case 'v': return K::V128;
    case 'e': return K::Eqref;
    case '3': return K::I31ref;
    case 'x': return K::Externref;
    case 'a': return K::Anyref;
    case 'n': return K::Exnref;
    case 'r': return K::Arrayref;
    case 'u': return K::Funcref;
    case 'N': return ValType::abstract(K::I31ref, false);
    default: return K::Unknown;
  }
}

std::vector<ValType> letter_types(std::string_view letters) {
  std::vector<ValType> types;
  for (char letter : letters) types.push_back(letter_type(letter));
  return types;
}

}  // namespace

// The static vector is built on the first call, one entry per catalogue row, and indexed by
// instruction_id afterwards.
const FixedTypes& fixed_types(const InstructionFacts& facts) {
  // Every row's, made once; the relaxed rows the table does not list follow it.
  static const std::vector<FixedTypes> all = [] {
    std::vector<FixedTypes> out;
    for (InstructionId id = 0; id < instruction_count(); ++id) {
      const InstructionFacts& row = instruction_at(id);
      FixedTypes types;
      // "-" and "*" operand lists leave operands unset, which operand_types returns as is for "-"
      // and replaces by the per-opcode switch for "*".
      if (row.types.operands != "-" && row.types.operands != "*") types.operands = letter_types(row.types.operands);
      if (row.types.results != "*") types.results = letter_types(row.types.results);
      types.pushed = types.results;
      // Pushed types are padded to the row's result count: results "i" with a count of 2 push i32
      // then Unknown.
      if (types.pushed.size() < row.counts.results) types.pushed.resize(row.counts.results, ValType(K::Unknown));
      out.push_back(std::move(types));
    }
    return out;
  }();
  return all[instruction_id(facts)];
}

std::optional<std::vector<ValType>> operand_types(const TypingContext& ctx, TSNode node, std::string_view m) {
  const InstructionFacts* facts = find_instruction(m);
  return facts ? operand_types(ctx, node, *facts) : std::nullopt;
}

std::optional<std::vector<ValType>> operand_types(const TypingContext& ctx, TSNode node,
                                                  const InstructionFacts& facts) {
  using List = std::vector<ValType>;
  // Any row not marked "*" returns its fixed list, and a "-" row therefore returns nullopt, which
  // sends instruction_operands to its count fallback.
  if (const std::optional<List>& fixed = fixed_types(facts).operands; facts.types.operands != "*") return fixed;
  const ValType unknown = K::Unknown;
  const ValType i32 = K::I32;
  const ValType i64 = K::I64;
  const ValType v128 = K::V128;
  // The instruction's own type, for the struct and array instructions: a
  // reference to it (null admitted), its element or the field its second
  // immediate names, read unpacked.
  auto own_type = [&] { return immediate_type_entry(ctx, node); };
  // Operands of the instruction's own type admit null; an unresolved type gives Unknown.
  auto self_of = [&](const TypeEntry* type) {
    return type && type->index < UNRESOLVED_TYPE_INDEX ? ValType::ref_null(static_cast<std::uint32_t>(type->index))
                                                       : unknown;
  };
  auto element_of = [&](const TypeEntry* type) {
    const CompositeType::Array* array = type ? type->composite.as_array() : nullptr;
    return array ? packed_as_i32(array->element) : unknown;
  };
  switch (facts.opcode) {
    // Both values share the annotated type and the condition is i32; an untyped select leaves both
    // Unknown.
    case Opcode::Select: {
      ValType t = select_annotation_type(ctx, node).value_or(K::Unknown);
      return List{t, t, i32};
    }
    case Opcode::LocalSet:
    case Opcode::LocalTee:
      return List{local_type(ctx, node).value_or(K::Unknown)};
    case Opcode::GlobalSet:
      return List{global_value_type(ctx, node).value_or(K::Unknown)};
    case Opcode::Call:
    case Opcode::ReturnCall: {
      std::optional<std::string_view> text = first_immediate(ctx, node);
      if (!text) return std::nullopt;
      const FunctionEntry* f = lookup_function(ctx.table, *text);
      if (!f) return std::nullopt;
      return param_types(*f);
    }
    // The parameters are followed by a nullable reference to the function type, the callee on top
    // of the stack.
    case Opcode::CallRef:
    case Opcode::ReturnCallRef: {
      std::optional<std::string_view> text = first_immediate(ctx, node);
      const TypeEntry* type = text ? type_by_name_or_index(ctx.table, *text) : nullptr;
      const std::vector<ValType>* params = function_params_of(type);
      if (!params) return std::nullopt;
      List types = *params;
      types.push_back(ValType::ref_null(static_cast<std::uint32_t>(type->index)));
      return types;
    }
    case Opcode::LaneLoad:
      return List{memory_address_type(ctx, node), v128};
    case Opcode::Load:
      return List{memory_address_type(ctx, node)};
    case Opcode::Store:
      // The value has the mnemonic's prefix type: "f32.store" on a 64-bit memory gives i64, f32.
      return List{memory_address_type(ctx, node), numeric_prefix_type(facts.mnemonic).value_or(K::Unknown)};
    case Opcode::MemoryGrow:
      return List{memory_address_type(ctx, node)};
    case Opcode::StructGet:
      return List{self_of(own_type())};
    case Opcode::StructSet:
      return List{self_of(own_type()), named_field_type(ctx, node).value_or(unknown)};
    case Opcode::StructNew: {
      const TypeEntry* type = own_type();
      const CompositeType::Struct* fields = type ? type->composite.as_struct() : nullptr;
      if (!fields) return std::nullopt;
      List types;
      for (const FieldType& field : fields->fields) types.push_back(packed_as_i32(field.value_type));
      return types;
    }
    // The initial element value, then an i32 length.
    case Opcode::ArrayNew:
      return List{element_of(own_type()), i32};
    case Opcode::ArrayGet:
      return List{self_of(own_type()), i32};
    case Opcode::ArraySet: {
      const TypeEntry* type = own_type();
      return List{self_of(type), i32, element_of(type)};
    }
    case Opcode::ArrayFill: {
      const TypeEntry* type = own_type();
      return List{self_of(type), i32, element_of(type), i32};
    }
    // The order is destination array, destination index, source array, source index, length; the
    // source type comes from the second immediate.
    case Opcode::ArrayCopy: {
      std::vector<std::string_view> immediates = collect_immediates(ctx, node);
      const TypeEntry* source = immediates.size() >= 2 ? type_by_name_or_literal(ctx.table, immediates[1]) : nullptr;
      const ValType from = source && source->index < UNRESOLVED_TYPE_INDEX
                               ? ValType::ref_null(static_cast<std::uint32_t>(source->index))
                               : unknown;
      return List{self_of(own_type()), i32, from, i32, i32};
    }
    case Opcode::ArrayNewFixed:  // the checker pops these with pop_repeated, never through this list
      return List(static_cast<std::size_t>(fixed_length_immediate(ctx, node)), element_of(own_type()));
    case Opcode::ArrayInitData:
    case Opcode::ArrayInitElem:
      return List{self_of(own_type()), i32, i32, i32};
    case Opcode::RefTest:
    case Opcode::RefCast:
    case Opcode::RefCastNull: {
      // Any reference of the written type's hierarchy.
      std::optional<ValType> written = cast_target_type(ctx, node);
      // The operand is a nullable top of the written type's hierarchy, so any reference of that
      // hierarchy is accepted.
      std::optional<K> top = written ? heap_top(*written, ctx.table) : std::nullopt;
      return List{top ? ValType::abstract(*top, true) : unknown};
    }
    case Opcode::Throw: {
      std::optional<std::string_view> text = first_immediate(ctx, node);
      // Unlike a call, an unresolved throw gives an empty list rather than nullopt, so nothing is
      // popped for it.
      if (!text) return List{};
      const TagEntry* tag = tag_by_name_or_literal(ctx.table, *text);
      return tag ? tag->params : List{};
    }
    case Opcode::MemoryCopy: {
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
      // A 64-bit destination with a 32-bit source gives i64, i32, i32.
      return List{d, s, d.kind == K::I64 && s.kind == K::I64 ? i64 : i32};
    }
    case Opcode::MemoryFill: {
      ValType a = memory_address_type(ctx, node);
      // Address, then the i32 fill byte, then a length of the address type.
      return List{a, i32, a};
    }
    case Opcode::MemoryInit: {
      // A lone immediate is the data segment; the memory comes first of two.
      std::vector<std::string_view> immediates = collect_immediates(ctx, node);
      std::optional<std::string_view> memory;
      if (immediates.size() >= 2) memory = immediates[0];
      return List{address_type_of(ctx.table, memory), i32, i32};
    }
    case Opcode::TableGet:
      return List{table_index_type(ctx, node)};
    case Opcode::TableSet:
      return List{table_index_type(ctx, node), table_element_type(ctx, node)};
    case Opcode::TableGrow:
      // The initial element comes before the growth delta.
      return List{table_element_type(ctx, node), table_index_type(ctx, node)};
    case Opcode::TableFill: {
      ValType x = table_index_type(ctx, node);
      return List{x, table_element_type(ctx, node), x};
    }
    case Opcode::TableCopy: {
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
      // A 64-bit destination with a 32-bit source gives i64, i32, i32.
      return List{dst64 ? i64 : i32, src64 ? i64 : i32, dst64 && src64 ? i64 : i32};
    }
    case Opcode::TableInit: {
      const TableEntry* t = table_of_leading_immediate(ctx, node);
      return List{t && t->table64 ? i64 : i32, i32, i32};
    }
    // Atomic addresses follow the memory's address type, as plain loads do.
    case Opcode::AtomicWait32:
      return List{memory_address_type(ctx, node), i32, i64};
    case Opcode::AtomicWait64:
      return List{memory_address_type(ctx, node), i64, i64};
    case Opcode::AtomicNotify:
      return List{memory_address_type(ctx, node), i32};
    case Opcode::AtomicCmpxchg: {
      // The expected and replacement values both take the mnemonic's prefix type.
      const ValType p = numeric_prefix_type(facts.mnemonic).value_or(K::Unknown);
      return List{memory_address_type(ctx, node), p, p};
    }
    case Opcode::AtomicRmw:
      return List{memory_address_type(ctx, node), numeric_prefix_type(facts.mnemonic).value_or(K::Unknown)};
    default:
      // Nullopt sends instruction_operands to its count fallback.
      return std::nullopt;
  }
}

std::vector<ValType> instruction_operands(const TypingContext& ctx, TSNode node, std::string_view m) {
  const InstructionFacts* facts = find_instruction(m);
  // For a mnemonic missing from the catalogue, simd_arity's first count sets how many Unknown
  // operands to pop; without it, none.
  if (!facts) {
    // A word the catalogue does not list: the counts its shape implies.
    const auto simd = simd_arity(m);
    return std::vector<ValType>(simd ? simd->first : 0, ValType(K::Unknown));
  }
  return instruction_operands(ctx, node, *facts);
}

std::vector<ValType> instruction_operands(const TypingContext& ctx, TSNode node, const InstructionFacts& facts) {
  if (std::optional<std::vector<ValType>> types = operand_types(ctx, node, facts)) return std::move(*types);
  std::size_t count = 0;
  // SIMD rows and rows with a fixed count use the row's operand count as is.
  if (facts.counts.source == CountSource::Simd || (facts.counts.source == CountSource::Row && !facts.counts.variable)) {
    count = facts.counts.operands;
  } else if (facts.counts.source == CountSource::Row) {
    switch (facts.opcode) {
      case Opcode::Call:
      case Opcode::ReturnCall: {
        std::optional<std::string_view> text = first_immediate(ctx, node);
        const FunctionEntry* f = text ? lookup_function(ctx.table, *text) : nullptr;
        count = f ? f->params.size() : 0;
        break;
      }
      case Opcode::CallRef:
      case Opcode::ReturnCallRef:
      case Opcode::CallIndirect:
      case Opcode::ReturnCallIndirect: {
        std::optional<std::string_view> text = first_immediate(ctx, node);
        const std::vector<ValType>* params =
            function_params_of(text ? type_by_name_or_index(ctx.table, *text) : nullptr);
        // One more than the parameters for the callee operand; an unresolved type still pops that
        // one operand.
        count = params ? params->size() + 1 : 1;
        break;
      }
      case Opcode::StructNew: {
        std::optional<std::string_view> text = first_immediate(ctx, node);
        const TypeEntry* type = text ? type_by_name_or_index(ctx.table, *text) : nullptr;
        const auto* st = type ? type->composite.as_struct() : nullptr;
        count = st ? st->fields.size() : 0;
        break;
      }
      case Opcode::ArrayNewFixed:
        count = static_cast<std::size_t>(fixed_length_immediate(ctx, node));
        break;
      case Opcode::Throw: {
        std::optional<std::string_view> text = first_immediate(ctx, node);
        const TagEntry* tag = text ? tag_by_name_or_decimal(ctx.table, *text) : nullptr;
        count = tag ? tag->params.size() : 0;
        break;
      }
      case Opcode::BrIf:
        // Only the condition is counted here.
        count = 1;
        break;
      default:
        break;
    }
  }
  return std::vector<ValType>(count, ValType(K::Unknown));
}

// Empty when the function does not resolve.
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
  const InstructionFacts* facts = find_instruction(m);
  // An unlisted mnemonic yields one result of its prefix type, so "f64.foo" gives f64 and an
  // unprefixed word gives Unknown.
  if (!facts) return {numeric_prefix_type(m).value_or(K::Unknown)};
  return result_types(ctx, node, *facts);
}

std::vector<ValType> result_types(const TypingContext& ctx, TSNode node, const InstructionFacts& facts) {
  using List = std::vector<ValType>;
  // Rows not marked "*" return their fixed results, empty for a "*" row never reaching here.
  if (facts.types.results != "*") return fixed_types(facts).results;
  switch (facts.opcode) {
    case Opcode::MemorySize:
    case Opcode::MemoryGrow:
      return List{memory_address_type(ctx, node)};
    case Opcode::LocalGet:
    case Opcode::LocalTee:
      return List{local_type(ctx, node).value_or(K::Unknown)};
    case Opcode::GlobalGet:
      return List{global_value_type(ctx, node).value_or(K::Unknown)};
    case Opcode::Call:
    case Opcode::ReturnCall:
      return call_result_types(ctx, node);
    case Opcode::CallRef:
    case Opcode::ReturnCallRef:
      return call_ref_result_types(ctx, node);
    case Opcode::CallIndirect:
    case Opcode::ReturnCallIndirect:
      return call_indirect_result_types(ctx, node);
    case Opcode::TableGet:
      return List{table_element_type(ctx, node)};
    case Opcode::TableGrow:
    case Opcode::TableSize:
      return List{table_index_type(ctx, node)};
    // The function is found by name or plain decimal position; a resolved type index gives a
    // non-null reference to it, anything else a non-null funcref.
    case Opcode::RefFunc: {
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
    case Opcode::Select:
      return List{select_annotation_type(ctx, node).value_or(K::Unknown)};
    case Opcode::StructGet:
      return List{named_field_type(ctx, node).value_or(K::Unknown)};
    case Opcode::ArrayGet: {
      const TypeEntry* type = immediate_type_entry(ctx, node);
      const CompositeType::Array* array = type ? type->composite.as_array() : nullptr;
      return List{array ? packed_as_i32(array->element) : ValType(K::Unknown)};
    }
    case Opcode::RefCast:
    case Opcode::RefCastNull:
      return List{cast_target_type(ctx, node).value_or(K::Unknown)};
    case Opcode::RefNull: {
      std::vector<ValType> written = written_ref_types(ctx, node, 0);
      // The written heap type is always made nullable, whatever was written.
      return List{written.empty() ? ValType(K::Unknown) : written.front().with_nullable(true)};
    }
    case Opcode::StructNew:
    case Opcode::StructNewDefault:
    case Opcode::ArrayNew:
    case Opcode::ArrayNewDefault:
    case Opcode::ArrayNewFixed:
    case Opcode::ArrayNewData:
    case Opcode::ArrayNewElem: {
      // The new object is a non-nullable reference to the instruction's own type; an unresolved
      // type gives Unknown.
      const TypeEntry* type = immediate_type_entry(ctx, node);
      if (!type) return List{ValType(K::Unknown)};
      return List{ValType::ref(static_cast<std::uint32_t>(type->index))};
    }
    default:
      // Any other "*" row yields one result of its mnemonic's prefix type, Unknown without one.
      return List{numeric_prefix_type(facts.mnemonic).value_or(K::Unknown)};
  }
}

}  // namespace quarnel
