/*
 * Converts between WebAssembly value types and their text, and reads them from parse-tree nodes.
 * One name table, indexed by kind, serves keyword parsing, heap-keyword lookup and the text and
 * debug forms. The node readers turn a "$name" reference into a placeholder (Ref with
 * UNRESOLVED_TYPE_INDEX). The resolve_* functions then search the node's subtree for that name,
 * look it up in the symbol table, and fall back to Unknown. Function signatures get equality and a
 * hash so they can key hash maps.
 */
#include "parser/value_type.h"

#include <algorithm>
#include <array>

#include "parser/literals.h"
#include "parser/symbol_table.h"
#include "utils/node.h"
#include "utils/text.h"

namespace quarnel {

namespace {

// Each kind's keyword (of its nullable form for a reference), heap type and
// debug name.
struct KindNames {
  // The shorthand keyword, which for a reference kind names its nullable form; heap holds the word
  // used inside "(ref ...)".
  std::string_view keyword;
  std::string_view heap;
  std::string_view debug;
};

// Indexed directly by ValType::Kind, so the rows must keep the enum's order; the size Unknown + 1
// gives every kind a row.
constexpr std::array<KindNames, ValType::Unknown + 1> KIND_NAMES = {{
    {"i32", "", "I32"},
    {"i64", "", "I64"},
    {"f32", "", "F32"},
    {"f64", "", "F64"},
    {"v128", "", "V128"},
    {"i8", "", "I8"},
    {"i16", "", "I16"},
    {"funcref", "func", "Funcref"},
    {"externref", "extern", "Externref"},
    {"structref", "struct", "Structref"},
    {"arrayref", "array", "Arrayref"},
    {"i31ref", "i31", "I31ref"},
    {"anyref", "any", "Anyref"},
    {"eqref", "eq", "Eqref"},
    {"exnref", "exn", "Exnref"},
    {"nullref", "none", "Nullref"},
    {"nullfuncref", "nofunc", "NullFuncref"},
    {"nullexternref", "noextern", "NullExternref"},
    {"nullexnref", "noexn", "NullExnref"},
    {"", "", "Ref"},
    {"unknown", "", "Unknown"},
}};

// A type index: an unsigned 32-bit number, decimal or hexadecimal.
std::optional<std::uint32_t> parse_type_index(std::string_view s) {
  // Rejects anything above UINT32_MAX, so the cast below cannot truncate.
  auto value = parse_int_literal(s);
  if (!value || *value > UINT32_MAX) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

bool is_null_child(TSNode child, std::string_view text) {
  // Accepts "null" either as a node kind or as bare text, whichever form the grammar gives the
  // token.
  return node_kind(child) == "null" || node_text(child, text) == "null";
}

// The "(ref null? (index | heap kind))" form; a "$" name is a placeholder.
ValType read_ref_form(TSNode node, std::string_view text) {
  std::optional<std::uint32_t> type_index;
  std::optional<ValType::Kind> heap_kind;
  bool named = false;
  bool nullable = false;
  // Collects every child before deciding; a later numeric index overwrites an earlier one.
  for_each_child(node, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    std::string_view child_text = node_text(child, text);
    if (kind == "index") {
      if (child_text.starts_with('$'))
        named = true;
      else if (auto n = parse_type_index(child_text))
        type_index = n;
    } else if (is_null_child(child, text)) {
      nullable = true;
    } else if (kind == "ref_kind") {
      heap_kind = heap_type_kind(child_text);
    }
  });
  // A heap keyword takes precedence over an index, then a numeric index over a name. For example,
  // "(ref null 3)" gives ref_null(3), "(ref $s)" gives ref(UNRESOLVED_TYPE_INDEX), and a form with
  // none of these gives Unknown.
  if (heap_kind) return ValType::abstract(*heap_kind, nullable);
  if (type_index) return nullable ? ValType::ref_null(*type_index) : ValType::ref(*type_index);
  if (named) return nullable ? ValType::ref_null(UNRESOLVED_TYPE_INDEX) : ValType::ref(UNRESOLVED_TYPE_INDEX);
  return ValType::Unknown;
}

// Matches "ref_type" and every kind prefixed "ref_type_", such as "ref_type_ref" and
// "ref_type_funcref".
bool is_ref_type_kind(std::string_view kind) { return kind == "ref_type" || kind.starts_with("ref_type_"); }

// Pre-order search of the subtree of `node` (itself first) for the first node
// for which `visit` answers a value; `visit` may also tell the search not to
// descend below a node. Iterative, since the document controls the depth.
template <typename Visit>
auto search_subtree(TSNode node, Visit&& visit) -> decltype(visit(node, std::declval<bool&>())) {
  // An explicit stack replaces recursion, so a deeply nested document cannot exhaust the call
  // stack.
  std::vector<TSNode> pending{node};
  while (!pending.empty()) {
    TSNode current = pending.back();
    pending.pop_back();
    bool descend = true;
    if (auto found = visit(current, descend)) return found;
    if (!descend) continue;
    std::size_t first = pending.size();
    for_each_child(current, [&](TSNode child) { pending.push_back(child); });
    // Children are pushed in order and only the newly pushed run is reversed, so the first child
    // is popped next and the walk stays pre-order.
    std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(first), pending.end());
  }
  return {};
}

}  // namespace

std::string val_type_to_string(ValType type) {
  // A defined type always prints its numeric index here; val_type_text is the variant that
  // substitutes names.
  if (type.kind == ValType::Ref)
    return type.nullable ? fmt::format("(ref null {})", type.index) : fmt::format("(ref {})", type.index);
  // A non-null abstract type needs the long form, so a non-null Nullref prints "(ref none)". A
  // nullable one falls through to its shorthand, "nullref".
  if (type.is_reference() && !type.nullable) return fmt::format("(ref {})", KIND_NAMES[type.kind].heap);
  return std::string(KIND_NAMES[type.kind].keyword);
}

std::string val_type_text(ValType type, const SymbolTable& table) {
  // The bounds check also sends UNRESOLVED_TYPE_INDEX, and any type without a name, to the numeric
  // form.
  if (type.kind == ValType::Ref && type.index < table.types.size()) {
    if (const std::optional<std::string>& name = table.types[type.index].name)
      return type.nullable ? fmt::format("(ref null {})", *name) : fmt::format("(ref {})", *name);
  }
  return val_type_to_string(type);
}

std::string val_type_debug(ValType type) {
  if (type.has_index()) return fmt::format("{}({})", type.nullable ? "RefNull" : "Ref", type.index);
  if (type.is_reference() && !type.nullable) return fmt::format("NonNull{}", KIND_NAMES[type.kind].debug);
  return std::string(KIND_NAMES[type.kind].debug);
}

std::optional<ValType> parse_value_type(std::string_view text) {
  // The loop stops before Ref, so only fixed-kind keywords match. The ValType(Kind) constructor
  // makes the reference kinds nullable, so "anyref" yields a nullable Anyref.
  for (std::size_t i = 0; i < ValType::Ref; ++i)
    if (KIND_NAMES[i].keyword == text) return ValType(static_cast<ValType::Kind>(i));
  return std::nullopt;
}

std::optional<ValType::Kind> heap_type_kind(std::string_view keyword) {
  // Only the reference kinds from Funcref to NullExnref have heap words, so the search is limited
  // to that range.
  for (std::size_t i = ValType::Funcref; i < ValType::Ref; ++i)
    if (KIND_NAMES[i].heap == keyword) return static_cast<ValType::Kind>(i);
  return std::nullopt;
}

ValType ref_type_from_node(TSNode node, std::string_view text) {
  // A type the parser made up (in a field closed for the analysis) is not known.
  if (ts_node_has_error(node)) return ValType::Unknown;
  // A node whose whole text is a keyword is answered without looking at its children.
  if (auto direct = parse_value_type(node_text(node, text))) return *direct;
  if (node_kind(node) == "ref_type_ref") return read_ref_form(node, text);
  std::optional<ValType> result;
  // Children are tried in order, and `return !result` ends the walk at the first one that yields a
  // type.
  for_each_child(node, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (kind == "ref_type_funcref") {
      result = ValType::Funcref;
    } else if (kind == "ref_type_externref") {
      result = ValType::Externref;
    } else if (kind == "ref_type_ref") {
      result = read_ref_form(child, text);
    } else if (kind == "ref_type") {
      result = ref_type_from_node(child, text);
    } else {
      result = parse_value_type(node_text(child, text));
    }
    return !result;
  });
  // When no child yields a type, the reader defaults to Funcref; the value-type reader defaults to
  // Unknown instead.
  return result.value_or(ValType::Funcref);
}

ValType value_type_from_node(TSNode node, std::string_view text) {
  if (ts_node_has_error(node)) return ValType::Unknown;
  if (auto direct = parse_value_type(node_text(node, text))) return *direct;
  std::optional<ValType> result;
  for_each_child(node, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (kind == "value_type_num_type") {
      std::string_view own = node_text(child, text);
      // "i8" and "i16" are recognised by the node's own text; the other numeric types are
      // recognised by the kind of a grandchild.
      if (own == "i8") {
        result = ValType::I8;
      } else if (own == "i16") {
        result = ValType::I16;
      } else {
        for_each_child(child, [&](TSNode num) {
          std::string_view num_kind = node_kind(num);
          std::string_view num_text = node_text(num, text);
          if (num_kind == "num_type_i32") result = ValType::I32;
          else if (num_kind == "num_type_i64") result = ValType::I64;
          else if (num_kind == "num_type_f32") result = ValType::F32;
          else if (num_kind == "num_type_f64") result = ValType::F64;
          else if (num_kind == "num_type_v128") result = ValType::V128;
          else if (num_text == "i8") result = ValType::I8;
          else if (num_text == "i16") result = ValType::I16;
          return !result;
        });
      }
    } else if (kind == "value_type_ref_type" || kind == "ref_type") {
      result = ref_type_from_node(child, text);
    } else {
      result = parse_value_type(node_text(child, text));
    }
    return !result;
  });
  return result.value_or(ValType::Unknown);
}

std::optional<ValType> resolve_named_ref_type(TSNode node, std::string_view text, const SymbolTable& table) {
  // The search stops descending at each "(ref ...)" form. A form with a heap keyword, a numeric
  // index or no name yields nothing, so the search moves on to later nodes.
  return search_subtree(node, [&](TSNode current, bool& descend) -> std::optional<ValType> {
    if (node_kind(current) != "ref_type_ref") return std::nullopt;
    descend = false;
    std::optional<std::string_view> name;
    bool nullable = false;
    bool heap_kind = false;
    for_each_child(current, [&](TSNode child) {
      std::string_view kind = node_kind(child);
      std::string_view child_text = node_text(child, text);
      if (kind == "index" && child_text.starts_with("$")) name = child_text;
      else if (is_null_child(child, text)) nullable = true;
      else if (kind == "ref_kind") heap_kind = true;
    });
    if (heap_kind || !name) return std::nullopt;
    const TypeEntry* entry = type_by_name(table, *name);
    // A name missing from the table, or an entry whose index is not a real one, yields none; the
    // callers turn that into Unknown.
    if (!entry || entry->index >= UNRESOLVED_TYPE_INDEX) return std::nullopt;
    auto index = static_cast<std::uint32_t>(entry->index);
    return nullable ? ValType::ref_null(index) : ValType::ref(index);
  });
}

namespace {

// A placeholder read from `node` becomes the type its name names, or
// Unknown when the table has no such type.
ValType resolve_placeholder(ValType type, TSNode node, std::string_view text, const SymbolTable& table) {
  // Only a placeholder triggers the name search; every other type is returned exactly as it was
  // read.
  if (!is_unresolved(type)) return type;
  return resolve_named_ref_type(node, text, table).value_or(ValType::Unknown);
}

}  // namespace

ValType resolve_value_type(TSNode node, std::string_view text, const SymbolTable& table) {
  return resolve_placeholder(value_type_from_node(node, text), node, text, table);
}

ValType resolve_table_ref_type(TSNode node, std::string_view text, const SymbolTable& table) {
  return resolve_placeholder(ref_type_from_node(node, text), node, text, table);
}

ValType resolve_ref_type(TSNode node, std::string_view text, const SymbolTable& table) {
  // A resolvable named reference anywhere in the subtree takes precedence over reading the node
  // directly.
  if (auto named = resolve_named_ref_type(node, text, table)) return *named;
  auto read = [&](TSNode target) { return resolve_placeholder(ref_type_from_node(target, text), target, text, table); };
  if (is_ref_type_kind(node_kind(node))) return read(node);
  // Picks the first ref-type child. Inside a "value_type_ref_type" wrapper it picks the first
  // ref-type grandchild, or the wrapper itself when there is none.
  std::optional<TSNode> target;
  for_each_child(node, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (is_ref_type_kind(kind)) {
      target = child;
    } else if (kind == "value_type_ref_type") {
      std::optional<TSNode> inner;
      for_each_child(child, [&](TSNode grandchild) {
        if (is_ref_type_kind(node_kind(grandchild))) inner = grandchild;
        return !inner;
      });
      target = inner.value_or(child);
    }
    return !target;
  });
  // With no such child, the node itself is read.
  return read(target.value_or(node));
}

bool is_non_nullable_ref(TSNode node, std::string_view text) {
  static constexpr std::string_view SHORTHANDS[] = {
      "funcref", "externref", "anyref",      "eqref",         "i31ref", "structref",
      "arrayref", "nullref",  "nullfuncref", "nullexternref", "exnref", "nullexnref"};
  // Answers true at the first "(ref ...)" form that has no "null" child. Shorthand keywords and
  // funcref/externref nodes are nullable, so their subtrees are skipped. If nothing matches, the
  // result is false.
  auto found = search_subtree(node, [&](TSNode current, bool& descend) -> std::optional<bool> {
    std::string_view kind = node_kind(current);
    if (kind == "ref_type_ref") {
      descend = false;
      bool has_null = false;
      for_each_child(current, [&](TSNode child) {
        // Stops scanning at the first child whose text is "null".
        has_null = node_text(child, text) == "null";
        return !has_null;
      });
      if (!has_null) return true;
      return std::nullopt;
    }
    if (kind == "ref_type_funcref" || kind == "ref_type_externref") {
      descend = false;
      return std::nullopt;
    }
    // Compares the trimmed text, so a shorthand keyword with surrounding whitespace still stops
    // the descent.
    std::string_view trimmed = trim(node_text(current, text));
    for (std::string_view shorthand : SHORTHANDS) {
      if (trimmed == shorthand) {
        descend = false;
        return std::nullopt;
      }
    }
    return std::nullopt;
  });
  return found.value_or(false);
}

bool ref_type_is_non_nullable(TSNode node, std::string_view text) { return is_non_nullable_ref(node, text); }

bool val_types_eq(const std::vector<ValType>& a, const std::vector<ValType>& b) { return a == b; }

bool func_signature_eq(const FuncSignature& a, const FuncSignature& b) { return a == b; }

std::size_t hash_func_signature(const FuncSignature& signature) {
  // Each value is xored into the hash, which is then multiplied, starting from a fixed seed.
  std::size_t h = 0xcbf29ce484222325ULL;
  auto mix = [&](std::uint64_t value) {
    h ^= value;
    h *= 0x100000001b3ULL;
  };
  for (const auto* list : {&signature.params, &signature.results}) {
    // Each list's length is mixed in first, so ([i32], []) and ([], [i32]) hash differently.
    mix(list->size());
    for (ValType t : *list) {
      // The kind occupies the low byte and the nullable flag bit 8. The index is mixed only for
      // Ref, matching operator==, which ignores the index for every other kind; signatures that
      // compare equal therefore hash equal.
      mix(t.kind | std::uint64_t{t.nullable} << 8);
      if (t.has_index()) mix(t.index);
    }
  }
  return h;
}

}  // namespace quarnel
