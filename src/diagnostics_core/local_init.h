#pragma once

// Local initialisation: a local of a non-nullable reference type has no
// default value, so a local.get of it must follow a local.set or local.tee on
// the same path. Blocks and if arms are taken conservatively: what they set
// does not count after them.

#include <tree_sitter/api.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "diagnostics_core/diagnostic.h"
#include "parser/symbol_table.h"

namespace quarnel {

// Local indices (parameters first) of the locals that need a local.set
// before they are read.
using TrackedLocals = std::unordered_set<std::uint64_t>;

// One flag per parameter and local: 1 when it holds a value.
using InitFlags = std::vector<std::uint8_t>;

// The local-initialisation check of one defined function: `function_node` is
// its "module_field_func" node, `function` its entry. Does nothing for
// functions without non-defaultable locals.
void check_function_local_init(TSNode function_node, std::string_view text, const FunctionEntry& function,
                               std::vector<DiagnosticRecord>& out);

// What the check of one function starts from: the locals it tracks and
// their flags at the body's start; none when the function has no
// non-defaultable local (nothing to check). The check then goes through the
// body's items in turn with check_local_init.
struct LocalInitStart {
  TrackedLocals tracked;
  InitFlags flags;
};
std::optional<LocalInitStart> local_init_start(TSNode function_node, std::string_view text,
                                               const FunctionEntry& function);

// Adds P + counter to `tracked` for every value type at or below the node
// that is a non-nullable reference; every value type counts one local.
void collect_nondefaultable_locals(TSNode node, std::string_view text, std::uint64_t param_count,
                                   std::uint64_t& counter, TrackedLocals& tracked);

// Every child of the node, in order, through check_local_init.
void run_local_init_check(TSNode node, std::string_view text, const FunctionEntry& function,
                          const TrackedLocals& tracked, InitFlags& flags, std::vector<DiagnosticRecord>& out);

// One node by its kind: accesses, folded operands before their operator,
// blocks and ifs with their flags saved and restored (a folded if's condition
// before the flags are saved, as it runs before the if).
void check_local_init(TSNode node, std::string_view text, const FunctionEntry& function,
                      const TrackedLocals& tracked, InitFlags& flags, std::vector<DiagnosticRecord>& out);

// The children of an if; each "else" starts again from `saved`, the flags at
// the if's start.
void check_local_init_if_arms(TSNode node, std::string_view text, const FunctionEntry& function,
                              const TrackedLocals& tracked, InitFlags& flags, const InitFlags& saved,
                              std::vector<DiagnosticRecord>& out);

// "uninitialized local" for a local.get of a tracked local not yet set;
// local.set and local.tee set their local.
void check_local_access(TSNode instr_plain, std::string_view text, const FunctionEntry& function,
                        const TrackedLocals& tracked, InitFlags& flags, std::vector<DiagnosticRecord>& out);

// The local index an instruction's immediate names.
std::optional<std::uint64_t> local_index_of(TSNode instr_plain, std::string_view text, const FunctionEntry& function);

// The local index (parameters first, then locals) that a reference text names:
// a "$" name compared exactly with the parameters, then the locals; any other
// text read as a decimal number, used as it is. None when nothing matches.
std::optional<std::uint64_t> local_index_by_name(std::string_view reference, const FunctionEntry& function);

}  // namespace quarnel
