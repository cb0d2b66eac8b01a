#pragma once

#include <tree_sitter/api.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include "utils/position.h"
#include "utils/wat_language.h"

namespace quarnel {

// Helpers over syntax nodes of the WAT grammar. Nodes are recognised by their
// kind text only. A node is always used together with the text its tree was
// parsed from.

// Deletes the idle cursors of this thread's pool (the whole pool when no
// ScopedCursor is alive): a cursor keeps the stack of the deepest walk it
// made, so a thread drops them after a job instead of holding them sized
// for the deepest document it has seen.
void trim_cursor_pool();

// A tree cursor on `node` for the current scope. Cursors come from a
// per-thread pool, one per nesting level, so that the many small walks of an
// analysis allocate nothing once the pool has grown. Scopes therefore end in
// the reverse order of their start, as those of local variables do: a
// ScopedCursor is never moved, stored or kept across a suspension point.
class ScopedCursor {
 public:
  explicit ScopedCursor(TSNode node);
  ~ScopedCursor();
  ScopedCursor(const ScopedCursor&) = delete;
  ScopedCursor& operator=(const ScopedCursor&) = delete;
  TSTreeCursor* get() { return cursor_; }

 private:
  TSTreeCursor* cursor_;
};

// The children of the nodes of one tree, each node's read with a tree
// cursor the first time they are asked for and kept as a list, so that the
// many checks that enumerate the children of the same nodes (the tree walk,
// the type checker, the folded checks) walk a cursor once per node. A
// ChildrenScope makes it its thread's memo for its lifetime: for_each_child
// then takes the children of the tree's nodes from it, the same nodes in the
// same order as a cursor gives them.
struct ChildrenMemo {
  const TSTree* tree = nullptr;
  std::vector<TSNode> children;  // each node's children, one after the other
  // Open addressing by node id, a power of two in size: where each node's
  // children begin in `children` and how many there are.
  struct Slot {
    const void* id = nullptr;
    std::uint32_t begin = 0;
    std::uint32_t count = 0;
  };
  std::vector<Slot> slots;
  std::size_t used = 0;

  // Where the children of `node` (a node of `tree` with children) lie in
  // `children`; read the first time. The list stays where it is, though
  // `children` may grow while it is gone through.
  Slot children_of(TSNode node);
};

// The thread's memo while a ChildrenScope lives.
constinit inline thread_local ChildrenMemo* children_in_scope = nullptr;

// Keeps the children of the nodes of `root`'s tree that are read while the
// scope lives, with room made at once for those of the nodes below `root`
// (a scope inside another of the same tree uses the outer one). Below a
// root of more than CHILDREN_MEMO_NODES nodes it keeps none: a memo that
// outgrows the caches costs more in memory reads than the cursors it saves.
// A scope is never moved, and ends before its tree.
inline constexpr std::uint32_t CHILDREN_MEMO_NODES = 1u << 15;
class ChildrenScope {
 public:
  explicit ChildrenScope(TSNode root);
  ~ChildrenScope();
  ChildrenScope(const ChildrenScope&) = delete;
  ChildrenScope& operator=(const ChildrenScope&) = delete;

 private:
  ChildrenMemo memo_;
  ChildrenMemo* outer_;
};

// Calls f on every direct child of node (named and anonymous, extras
// included) in document order, through one tree cursor (or the children
// memo in scope). When f returns bool, false stops the walk.
template <typename F>
void for_each_child(TSNode node, F&& f) {
  if (ts_node_is_null(node) || ts_node_child_count(node) == 0) return;
  if (ChildrenMemo* memo = children_in_scope; memo && node.tree == memo->tree) {
    const ChildrenMemo::Slot slot = memo->children_of(node);
    for (std::uint32_t i = slot.begin; i < slot.begin + slot.count; ++i) {
      // By index: a call of f may read other nodes' children into the memo.
      const TSNode child = memo->children[i];
      if constexpr (std::is_same_v<std::invoke_result_t<F&, TSNode>, bool>) {
        if (!f(child)) return;
      } else {
        f(child);
      }
    }
    return;
  }
  ScopedCursor cursor(node);
  if (!ts_tree_cursor_goto_first_child(cursor.get())) return;
  do {
    TSNode child = ts_tree_cursor_current_node(cursor.get());
    if constexpr (std::is_same_v<std::invoke_result_t<F&, TSNode>, bool>) {
      if (!f(child)) return;
    } else {
      f(child);
    }
  } while (ts_tree_cursor_goto_next_sibling(cursor.get()));
}

// Calls f on node and on every node below it, in pre-order, through one tree
// cursor (no recursion: the document controls the depth). f returns whether
// the walk goes on into the children of the node it was given.
template <typename F>
void for_each_descendant(TSNode node, F&& f) {
  if (ts_node_is_null(node) || !f(node)) return;
  ScopedCursor cursor(node);
  TSTreeCursor* c = cursor.get();
  if (!ts_tree_cursor_goto_first_child(c)) return;
  std::size_t depth = 1;
  while (true) {
    if (f(ts_tree_cursor_current_node(c)) && ts_tree_cursor_goto_first_child(c)) {
      ++depth;
      continue;
    }
    while (!ts_tree_cursor_goto_next_sibling(c)) {
      if (--depth == 0) return;
      ts_tree_cursor_goto_parent(c);
    }
  }
}

// Calls f on every direct child of node whose span holds `offset` (both ends
// inclusive), in document order; false from f stops the walk. The children
// before the offset are skipped inside the runtime, without a node made for
// each, so a node of very many children (the ERROR node over the commands of
// a script) costs little.
template <typename F>
void for_each_child_at(TSNode node, std::uint64_t offset, F&& f) {
  if (ts_node_is_null(node) || ts_node_child_count(node) == 0) return;
  ScopedCursor cursor(node);
  // The first child that ends at the offset or after it (one byte earlier as
  // the goal, so that a child ending exactly at the offset is found too).
  if (offset == 0) {
    if (!ts_tree_cursor_goto_first_child(cursor.get())) return;
  } else if (ts_tree_cursor_goto_first_child_for_byte(cursor.get(), static_cast<std::uint32_t>(offset - 1)) < 0) {
    return;
  }
  do {
    TSNode child = ts_tree_cursor_current_node(cursor.get());
    if (ts_node_start_byte(child) > offset) return;
    if (offset > ts_node_end_byte(child)) continue;
    if constexpr (std::is_same_v<std::invoke_result_t<F&, TSNode>, bool>) {
      if (!f(child)) return;
    } else {
      f(child);
    }
  } while (ts_tree_cursor_goto_next_sibling(cursor.get()));
}

// Goes down from `node` towards the deepest node whose span holds `offset`
// (as deepest_node_at_offset finds it: at each level the first child that
// holds the offset before its end, else the first that ends at it), calling
// `step` on each node below `node` on the way, outermost first; false from
// `step` stops there. Iterative: the document controls the depth.
template <typename F>
void descend_to_offset(TSNode node, std::uint64_t offset, F&& step) {
  TSNode current = node;
  while (true) {
    std::optional<TSNode> inside;
    std::optional<TSNode> at_end;
    for_each_child_at(current, offset, [&](TSNode child) {
      if (offset < ts_node_end_byte(child)) {
        inside = child;
        return false;
      }
      if (!at_end) at_end = child;
      return true;
    });
    if (!inside && !at_end) return;
    current = inside ? *inside : *at_end;
    if (!step(current)) return;
  }
}

// The direct children of node, in order.
std::vector<TSNode> node_children(TSNode node);

// The kind names of a language's symbols (aliases included), by symbol,
// with their lengths known, so that reading a node's kind scans no string.
struct KindNames {
  const TSLanguage* language = nullptr;
  std::vector<std::string_view> names;
};
KindNames make_kind_names(const TSLanguage* language);
// The table of the WAT grammar, made once.
inline const KindNames& wat_kind_names() {
  static const KindNames kinds = make_kind_names(tree_sitter_wat());
  return kinds;
}

// The node's kind name, as ts_node_type gives it. A symbol and the public
// symbol that ts_node_symbol reports always share their name.
inline std::string_view node_kind(TSNode node) {
  const KindNames& kinds = wat_kind_names();
  if (node.tree && ts_tree_language(node.tree) == kinds.language) {
    const TSSymbol symbol = ts_node_symbol(node);
    if (symbol < kinds.names.size()) return kinds.names[symbol];
  }
  return ts_node_type(node);
}

// The text between the node's start and end byte (a view into `text`).
std::string_view node_text(TSNode node, std::string_view text);

// The node's range in rows and byte columns.
Range node_range(TSNode node);

// The first child (named or anonymous) whose kind equals `kind` exactly.
std::optional<TSNode> find_child_by_kind(TSNode node, std::string_view kind);

// The deepest node at or below `node` whose span holds the offset (both ends
// inclusive; at the boundary of two adjacent nodes the later one wins).
std::optional<TSNode> deepest_node_at_offset(TSNode node, std::uint64_t offset);

// The deepest node of a tree at a byte offset; none without a tree.
std::optional<TSNode> node_at_offset(const TSTree* tree, std::uint64_t offset);

// The ancestors of `node` from `root` down to its parent (root first); empty
// for the root itself or a node not below it. Found by descending through the
// children whose span holds the node's span, so deep trees cost no parent
// look-ups.
std::vector<TSNode> node_ancestors(TSNode root, TSNode node);

// True when the offset lies inside a comment node at or below `node`.
bool is_in_comment(TSNode node, std::uint64_t offset);

// True for the kinds of block, loop and if constructs (plain and folded).
bool is_block_kind(std::string_view kind);

}  // namespace quarnel
