#pragma once

// What the carried analyses of one change share: the document's one module,
// its units (the children of the "module" node) in the old and the new
// tree, the shape of a defined function, and the module-wide findings moved
// over the change.

#include <tree_sitter/api.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "diagnostics_core/diagnostic.h"
#include "diagnostics_core/module_units.h"
#include "features/reference_index.h"
#include "native/server/document_state.h"
#include "parser/symbol_table.h"
#include "utils/text_edit.h"

namespace quarnel {

// The document's only "module" node, if it has exactly one.
std::optional<TSNode> only_module(TSNode root);

// The function field of a unit: its one field (comments aside), a defined
// function.
std::optional<TSNode> defined_function(TSNode unit);

// Where a function's header ends (after its last token before the body,
// extras not counted) and where its closing parenthesis starts.
struct FunctionShape {
  std::uint32_t header_end = 0;
  std::uint32_t close_start = 0;
  TSPoint header_end_point{};
  TSPoint close_start_point{};
};
std::optional<FunctionShape> function_shape(TSNode function);

// Moves a module-wide list over the edit; false when a position lies
// strictly between `low` and `high` (old positions), within the edited
// bytes or next to them, where it cannot be followed.
bool shift_records(std::vector<DiagnosticRecord>& records, const TSInputEdit& edit, TSPoint low, TSPoint high);

// Whether `node` is the unit described by `unit`, moved by `delta` bytes.
bool same_unit(TSNode node, const ModuleUnit& unit, std::uint32_t delta);

// A change whose bytes all lie within one unit of the previous state's
// module, its two ends included, while every other unit is the same in the
// new tree, those after it moved. Unit `k` of the new tree starts where it
// started and ends where the change moves its end.
struct UnitChange {
  TSNode module{};
  std::size_t k = 0;
  TSNode old_unit{};           // unit k of the previous tree
  std::vector<TSNode> units;   // the new tree's units
  TextDifference difference;
  TSInputEdit edit{};
};
// None when the states cannot be followed unit by unit (see
// follow_body_edit) or the change is no such change.
std::optional<UnitChange> unit_change(const DocumentState& previous, const DocumentState& state,
                                      std::string_view text);

// The edit that makes `text` of `old_text`, their difference lying at or
// after the start of the old unit `holder`, whose points it counts from.
TSInputEdit difference_edit(std::string_view old_text, std::string_view text, const TextDifference& difference,
                            const ModuleUnit& holder);

// Moves the module-wide findings of `findings` (a copy of the previous
// state's) over `edit`: false when one of them lies strictly between `low`
// and `high` (old positions). Every unit but `skipped` is described anew
// as `units` (the new tree's) has it.
bool move_findings(ModuleFindings& findings, const TSInputEdit& edit, TSPoint low, TSPoint high,
                   const std::vector<TSNode>& units, std::optional<std::size_t> skipped);

// Carries the module-wide findings of `findings` (a copy of the previous
// state's) over the change: false when one of them lies strictly between
// `low` and `high`. Every unit but `k` is described anew; unit `k` is
// checked again in the text against `table`.
bool carry_findings(ModuleFindings& findings, const UnitChange& change, TSPoint low, TSPoint high,
                    std::string_view text, const SymbolTable& table);

// Where the units of a module's findings start, for a reference index with a
// piece per unit.
std::vector<PiecePlace> unit_places(const ModuleFindings& findings);

// Puts a carried analysis into the state: its table, its findings, the
// semantic findings they make, and its reference index, which shares the
// previous state's pieces but for the units marked in `changed`.
void publish_carried(const DocumentState& previous, DocumentState& state, TSNode module, SymbolTable table,
                     std::shared_ptr<ModuleFindings> findings, std::vector<bool> changed,
                     std::vector<DiagnosticRecord>& semantic);
// The same after a change of unit `change.k`.
void publish_carried(const DocumentState& previous, DocumentState& state, const UnitChange& change,
                     SymbolTable table, std::shared_ptr<ModuleFindings> findings,
                     std::vector<DiagnosticRecord>& semantic);

}  // namespace quarnel
