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

bool is_abstract_subtype(ValType::Kind sub, ValType::Kind sup) {
  auto any_of = [sup](std::initializer_list<K> kinds) {
    for (K k : kinds)
      if (k == sup) return true;
    return false;
  };
  switch (sub) {
    case K::Structref:
      return any_of({K::Anyref, K::Eqref, K::Ref, K::RefNull});
    case K::Arrayref:
    case K::I31ref:
      return any_of({K::Anyref, K::Eqref});
    case K::Eqref:
      return sup == K::Anyref;
    case K::Nullref:
      return any_of({K::Structref, K::Arrayref, K::I31ref, K::Anyref, K::Eqref, K::RefNull});
    case K::NullFuncref:
      return any_of({K::Funcref, K::Structref, K::RefNull});
    case K::NullExternref:
      return sup == K::Externref;
    case K::NonNullFuncref:
      return sup == K::Funcref;
    case K::NonNullExternref:
      return sup == K::Externref;
    case K::NonNullAnyref:
      return sup == K::Anyref;
    case K::NonNullEqref:
      return any_of({K::Anyref, K::Eqref, K::NonNullAnyref});
    case K::NonNullStructref:
      return any_of({K::Structref, K::Anyref, K::Eqref, K::NonNullAnyref, K::NonNullEqref});
    case K::NonNullArrayref:
      return any_of({K::Arrayref, K::Anyref, K::Eqref, K::NonNullAnyref, K::NonNullEqref});
    case K::NonNullI31ref:
      return any_of({K::I31ref, K::Anyref, K::Eqref, K::NonNullAnyref, K::NonNullEqref});
    case K::Ref:
      return any_of({K::Funcref, K::Structref, K::Arrayref, K::Anyref, K::Eqref, K::NonNullFuncref, K::NonNullAnyref,
                     K::NonNullEqref, K::NonNullStructref, K::NonNullArrayref, K::Ref, K::RefNull});
    case K::RefNull:
      return any_of({K::Funcref, K::Structref, K::Arrayref, K::Anyref, K::Eqref, K::RefNull});
    default:
      return false;
  }
}

bool is_subtype(ValType sub, ValType sup, const SymbolTable& table) {
  if (sub.kind == K::Unknown || sup.kind == K::Unknown) return true;
  if (sub.kind == sup.kind) {
    if (sub.has_index() && sub.index != sup.index) return type_index_subtype(sub.index, sup.index, table);
    return true;
  }
  if (sub.kind == K::RefNull && sup.kind == K::Ref) return false;
  if (sub.kind == K::Ref && sup.kind == K::RefNull) return type_index_subtype(sub.index, sup.index, table);
  return is_abstract_subtype(sub.kind, sup.kind);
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
