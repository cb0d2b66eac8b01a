#include "utils/node.h"

#include <algorithm>
#include <memory>

namespace quarnel {

namespace {

// The cursors of one thread: the first `in_use` belong to live
// ScopedCursors, the rest wait to be reset onto a new node. Each is allocated
// once, so growing the pool moves none.
struct CursorPool {
  std::vector<std::unique_ptr<TSTreeCursor>> cursors;
  std::size_t in_use = 0;
  CursorPool() = default;
  CursorPool(const CursorPool&) = delete;
  CursorPool& operator=(const CursorPool&) = delete;
  ~CursorPool() {
    for (const std::unique_ptr<TSTreeCursor>& cursor : cursors) ts_tree_cursor_delete(cursor.get());
  }
};

thread_local CursorPool cursor_pool;

}  // namespace

KindNames make_kind_names(const TSLanguage* language) {
  KindNames kinds{language, {}};
  const std::uint32_t count = ts_language_symbol_count(language);
  kinds.names.reserve(count);
  for (std::uint32_t symbol = 0; symbol < count; ++symbol) {
    const char* name = ts_language_symbol_name(language, static_cast<TSSymbol>(symbol));
    kinds.names.push_back(name ? std::string_view(name) : std::string_view());
  }
  return kinds;
}

ScopedCursor::ScopedCursor(TSNode node) {
  CursorPool& pool = cursor_pool;
  if (pool.in_use == pool.cursors.size()) {
    pool.cursors.push_back(std::make_unique<TSTreeCursor>(ts_tree_cursor_new(node)));
    cursor_ = pool.cursors.back().get();
  } else {
    cursor_ = pool.cursors[pool.in_use].get();
    ts_tree_cursor_reset(cursor_, node);
  }
  ++pool.in_use;
}

ScopedCursor::~ScopedCursor() { --cursor_pool.in_use; }

void trim_cursor_pool() {
  CursorPool& pool = cursor_pool;
  for (std::size_t i = pool.in_use; i < pool.cursors.size(); ++i) ts_tree_cursor_delete(pool.cursors[i].get());
  pool.cursors.resize(pool.in_use);
}

namespace {

// A node's id is where its tree keeps it among its siblings: the ids of
// siblings lie side by side, and so do those of nodes parsed together. They
// keep near slots (the walks go through a tree's nodes in that order), the
// bits above the table's size folded in.
std::size_t slot_of(const void* id, std::size_t mask) {
  const auto bits = reinterpret_cast<std::uintptr_t>(id) >> 3;
  return static_cast<std::size_t>(bits ^ (bits >> 21) ^ (bits >> 42)) & mask;
}

}  // namespace

ChildrenMemo::Slot ChildrenMemo::children_of(TSNode node) {
  if (slots.empty()) slots.resize(64);
  std::size_t mask = slots.size() - 1;
  std::size_t at = slot_of(node.id, mask);
  for (; slots[at].id; at = (at + 1) & mask)
    if (slots[at].id == node.id) return slots[at];
  // Read with a cursor, as for_each_child reads them without a memo.
  Slot slot{node.id, static_cast<std::uint32_t>(children.size()), 0};
  {
    ScopedCursor cursor(node);
    TSTreeCursor* c = cursor.get();
    if (ts_tree_cursor_goto_first_child(c)) {
      do children.push_back(ts_tree_cursor_current_node(c));
      while (ts_tree_cursor_goto_next_sibling(c));
    }
  }
  slot.count = static_cast<std::uint32_t>(children.size()) - slot.begin;
  if (2 * (used + 1) > slots.size()) {
    // Half full at most: twice the size, every slot placed again.
    std::vector<Slot> old(slots.size() * 2);
    old.swap(slots);
    mask = slots.size() - 1;
    for (const Slot& kept : old) {
      if (!kept.id) continue;
      std::size_t to = slot_of(kept.id, mask);
      while (slots[to].id) to = (to + 1) & mask;
      slots[to] = kept;
    }
    at = slot_of(node.id, mask);
    while (slots[at].id) at = (at + 1) & mask;
  }
  slots[at] = slot;
  ++used;
  return slot;
}

ChildrenScope::ChildrenScope(TSNode root) : outer_(children_in_scope) {
  if (ts_node_is_null(root) || (outer_ && outer_->tree == root.tree)) return;
  const std::size_t nodes = ts_node_descendant_count(root);
  if (nodes > CHILDREN_MEMO_NODES) return;
  memo_.tree = root.tree;
  // Every node below the root at most has children: the table stays at
  // most half full while they are read, and the lists move not.
  std::size_t size = 64;
  while (size < 2 * nodes) size *= 2;
  memo_.slots.resize(size);
  memo_.children.reserve(nodes);
  children_in_scope = &memo_;
}

ChildrenScope::~ChildrenScope() { children_in_scope = outer_; }

std::vector<TSNode> node_children(TSNode node) {
  std::vector<TSNode> children;
  children.reserve(ts_node_child_count(node));
  for_each_child(node, [&](TSNode child) { children.push_back(child); });
  return children;
}

std::string_view node_text(TSNode node, std::string_view text) {
  std::size_t start = std::min<std::size_t>(ts_node_start_byte(node), text.size());
  std::size_t end = std::clamp<std::size_t>(ts_node_end_byte(node), start, text.size());
  return text.substr(start, end - start);
}

Range node_range(TSNode node) {
  TSPoint start = ts_node_start_point(node);
  TSPoint end = ts_node_end_point(node);
  return Range{start.row, start.column, end.row, end.column};
}

std::optional<TSNode> find_child_by_kind(TSNode node, std::string_view kind) {
  std::optional<TSNode> found;
  for_each_child(node, [&](TSNode child) {
    if (node_kind(child) == kind) found = child;
    return !found;
  });
  return found;
}

namespace {

bool holds_offset(TSNode node, std::uint64_t offset) {
  return ts_node_start_byte(node) <= offset && offset <= ts_node_end_byte(node);
}

}  // namespace

std::optional<TSNode> deepest_node_at_offset(TSNode node, std::uint64_t offset) {
  if (ts_node_is_null(node) || !holds_offset(node, offset)) return std::nullopt;
  TSNode deepest = node;
  descend_to_offset(node, offset, [&](TSNode below) {
    deepest = below;
    return true;
  });
  return deepest;
}

std::optional<TSNode> node_at_offset(const TSTree* tree, std::uint64_t offset) {
  if (!tree) return std::nullopt;
  return deepest_node_at_offset(ts_tree_root_node(tree), offset);
}

std::vector<TSNode> node_ancestors(TSNode root, TSNode node) {
  struct Pending {
    TSNode node;
    std::size_t depth;
  };
  const std::uint32_t start = ts_node_start_byte(node);
  const std::uint32_t end = ts_node_end_byte(node);
  std::vector<Pending> pending{{root, 0}};
  std::vector<TSNode> path;
  while (!pending.empty()) {
    Pending current = pending.back();
    pending.pop_back();
    path.resize(current.depth);
    if (ts_node_eq(current.node, node)) return path;
    path.push_back(current.node);
    std::size_t first = pending.size();
    for_each_child_at(current.node, start, [&](TSNode child) {
      if (end <= ts_node_end_byte(child)) pending.push_back({child, current.depth + 1});
    });
    std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(first), pending.end());
  }
  return {};
}

bool is_in_comment(TSNode node, std::uint64_t offset) {
  // Only nodes whose span holds the offset are looked at; siblings do not
  // overlap, so this descends one path (kept iterative for deep documents).
  std::vector<TSNode> pending{node};
  while (!pending.empty()) {
    TSNode current = pending.back();
    pending.pop_back();
    if (ts_node_is_null(current)) continue;
    if (!(ts_node_start_byte(current) <= offset && offset < ts_node_end_byte(current))) continue;
    std::string_view kind = node_kind(current);
    if (kind == "comment_block" || kind == "comment_line" || kind == "comment_block_annot") return true;
    std::size_t first = pending.size();
    for_each_child_at(current, offset, [&](TSNode child) {
      if (offset < ts_node_end_byte(child)) pending.push_back(child);
    });
    std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(first), pending.end());
  }
  return false;
}

bool is_block_kind(std::string_view kind) {
  return kind == "block_block" || kind == "block_loop" || kind == "block_if" || kind == "expr1_block" ||
         kind == "expr1_loop" || kind == "expr1_if";
}

}  // namespace quarnel
