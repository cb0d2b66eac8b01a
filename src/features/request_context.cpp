/*
 * Finds the request's syntax node at the cursor, and the module range that a symbol search keeps
 * to.
 */
#include "features/request_context.h"

#include "utils/node.h"

namespace quarnel {

std::optional<TSNode> RequestContext::node_at_cursor() const {
  return node_at_offset(tree, cursor.offset);
}

std::optional<Range> RequestContext::search_limit() const {
  if (modules.size() < 2 || !module) return std::nullopt;
  return module->range;
}

}  // namespace quarnel
