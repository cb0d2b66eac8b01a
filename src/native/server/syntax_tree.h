#pragma once

// An owning handle of a tree-sitter syntax tree. Copies are made with
// ts_tree_copy and share the tree's nodes; each handle releases its own copy
// with ts_tree_delete.

#include <utility>

#include <tree_sitter/api.h>

namespace quarnel {

class TreeHandle {
 public:
  TreeHandle() = default;
  // Takes ownership of `tree` (which may be null).
  explicit TreeHandle(TSTree* tree) : tree_(tree) {}
  TreeHandle(const TreeHandle& other) : tree_(other.tree_ ? ts_tree_copy(other.tree_) : nullptr) {}
  TreeHandle(TreeHandle&& other) noexcept : tree_(std::exchange(other.tree_, nullptr)) {}
  TreeHandle& operator=(TreeHandle other) noexcept {
    std::swap(tree_, other.tree_);
    return *this;
  }
  ~TreeHandle() {
    if (tree_) ts_tree_delete(tree_);
  }

  explicit operator bool() const { return tree_ != nullptr; }
  TSTree* get() const { return tree_; }
  TSNode root_node() const { return ts_tree_root_node(tree_); }
  // Records an edit; only for a handle that no one else reads.
  void edit(const TSInputEdit& edit) { ts_tree_edit(tree_, &edit); }
  // Gives up ownership.
  TSTree* release() { return std::exchange(tree_, nullptr); }

 private:
  TSTree* tree_ = nullptr;
};

}  // namespace quarnel
