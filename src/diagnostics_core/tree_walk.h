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
#include <vector>

#include "diagnostics_core/diagnostic.h"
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

// Walks the tree below `node` (the root, a "module" node, or with `scope` a
// unit), appending every finding to `out` in the order found. The two flags
// select the shared-memory note of atomic instructions and the 64-bit memory
// checks. `also`, when given, visits its subtree during the same walk;
// `units`, when given, follows the walk through its container's children.
// Without a scope, a function's entry is found in the table by position.
void walk_tree(TSNode node, std::string_view text, const SymbolTable& table, bool atomics_note, bool memory64_checks,
               std::vector<DiagnosticRecord>& out, const SubtreeVisitor* also = nullptr,
               const UnitObserver* units = nullptr, const UnitScope* scope = nullptr);

// A block's closing label (after "end" or "else", given as `keyword`)
// compared with its opening label.
void check_label_match(std::optional<std::string_view> opening, std::string_view closing, TSNode closing_node,
                       std::string_view keyword, std::vector<DiagnosticRecord>& out);

// True when the module field is imported inline: an "import" child, or one
// inside its "memory_fields_type" or "table_fields_type" child.
bool has_inline_import(TSNode node);

}  // namespace quarnel
