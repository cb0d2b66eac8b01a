#pragma once

// The checks of one unit of a module (a child of the node that holds its
// fields) that holds a function, kept with checkpoints along the function's
// body, so that an edit inside the body checks again only the items (the
// children of the body's "instr_list") from the last checkpoint before the
// edit until the checks stand again as they stood at a checkpoint after it;
// the findings before are kept and those after are moved with the text. The
// findings are those of the unit's walk as the unit's checks make them
// (unit_checks.h: the tree walk's, then each body list's), byte for byte and
// in the same order, whether checked whole or from a previous check.
//
// What the checks carry from one item to the next, kept at each checkpoint:
// the type checker's operand stack and control frames, the
// local-initialisation flags, and the local uses of the items since the
// checkpoint before (the unused parameters and locals are reported from all
// of them). What the folded checks ask about the items before an item
// (whether one makes the stack polymorphic, whether one may leave a value)
// is kept for the whole body as far as it was read (BodyItemFacts). Every
// other finding of an item comes from the item, the kinds of its ancestors
// and the module (the symbol table and the facts of FieldContext), except
// that label references are checked against every label name of the
// function: when those change, the items that spell a changed name are
// walked again. Checkpoints stand only before items of some width that
// follow one of some width, so that a byte offset finds them; a body whose
// findings do not lie inside the items that made them keeps none.
//
// The entry points for a caller that keeps each field's checks:
// check_function_field checks a unit whole; recheck_function_field checks it
// after an edit from the previous result, given the edit counted from the
// unit's start (unit_relative_edit) and where the parse changed the tree
// (changed_body_items). Both give the same findings; the second costs about
// the items from the checkpoint before the edit to the first checkpoint
// after it where the state is the same. They read nothing of the module but
// the unit and its FieldContext, and keep no pointer into the tree.

#include <tree_sitter/api.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics_core/diagnostic.h"
#include "diagnostics_core/folded_checks.h"
#include "diagnostics_core/local_init.h"
#include "diagnostics_core/module_checks.h"
#include "diagnostics_core/module_checks_steps.h"
#include "diagnostics_core/tree_walk.h"
#include "diagnostics_core/type_check.h"
#include "parser/symbol_table.h"
#include "utils/position.h"

namespace quarnel {

// The tree walk's findings, then the body checks' lists in BodyList order.
inline constexpr std::size_t FINDING_LIST_COUNT = 1 + BODY_LIST_COUNT;
using FindingLists = std::array<std::vector<DiagnosticRecord>, FINDING_LIST_COUNT>;

// A position relative to a unit's start (rows from its row, columns from its
// column on that row) and back. Both are exact for any position (the row
// arithmetic wraps), so a list converted and restored is the list found.
void to_unit_relative(Range& range, TSPoint start);
void to_unit_absolute(Range& range, TSPoint start);

// What the checks of a unit read besides the unit itself: the module's
// signature (its symbol table, with or without the function's entry) and
// what the module's walk hands every unit (unit_checks.h builds it from the
// signature and the UnitInput).
struct FieldContext {
  const SymbolTable& table;
  bool atomics_note = false;
  bool memory64_checks = false;
  UnitLevel level;           // what the module's walk does at the unit
  const IndexSet& declared;  // the functions a ref.func may name
  std::uint64_t bound = 0;   // the number of types an index may name
  // The unit's ancestors (root first) and its function's entry; without
  // them the walk climbs the tree and finds the entry in `table` by position.
  std::span<const TSNode> ancestors{};
  const FunctionEntry* function = nullptr;
};

// How far apart checkpoints stand along a body at least, in bytes.
inline constexpr std::uint32_t CHECKPOINT_SPACING = 2048;

// The state of the checks before one item of the body.
struct BodyCheckpoint {
  std::uint32_t offset = 0;  // the item's start, in bytes from the unit's start
  TSPoint point{};           // the same, relative to the unit's start
  // How many findings of the items before it each family made: the type
  // check, the local-initialisation check, the tree walk, and each body list.
  std::uint32_t typing = 0;
  std::uint32_t init = 0;
  std::uint32_t walk = 0;
  std::array<std::uint32_t, BODY_LIST_COUNT> visits{};
  // The furthest position the folded checks asked about (BodyItemFacts) for
  // the items before it, relative; 0 when none asked. An item asks about
  // its own start only, so the items from here on ask about this point or later.
  std::uint32_t asked = 0;
  TypeChecker checker;  // its operands and frames (no findings)
  InitFlags flags;      // empty when the function tracks no local
  // The locals (parameters first) that the items from here to the next
  // checkpoint use, sorted.
  std::vector<std::uint64_t> uses;
};

// The checks of one unit. Positions are relative to the unit's start.
struct FunctionChecks {
  FindingLists findings;
  // Where the parts of findings[0] begin: before `typing`, what the walk
  // found before the function's own checks; the type check of the items,
  // then of the body's end; the local initialisation; the unused parameters
  // and locals; the walk below the function before the body's items; the
  // items; what the walk found after them.
  std::uint32_t typing = 0;
  std::uint32_t typing_end = 0;
  std::uint32_t init = 0;
  std::uint32_t unused = 0;
  std::uint32_t header = 0;
  std::uint32_t items = 0;
  std::uint32_t tail = 0;
  // The same for each body list: the items' findings begin at `visits_items`,
  // those after them at `visits_tail`.
  std::array<std::uint32_t, BODY_LIST_COUNT> visits_items{};
  std::array<std::uint32_t, BODY_LIST_COUNT> visits_tail{};

  // None when the unit holds no function with a body, or the body cannot be
  // checked again from a checkpoint.
  std::vector<BodyCheckpoint> checkpoints;
  std::uint32_t spacing = CHECKPOINT_SPACING;
  std::uint32_t body = 0;    // the body's start
  TypeChecker end_checker;   // the type checker after the last item
  BodyItemFacts facts;       // its list null, its positions relative
  // What the checks read of the function's entry: its parameters' and
  // locals' names and types, its results, and its label names (sorted).
  std::vector<std::optional<std::string>> variable_names;
  std::vector<ValType> variable_types;
  std::vector<ValType> results;
  std::vector<std::string> labels;
  // How many items the check went through (every item when checked whole).
  std::uint32_t items_checked = 0;
};

// The checks of `unit` (the node that holds one module field, or the field
// node itself) in `text`, the findings as the module's walk makes them.
// `spacing` sets how far apart its checkpoints stand; a check from it keeps
// the same.
FunctionChecks check_function_field(TSNode unit, std::string_view text, const FieldContext& context,
                                    std::uint32_t spacing = CHECKPOINT_SPACING);

// An edit inside a unit counted from the unit's start, as the checks keep
// their positions: bytes from its start byte, rows from its row, columns
// from its column on that row. `edit` is counted in the texts, in which the
// unit starts at `start_byte` and `start`.
TSInputEdit unit_relative_edit(const TSInputEdit& edit, std::uint32_t start_byte, TSPoint start);

// Where the items of a function's body (the children of its "instr_list")
// differ between the tree before an edit and the tree after it, in the new
// text: the items from the first behind the edit that is not the same
// subtree at the same place, to the first ahead of it that is (at the place
// the edit moved it to); the parser read the items before and after these
// again unchanged. `old_unit` is the unit in the tree before the edit (the
// tree as it was, without the edit recorded), `unit` the same unit in the
// tree after; `edit` is counted in the texts. The whole unit when either
// holds no body or the bodies start apart. For recheck_function_field, in
// place of ts_tree_get_changed_ranges, which goes through every item of a
// long body; the tree before must be alive while it runs.
TSRange changed_body_items(TSNode old_unit, TSNode unit, const TSInputEdit& edit);

// The same checks after an edit of the unit's text, from `previous`, the
// checks of the unit before the edit (in the same context: only the unit's
// text changed, wherever the unit stands now). `edit` is the edit counted
// from the unit's start (unit_relative_edit). `changed` holds where the new
// tree differs from the old one, in the new text (changed_body_items, or
// ts_tree_get_changed_ranges of the old tree, with the edit recorded, and
// the new one); ranges outside the unit are left alone. An edit outside the
// function's body, one that changes its parameters, locals or results, or a
// previous check without checkpoints is checked whole.
FunctionChecks recheck_function_field(const FunctionChecks& previous, const TSInputEdit& edit,
                                      std::span<const TSRange> changed, TSNode unit, std::string_view text,
                                      const FieldContext& context);

}  // namespace quarnel
