#pragma once

// An owning handle of a tree-sitter syntax tree. Copies are made with
// ts_tree_copy and share the tree's nodes; each handle releases its own copy
// with ts_tree_delete.
//
// A document's tree may have been parsed from its analysis text, in which
// unclosed fields are closed (parser/field_recovery.h); the handle then keeps
// that recovery, and moves it through the edits it records.

#include <memory>
#include <utility>

#include <tree_sitter/api.h>

#include "parser/field_recovery.h"

namespace quarnel {

class TreeHandle {
 public:
  TreeHandle() = default;
  // Takes ownership of `tree` (which may be null).
  explicit TreeHandle(TSTree* tree, std::shared_ptr<const FieldRecovery> recovery = nullptr)
      : tree_(tree), recovery_(std::move(recovery)) {}
  TreeHandle(const TreeHandle& other)
      : tree_(other.tree_ ? ts_tree_copy(other.tree_) : nullptr), recovery_(other.recovery_) {}
  TreeHandle(TreeHandle&& other) noexcept
      : tree_(std::exchange(other.tree_, nullptr)), recovery_(std::move(other.recovery_)) {}
  TreeHandle& operator=(TreeHandle other) noexcept {
    std::swap(tree_, other.tree_);
    std::swap(recovery_, other.recovery_);
    return *this;
  }
  ~TreeHandle() {
    if (tree_) ts_tree_delete(tree_);
  }

  explicit operator bool() const { return tree_ != nullptr; }
  TSTree* get() const { return tree_; }
  TSNode root_node() const { return ts_tree_root_node(tree_); }
  // How the text the tree was parsed from differs from the document; null
  // when the tree is the document's own.
  const FieldRecovery* recovery() const { return recovery_.get(); }
  // Records an edit; only for a handle that no one else reads.
  void edit(const TSInputEdit& edit) {
    ts_tree_edit(tree_, &edit);
    if (recovery_) {
      auto moved = std::make_shared<FieldRecovery>(*recovery_);
      edit_field_recovery(*moved, edit);
      recovery_ = std::move(moved);
    }
  }
  // Gives up ownership.
  TSTree* release() { return std::exchange(tree_, nullptr); }

 private:
  TSTree* tree_ = nullptr;
  std::shared_ptr<const FieldRecovery> recovery_;
};

}  // namespace quarnel
