/*
 * Runs every check of one unit of a module and gathers its findings by family. check_unit_kept
 * first runs the tree walk with the body checks, either afresh or resumed from the previous
 * checkpoints when an edit is given. It moves those lists back to positions counted from the
 * unit's start point and files them under their families. check_fields then adds the module checks
 * of the unit's fields, one pass over the fields per family. Findings finally makes every range
 * relative to the unit's origin and hands back only the families that have findings.
 */
#include "diagnostics_core/unit_checks.h"

#include <algorithm>
#include <array>
#include <utility>

#include "diagnostics_core/module_checks_steps.h"
#include "diagnostics_core/subtype.h"
#include "utils/node.h"
#include "utils/origin.h"

namespace quarnel {

namespace {

// The fields of a unit: the children of its "module_field" node named as one.
std::vector<TSNode> unit_fields(TSNode unit) {
  std::vector<TSNode> fields;
  // A unit node of any other kind yields no fields, so only the entry-based checks in check_fields
  // run for it.
  if (node_kind(unit) != "module_field") return fields;
  for_each_child(unit, [&](TSNode field) {
    // Only named children count, so punctuation such as parentheses is skipped.
    if (ts_node_is_named(field) && node_kind(field).starts_with("module_field_")) fields.push_back(field);
  });
  return fields;
}

// The globals and tables a field adds, as the checks count them by position.
std::uint64_t globals_of_field(TSNode field) {
  const std::string_view kind = node_kind(field);
  if (kind == "module_field_global") return 1;
  // An import adds whatever imported_count finds of global import descriptors, so it can shift
  // later global indices.
  if (kind == "module_field_import") return imported_count(field, "import_desc_global_type");
  return 0;
}
// A type field adds one type and a rec group one per type_field child: "(rec (type ...) (type
// ...))" adds 2; other fields add none.
std::uint64_t read_unit_types(TSNode field) {
  const std::string_view kind = node_kind(field);
  if (kind == "module_field_type") return 1;
  std::uint64_t members = 0;
  if (kind == "module_field_rec")
    for_each_child(field, [&](TSNode child) { members += node_kind(child) == "type_field"; });
  return members;
}
std::uint64_t tables_of_field(TSNode field) {
  const std::string_view kind = node_kind(field);
  if (kind == "module_field_table") return 1;
  if (kind == "module_field_import") return imported_count(field, "import_desc_table_type");
  return 0;
}

class Findings {
 public:
  // A linear search, and a family's list is created on its first request, so each family has at
  // most one list, and lists keep the order of first request.
  std::vector<DiagnosticRecord>& operator[](Family family) {
    for (FamilyFindings& f : lists_)
      if (f.family == family) return f.records;
    lists_.push_back(FamilyFindings{family, {}});
    return lists_.back().records;
  }
  void add(Family family, std::vector<DiagnosticRecord>&& records) {
    // An empty list creates no entry for its family.
    if (records.empty()) return;
    std::vector<DiagnosticRecord>& list = (*this)[family];
    list.insert(list.end(), std::make_move_iterator(records.begin()), std::make_move_iterator(records.end()));
  }
  // The lists with findings, positions relative to `origin`.
  UnitFindings take(const Origin& origin) {
    UnitFindings out;
    for (FamilyFindings& f : lists_) {
      if (f.records.empty()) continue;
      // Ranges are rewritten in place and the lists moved out, so take leaves the lists emptied.
      for (DiagnosticRecord& record : f.records) to_relative(record.range, origin);
      out.push_back(std::move(f));
    }
    return out;
  }

 private:
  std::vector<FamilyFindings> lists_;
};

// The module checks of the unit's fields, each family in turn.
void check_fields(const UnitInput& unit, const std::vector<TSNode>& fields, const ModuleSignature& signature,
                  Findings& found) {
  const SymbolTable& table = signature.table;
  const std::string_view text = unit.text;
  for (const TypeEntry& type : unit.types) check_subtype(type, table, found[Family::Subtypes]);
  for (const MemoryEntry& memory : unit.memories) check_memory_limits(memory, found[Family::MemoryLimits]);
  for (const TableEntry& entry : unit.tables) check_table_limits(entry, found[Family::TableLimits]);
  if (unit.function) check_duplicate_locals(*unit.function, found[Family::DuplicateLocals]);
  for (TSNode field : fields) check_start_function(field, text, table, found[Family::StartFunction]);
  for (TSNode field : fields) check_definition_parts(field, text, found[Family::Identifiers]);
  for (TSNode field : fields) check_inline_func_types(field, text, table, found[Family::InlineFunctionTypes]);
  // The fields of one unit count on from each other.
  std::uint64_t globals = unit.globals_before;
  for (TSNode field : fields) {
    check_field_const_exprs(field, text, table, globals, signature.imported_globals,
                            found[Family::ConstantExpressions]);
    globals += globals_of_field(field);
  }
  globals = unit.globals_before;
  std::uint64_t tables = unit.tables_before;
  // Tables are counted alongside globals, because the initialiser check reads both positions.
  for (TSNode field : fields) {
    check_field_initialiser_type(field, text, table, globals, tables, found[Family::InitialiserTypes]);
    globals += globals_of_field(field);
    tables += tables_of_field(field);
  }
  globals = unit.globals_before;
  for (TSNode field : fields) {
    check_field_global_inits(field, text, table, globals, found[Family::GlobalInitialisers]);
    globals += globals_of_field(field);
  }
  for (TSNode field : fields) check_data_target(field, text, table, found[Family::DataTargets]);
  for (TSNode field : fields) check_elem_target(field, text, table, found[Family::ElemTargets]);
  for (TSNode field : fields) check_elem_segment_type(field, text, table, found[Family::ElemTypes]);
  // Type indices run on the same way, with a rec group advancing by its member count.
  std::uint64_t types = unit.types_before;
  for (TSNode field : fields) {
    check_type_definition(field, text, table, types, found[Family::TypeDefinitions]);
    types += read_unit_types(field);
  }
  for (TSNode field : fields) check_non_nullable_table(field, text, found[Family::NonNullableTables]);
  for (TSNode field : fields) check_inline_table_elems(field, text, table, found[Family::InlineTableElems]);
}

}  // namespace

UnitFindings check_unit(const UnitInput& unit, const ModuleSignature& signature) {
  return check_unit_kept(unit, signature).findings;
}

CheckedUnit check_unit_kept(const UnitInput& unit, const ModuleSignature& signature, const UnitEdit* edit) {
  // A unit's checks read the children of most of its nodes several times
  // over: read once.
  const ChildrenScope children(unit.node);
  // The tree walk, with the body checks riding on it, kept at checkpoints
  // along a function's body.
  const FieldContext context{.table = signature.table,
                             .atomics_note = signature.atomics_note,
                             .memory64_checks = signature.memory64_checks,
                             .level = unit.level,
                             .declared = signature.declared,
                             .bound = signature.type_bound,
                             .ancestors = unit.ancestors,
                             .function = unit.function};
  // Resumes from the previous checkpoints only when an edit carries them; otherwise the whole
  // function field is walked again.
  FunctionChecks checks = edit && edit->previous
                              ? recheck_function_field(*edit->previous, edit->edit, edit->changed, unit.node,
                                                       unit.text, context)
                              : check_function_field(unit.node, unit.text, context);
  // Its lists are relative to the unit's start: put back where they stand,
  // as the unit's other findings are, before all are made relative.
  const TSPoint start = ts_node_start_point(unit.node);
  // The j-th body list is filed under FAMILIES[j]. The assert stops the build when the array's
  // length no longer equals BodyList::INDIRECT plus two.
  static constexpr std::array<Family, FINDING_LIST_COUNT> FAMILIES = {
      Family::Walk,       Family::RefFuncs,           Family::TypeUses,
      Family::BlockTypes, Family::MemoryInstructions, Family::IndirectCalls};
  static_assert(static_cast<std::size_t>(BodyList::INDIRECT) + 2 == FAMILIES.size());
  Findings found;
  for (std::size_t j = 0; j < FINDING_LIST_COUNT; ++j) {
    // Copied rather than moved, because checks may be kept below and its lists must stay relative
    // to the unit's start.
    std::vector<DiagnosticRecord> list = checks.findings[j];
    for (DiagnosticRecord& record : list) to_unit_absolute(record.range, start);
    found.add(FAMILIES[j], std::move(list));
  }
  // The walk's families are requested first when they have findings, so they precede the field
  // families in the result.
  check_fields(unit, unit_fields(unit.node), signature, found);
  CheckedUnit out{found.take(origin_of(unit.node)), nullptr};
  // Checks are kept only when the walk left checkpoints; otherwise the result carries null, as the
  // header describes.
  if (!checks.checkpoints.empty()) out.checks = std::make_shared<const FunctionChecks>(std::move(checks));
  return out;
}

}  // namespace quarnel
