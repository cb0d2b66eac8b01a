#pragma once

// Keeps every node the tree-sitter runtime builds within the number of
// children the runtime can record (see wide_nodes.cpp).

#include <cstdint>

namespace quarnel {

// The most children the runtime records for one node.
inline constexpr std::uint32_t RUNTIME_MAX_CHILDREN = 65'535;

// Whether this program regroups the children of over-wide nodes: true when
// it is built against the runtime whose child count has 16 bits.
bool wide_node_guard_active();

}  // namespace quarnel
