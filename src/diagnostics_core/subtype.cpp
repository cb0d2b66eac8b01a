#include "diagnostics_core/subtype.h"

#include <optional>
#include <string_view>
#include <utility>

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

// Pairs of indices being compared further up one equivalence check; a pair
// met again is taken as equivalent so that mutually referring definitions
// outside one recursion group end the comparison.
using InProgress = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

bool equivalent(std::uint64_t a, std::uint64_t b, const SymbolTable& table, InProgress& seen);

struct GroupView {
  std::uint64_t start;
  std::uint64_t size;
  bool holds(std::uint64_t i) const { return i >= start && i - start < size; }
};

GroupView group_of(std::uint64_t index, const SymbolTable& table) {
  return {rec_group_start(index, table.types), table.types[index].rec_group_size};
}

// Two references from members of the groups ga and gb.
bool references_equivalent(std::optional<std::uint64_t> ra, std::optional<std::uint64_t> rb, GroupView ga,
                           GroupView gb, const SymbolTable& table, InProgress& seen) {
  if (!ra && !rb) return true;
  if (!ra || !rb) return false;
  bool in_a = ga.holds(*ra);
  bool in_b = gb.holds(*rb);
  if (in_a && in_b) return *ra - ga.start == *rb - gb.start;
  if (in_a || in_b) return false;
  return equivalent(*ra, *rb, table, seen);
}

std::optional<std::uint64_t> ref_target(ValType t, const SymbolTable& table) {
  if (t.index >= table.types.size()) return std::nullopt;
  return t.index;
}

bool value_types_equivalent(ValType a, ValType b, GroupView ga, GroupView gb, const SymbolTable& table,
                            InProgress& seen) {
  if (a.has_index() || b.has_index()) {
    if (a.kind != b.kind) return false;
    return references_equivalent(ref_target(a, table), ref_target(b, table), ga, gb, table, seen);
  }
  return a.kind == b.kind;
}

bool lists_equivalent(const std::vector<ValType>& a, const std::vector<ValType>& b, GroupView ga, GroupView gb,
                      const SymbolTable& table, InProgress& seen) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!value_types_equivalent(a[i], b[i], ga, gb, table, seen)) return false;
  return true;
}

bool members_equivalent(const TypeEntry& x, const TypeEntry& y, GroupView gx, GroupView gy, const SymbolTable& table,
                        InProgress& seen) {
  if (x.is_final != y.is_final) return false;
  if (x.parent.has_value() != y.parent.has_value()) return false;
  if (x.parent &&
      !references_equivalent(resolve_parent(*x.parent, table), resolve_parent(*y.parent, table), gx, gy, table, seen))
    return false;
  if (x.composite.value.index() != y.composite.value.index()) return false;
  if (const auto* fx = x.composite.as_func()) {
    const auto* fy = y.composite.as_func();
    return lists_equivalent(fx->params, fy->params, gx, gy, table, seen) &&
           lists_equivalent(fx->results, fy->results, gx, gy, table, seen);
  }
  if (const auto* sx = x.composite.as_struct()) {
    const auto* sy = y.composite.as_struct();
    if (sx->fields.size() != sy->fields.size()) return false;
    for (std::size_t i = 0; i < sx->fields.size(); ++i) {
      if (sx->fields[i].is_mutable != sy->fields[i].is_mutable) return false;
      if (!value_types_equivalent(sx->fields[i].value_type, sy->fields[i].value_type, gx, gy, table, seen))
        return false;
    }
    return true;
  }
  const auto* ax = x.composite.as_array();
  const auto* ay = y.composite.as_array();
  return ax->is_mutable == ay->is_mutable && value_types_equivalent(ax->element, ay->element, gx, gy, table, seen);
}

bool equivalent(std::uint64_t a, std::uint64_t b, const SymbolTable& table, InProgress& seen) {
  if (a == b) return true;
  const auto& types = table.types;
  if (a >= types.size() || b >= types.size()) return false;
  for (const auto& [x, y] : seen)
    if ((x == a && y == b) || (x == b && y == a)) return true;
  GroupView ga = group_of(a, table);
  GroupView gb = group_of(b, table);
  if (ga.size != gb.size || a - ga.start != b - gb.start) return false;
  seen.emplace_back(a, b);
  bool result = true;
  for (std::uint64_t k = 0; k < ga.size && result; ++k) {
    std::uint64_t ia = ga.start + k;
    std::uint64_t ib = gb.start + k;
    if (ia >= types.size() || ib >= types.size()) {
      result = false;
      break;
    }
    result = members_equivalent(types[ia], types[ib], ga, gb, table, seen);
  }
  seen.pop_back();
  return result;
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

bool types_equivalent(std::uint64_t a, std::uint64_t b, const SymbolTable& table) {
  InProgress seen;
  return equivalent(a, b, table, seen);
}

std::uint64_t rec_group_start(std::uint64_t index, const std::vector<TypeEntry>& types) {
  if (index >= types.size()) return index;
  std::uint64_t group = types[index].rec_group;
  while (index > 0 && types[index - 1].rec_group == group) --index;
  return index;
}

}  // namespace quarnel
