// The checks of type definitions that declare a parent type ("sub"), against
// that parent. The relation they use lives in subtype.cpp.

#include <string>

#include <fmt/format.h>

#include "diagnostics_core/subtype.h"
#include "parser/literals.h"

namespace quarnel {

namespace {

// Bundles the table, the shared report position and the output vector by reference, so one
// finding's range is fixed once per checked definition. It lives only inside a single
// check_subtype call.
struct SubtypeCheck {
  const SymbolTable& table;
  Range at;  // the checked definition's name, else its parent index
  std::vector<DiagnosticRecord>& out;

  // Every record gets the same range `at`; fields other than the message and range keep their
  // DiagnosticRecord defaults.
  void report(std::string message) const {
    DiagnosticRecord record;
    record.message = std::move(message);
    record.range = at;
    out.push_back(std::move(record));
  }

  bool subtype(ValType sub, ValType sup) const { return is_subtype(sub, sup, table); }
  std::string text(ValType type) const { return val_type_text(type, table); }

  // The counts must agree first. Parameters are compared with the parent's type as the subtype and
  // results the other way. For example, a parent taking funcref and a child taking nullfuncref
  // fails, because funcref does not lie under its bottom. The `matches &&` guards stop the loops
  // at the first failure, so one message covers the whole signature.
  void func(const CompositeType::Func& t, const CompositeType::Func& p) const {
    bool matches = t.params.size() == p.params.size() && t.results.size() == p.results.size();
    for (std::size_t i = 0; matches && i < p.params.size(); ++i) matches = subtype(p.params[i], t.params[i]);
    for (std::size_t i = 0; matches && i < p.results.size(); ++i) matches = subtype(t.results[i], p.results[i]);
    if (!matches) report("Function subtype signature must match parent exactly");
  }

  // The child may append fields; only the first p.fields.size() are compared. For example, 1 field
  // against a parent's 2 reports "has 1 fields but parent requires at least 2" and skips the
  // per-field checks.
  void structure(const CompositeType::Struct& t, const CompositeType::Struct& p) const {
    if (t.fields.size() < p.fields.size()) {
      report(fmt::format("Struct subtype has {} fields but parent requires at least {}", t.fields.size(),
                         p.fields.size()));
      return;
    }
    for (std::size_t i = 0; i < p.fields.size(); ++i) {
      const FieldType& pf = p.fields[i];
      const FieldType& tf = t.fields[i];
      auto type_mismatch = [&] {
        report(fmt::format("Struct field {} type mismatch: expected {}, got {}", i, text(pf.value_type),
                           text(tf.value_type)));
      };
      auto mutability_mismatch = [&] { report(fmt::format("Struct field {} mutability mismatch", i)); };
      // A mutable parent field needs an equivalent type, while an immutable one accepts a subtype.
      // Type and mutability are checked independently, so one field can yield two findings.
      if (pf.is_mutable) {
        if (!types_match_both_ways(tf.value_type, pf.value_type, table)) type_mismatch();
        if (!tf.is_mutable) mutability_mismatch();
      } else {
        if (tf.is_mutable) mutability_mismatch();
        if (!subtype(tf.value_type, pf.value_type)) type_mismatch();
      }
    }
  }

  // The element follows the same rules as a struct field; arrays carry no length to compare.
  void array(const CompositeType::Array& t, const CompositeType::Array& p) const {
    auto type_mismatch = [&] {
      report(fmt::format("Array element type mismatch: expected {}, got {}", text(p.element), text(t.element)));
    };
    if (p.is_mutable) {
      if (!types_match_both_ways(t.element, p.element, table)) type_mismatch();
      if (!t.is_mutable) report("Array mutability mismatch");
    } else {
      if (t.is_mutable) report("Array mutability mismatch");
      if (!subtype(t.element, p.element)) type_mismatch();
    }
  }
};

}  // namespace

// Anything that is neither struct nor array is named "func".
std::string_view composite_kind_name(const CompositeType& composite) {
  if (composite.as_struct()) return "struct";
  if (composite.as_array()) return "array";
  return "func";
}

void check_subtypes(const SymbolTable& table, std::vector<DiagnosticRecord>& out) {
  // Findings are appended in the table's definition order.
  for (const TypeEntry& type : table.types) check_subtype(type, table, out);
}

void check_subtype(const TypeEntry& type, const SymbolTable& table, std::vector<DiagnosticRecord>& out) {
  {
    // Definitions without a declared parent get no checks at all, final parents included.
    if (!type.parent) return;
    // The parent is kept as written; a quoted name finds the same type as the plain one.
    const std::string& written = *type.parent;
    const TypeEntry* parent =
        type_by_name_or_index(table, written.starts_with('$') ? normalize_identifier(written) : written);
    // Every finding is shown at the definition's name, or at the parent
    // index of a definition without one.
    const Range at = type.name_range ? *type.name_range : type.parent_range.value_or(type.range);
    SubtypeCheck check{table, at, out};
    if (!parent) {
      check.report(fmt::format("Undefined parent type '{}'", *type.parent));
      return;
    }
    // A type extends one defined before it, never itself or a later one
    // (not even in its own recursion group).
    if (parent->index >= type.index) {
      check.report(fmt::format("Parent type '{}' must be defined before the type that extends it", *type.parent));
      return;
    }
    if (parent->is_final) {
      check.report(fmt::format("Cannot extend final type '{}'",
                               parent->name ? *parent->name : std::to_string(parent->index)));
      return;
    }
    // Comparing the variant indices guarantees the parent holds the same alternative, which the
    // dereferences below rely on. Each earlier failure returns, so at most one of these structural
    // messages appears per definition.
    if (type.composite.value.index() != parent->composite.value.index()) {
      check.report(fmt::format("Type kind mismatch: {} cannot extend {}", composite_kind_name(type.composite),
                               composite_kind_name(parent->composite)));
      return;
    }
    if (const auto* f = type.composite.as_func())
      check.func(*f, *parent->composite.as_func());
    else if (const auto* s = type.composite.as_struct())
      check.structure(*s, *parent->composite.as_struct());
    else
      check.array(*type.composite.as_array(), *parent->composite.as_array());
  }
}

}  // namespace quarnel
