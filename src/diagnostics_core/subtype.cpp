#include "diagnostics_core/subtype.h"

#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "parser/literals.h"

namespace quarnel {

namespace {

using K = ValType::Kind;

// A parent reference: a "$" name (normalised, as the table keys are), else a
// decimal number.
// None when it names nothing below the number of types.
std::optional<std::uint64_t> resolve_parent(std::string_view text, const SymbolTable& table) {
  std::optional<std::uint64_t> index;
  if (!text.empty() && text.front() == '$') {
    auto it = table.type_names.find(normalize_identifier(text));
    if (it == table.type_names.end()) return std::nullopt;
    index = it->second;
  } else {
    index = parse_decimal_u64(text);
  }
  if (!index || *index >= table.types.size()) return std::nullopt;
  return index;
}

// Two type indices whose equivalence is in question.
using TypePair = std::pair<std::uint64_t, std::uint64_t>;

struct GroupView {
  std::uint64_t start;
  std::uint64_t size;
  bool holds(std::uint64_t i) const { return i >= start && i - start < size; }
};

GroupView group_of(std::uint64_t index, const SymbolTable& table) {
  return {rec_group_start(index, table.types), table.types[index].rec_group_size};
}

// Each of the comparisons below answers whether two members of the groups ga
// and gb match as far as they can be told apart without following a
// reference out of the groups; such a reference pair is appended to `pairs`
// instead, its types to be equivalent as well.

// Two references from members of the groups ga and gb.
bool references_match(std::optional<std::uint64_t> ra, std::optional<std::uint64_t> rb, GroupView ga, GroupView gb,
                      std::vector<TypePair>& pairs) {
  if (!ra && !rb) return true;
  if (!ra || !rb) return false;
  bool in_a = ga.holds(*ra);
  bool in_b = gb.holds(*rb);
  if (in_a && in_b) return *ra - ga.start == *rb - gb.start;
  if (in_a || in_b) return false;
  pairs.emplace_back(*ra, *rb);
  return true;
}

std::optional<std::uint64_t> ref_target(ValType t, const SymbolTable& table) {
  if (t.index >= table.types.size()) return std::nullopt;
  return t.index;
}

bool value_types_match(ValType a, ValType b, GroupView ga, GroupView gb, const SymbolTable& table,
                       std::vector<TypePair>& pairs) {
  if (a.nullable != b.nullable) return false;
  if (a.has_index() || b.has_index()) {
    if (a.kind != b.kind) return false;
    return references_match(ref_target(a, table), ref_target(b, table), ga, gb, pairs);
  }
  return a.kind == b.kind;
}

bool lists_match(const std::vector<ValType>& a, const std::vector<ValType>& b, GroupView ga, GroupView gb,
                 const SymbolTable& table, std::vector<TypePair>& pairs) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!value_types_match(a[i], b[i], ga, gb, table, pairs)) return false;
  return true;
}

bool members_match(const TypeEntry& x, const TypeEntry& y, GroupView gx, GroupView gy, const SymbolTable& table,
                   std::vector<TypePair>& pairs) {
  if (x.is_final != y.is_final) return false;
  if (x.parent.has_value() != y.parent.has_value()) return false;
  if (x.parent && !references_match(resolve_parent(*x.parent, table), resolve_parent(*y.parent, table), gx, gy, pairs))
    return false;
  if (x.composite.value.index() != y.composite.value.index()) return false;
  if (const auto* fx = x.composite.as_func()) {
    const auto* fy = y.composite.as_func();
    return lists_match(fx->params, fy->params, gx, gy, table, pairs) &&
           lists_match(fx->results, fy->results, gx, gy, table, pairs);
  }
  if (const auto* sx = x.composite.as_struct()) {
    const auto* sy = y.composite.as_struct();
    if (sx->fields.size() != sy->fields.size()) return false;
    for (std::size_t i = 0; i < sx->fields.size(); ++i) {
      if (sx->fields[i].is_mutable != sy->fields[i].is_mutable) return false;
      if (!value_types_match(sx->fields[i].value_type, sy->fields[i].value_type, gx, gy, table, pairs)) return false;
    }
    return true;
  }
  const auto* ax = x.composite.as_array();
  const auto* ay = y.composite.as_array();
  return ax->is_mutable == ay->is_mutable && value_types_match(ax->element, ay->element, gx, gy, table, pairs);
}

TypePair unordered(TypePair pair) { return pair.first <= pair.second ? pair : TypePair{pair.second, pair.first}; }

// Two types are equivalent when their groups match member by member and the
// pairs of types their members refer to outside the groups are equivalent
// in turn. Those pairs form chains as long as the definitions do, so the
// pairs still to be compared are kept on a stack of their own. A pair met
// again while it is being compared counts as equivalent (definitions that
// refer to each other end the comparison there), and so does a pair already
// found equivalent: the answer is the conjunction of every comparison met, so
// neither the order nor a repeat can change it.
bool equivalent(std::uint64_t a, std::uint64_t b, const SymbolTable& table) {
  const auto& types = table.types;
  struct Open {
    TypePair pair;
    std::vector<TypePair> pending;  // reference pairs still to compare
    std::size_t next = 0;
  };
  std::vector<Open> open;
  std::set<TypePair> in_progress;
  std::set<TypePair> found_equivalent;
  // False when the pair is told apart on its face; else it is taken as
  // equivalent, or opened for its reference pairs.
  auto enter = [&](TypePair pair) {
    auto [x, y] = pair;
    if (x == y) return true;
    if (x >= types.size() || y >= types.size()) return false;
    if (in_progress.contains(unordered(pair)) || found_equivalent.contains(unordered(pair))) return true;
    GroupView gx = group_of(x, table);
    GroupView gy = group_of(y, table);
    if (gx.size != gy.size || x - gx.start != y - gy.start) return false;
    Open entry{pair, {}};
    for (std::uint64_t k = 0; k < gx.size; ++k) {
      std::uint64_t ix = gx.start + k;
      std::uint64_t iy = gy.start + k;
      if (ix >= types.size() || iy >= types.size()) return false;
      if (!members_match(types[ix], types[iy], gx, gy, table, entry.pending)) return false;
    }
    in_progress.insert(unordered(pair));
    open.push_back(std::move(entry));
    return true;
  };
  if (!enter({a, b})) return false;
  while (!open.empty()) {
    Open& top = open.back();
    if (top.next == top.pending.size()) {
      in_progress.erase(unordered(top.pair));
      found_equivalent.insert(unordered(top.pair));
      open.pop_back();
      continue;
    }
    const TypePair next = top.pending[top.next++];
    if (!enter(next)) return false;
  }
  return true;
}

}  // namespace

namespace {

// The abstract heap type a heap type is under: the defined type's kind for
// a defined type (Structref, Arrayref or Funcref), the type itself for an
// abstract one; none for a defined type the table does not hold.
std::optional<K> abstract_kind(ValType type, const SymbolTable& table) {
  if (type.kind != K::Ref) return type.kind;
  if (type.index >= table.types.size()) return std::nullopt;
  const CompositeType& composite = table.types[type.index].composite;
  if (composite.as_struct()) return K::Structref;
  if (composite.as_array()) return K::Arrayref;
  return K::Funcref;
}

}  // namespace

std::optional<ValType::Kind> heap_top(ValType type, const SymbolTable& table) {
  std::optional<K> kind = abstract_kind(type, table);
  if (!kind) return std::nullopt;
  switch (*kind) {
    case K::Funcref:
    case K::NullFuncref: return K::Funcref;
    case K::Externref:
    case K::NullExternref: return K::Externref;
    case K::Exnref:
    case K::NullExnref: return K::Exnref;
    case K::Anyref:
    case K::Eqref:
    case K::I31ref:
    case K::Structref:
    case K::Arrayref:
    case K::Nullref: return K::Anyref;
    default: return std::nullopt;
  }
}

ValType::Kind heap_bottom(ValType::Kind top) {
  switch (top) {
    case K::Funcref: return K::NullFuncref;
    case K::Externref: return K::NullExternref;
    case K::Exnref: return K::NullExnref;
    default: return K::Nullref;
  }
}

bool is_heap_subtype(ValType sub, ValType sup, const SymbolTable& table) {
  if (sub.kind != K::Ref && sub.kind == sup.kind) return true;
  std::optional<K> sub_top = heap_top(sub, table);
  std::optional<K> sup_top = heap_top(sup, table);
  // A defined type the table does not hold is not known: it is taken to fit.
  if (!sub_top || !sup_top) return true;
  if (*sub_top != *sup_top) return false;
  if (sub.kind == heap_bottom(*sub_top)) return true;
  if (sup.kind == K::Ref) return sub.kind == K::Ref && type_index_subtype(sub.index, sup.index, table);
  if (sup.kind == *sup_top) return true;
  const K sub_kind = *abstract_kind(sub, table);
  switch (sup.kind) {
    case K::Eqref:
      return sub_kind == K::Eqref || sub_kind == K::I31ref || sub_kind == K::Structref || sub_kind == K::Arrayref;
    case K::Structref:
    case K::Arrayref:
    case K::I31ref: return sub_kind == sup.kind;
    default: return false;  // a bottom, under which only itself lies
  }
}

bool is_subtype(ValType sub, ValType sup, const SymbolTable& table) {
  if (sub.kind == K::Unknown || sup.kind == K::Unknown) return true;
  if (!sub.is_reference() || !sup.is_reference()) return sub.kind == sup.kind;
  if (sub.nullable && !sup.nullable) return false;
  return is_heap_subtype(sub, sup, table);
}

bool types_match_both_ways(ValType a, ValType b, const SymbolTable& table) {
  return is_subtype(a, b, table) && is_subtype(b, a, table);
}

bool type_index_subtype(std::uint64_t index, std::uint64_t target, const SymbolTable& table) {
  if (index == target || types_equivalent(index, target, table)) return true;
  for (int step = 0; step < 64; ++step) {
    if (index >= table.types.size()) return false;
    const auto& parent = table.types[index].parent;
    if (!parent) return false;
    std::optional<std::uint64_t> next;
    if (!parent->empty() && parent->front() == '$') {
      auto it = table.type_names.find(normalize_identifier(*parent));
      if (it == table.type_names.end()) return false;
      next = it->second;
    } else {
      next = parse_decimal_u64(*parent);
      if (!next) return false;
    }
    index = *next;
    if (index == target || types_equivalent(index, target, table)) return true;
  }
  return false;
}

bool types_equivalent(std::uint64_t a, std::uint64_t b, const SymbolTable& table) { return equivalent(a, b, table); }

std::uint64_t rec_group_start(std::uint64_t index, const std::vector<TypeEntry>& types) {
  if (index >= types.size()) return index;
  std::uint64_t group = types[index].rec_group;
  while (index > 0 && types[index - 1].rec_group == group) --index;
  return index;
}

}  // namespace quarnel
