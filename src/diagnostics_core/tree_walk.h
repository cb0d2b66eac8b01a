#pragma once

// The first semantic pass over one module: a walk of the syntax tree below
// the module's node that hands each node to the checks of its kind (packed
// types in value positions, block labels, the per-function checks, index
// references, and the instruction checks).

#include <tree_sitter/api.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "diagnostics_core/diagnostic.h"
#include "diagnostics_core/folded_checks.h"
#include "parser/symbol_table.h"

namespace quarnel {

// A second visitor of one subtree that rides on the tree walk's traversal
// instead of walking the subtree again. `root` is the walk's start node or one
// of its children. The visitor gets every node of the subtree it asks for, in
// document order: `visit`(node, kind, state) receives the node's kind and the
// state the node's parent left (`start` for the root), leaves in it what the
// node's children receive, and returns whether to look below the node.
struct SubtreeVisitor {
  TSNode root;
  unsigned start = 0;
  std::function<bool(TSNode, std::string_view, unsigned&)> visit;
};

// Told where the walk stands among the children of `container` (the start
// node or a node below it): `enter`(child, level) before any check of each
// child, and `enter`(null node, level) once the last child is done. `level`
// is what the walk does below the container, the same for every child:
// whether it checks the children, whether `also` visits them and with what
// state. A walk that starts at one child, with that level, finds what the
// whole walk finds while it is below that child.
struct UnitLevel {
  bool checked = false;
  bool also = false;
  unsigned state = 0;
};
struct UnitObserver {
  TSNode container;
  std::function<void(TSNode, const UnitLevel&)> enter;
  // The walk does not enter the children: they are walked on their own.
  bool skip = false;
};

// A walk of one unit alone: the ancestors of its start node (root first), so
// that the walk need not climb to find them, and the unit's function entry
// (null for a unit that is no function; its locals and labels are what a
// body's references name).
struct UnitScope {
  std::span<const TSNode> ancestors;
  const FunctionEntry* function = nullptr;
};

// One function's body, walked item by item (the children of its
// "instr_list") by the caller (function_checks.h) while the walk stands at
// it: after the checks of the body node itself, the walk calls `items` in
// place of walking the nodes below it, with a function that walks one item
// as the walk would have. The function's own checks then leave out the type
// check and the local-initialisation check of its body, and the walk hands
// the function's local uses to `uses` (which the caller may point elsewhere
// between items) instead of reporting its unused parameters and locals: the
// caller runs and reports those. The folded checks ask `facts` (whose list
// is the body) about the items before the one they are in.
struct BodyHook {
  TSNode function{};  // the "module_field_func" node
  TSNode body{};      // its "instr_list"
  std::unordered_set<std::uint64_t>* uses = nullptr;
  BodyItemFacts* facts = nullptr;
  std::function<void(const std::function<void(TSNode)>& walk_item)> items;
  // Set by the walk: the size of `out` once the function's own checks are done.
  std::size_t checks_end = 0;
};

// Walks the tree below `node` (the root, a "module" node, or with `scope` a
// unit), appending every finding to `out` in the order found. The two flags
// select the shared-memory note of atomic instructions and the 64-bit memory
// checks. `also`, when given, visits its subtree during the same walk;
// `units`, when given, follows the walk through its container's children;
// `body`, when given, hands that function's body to its caller. Without a
// scope, a function's entry is found in the table by position.
void walk_tree(TSNode node, std::string_view text, const SymbolTable& table, bool atomics_note, bool memory64_checks,
               std::vector<DiagnosticRecord>& out, const SubtreeVisitor* also = nullptr,
               const UnitObserver* units = nullptr, BodyHook* body = nullptr, const UnitScope* scope = nullptr);

// The findings of the named parameters and locals of `function` that are not
// in `used` (local indices, the parameters first).
void report_unused_locals(const FunctionEntry& function, const std::unordered_set<std::uint64_t>& used,
                          std::vector<DiagnosticRecord>& out);

// A block's closing label (after "end" or "else", given as `keyword`)
// compared with its opening label.
void check_label_match(std::optional<std::string_view> opening, std::string_view closing, TSNode closing_node,
                       std::string_view keyword, std::vector<DiagnosticRecord>& out);

// True when the module field is imported inline: an "import" child, or one
// inside its "memory_fields_type" or "table_fields_type" child.
bool has_inline_import(TSNode node);

}  // namespace quarnel
