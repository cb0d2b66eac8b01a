#include "native/server/parse_pipeline.h"

namespace quarnel {

boost::asio::awaitable<std::optional<TreeHandle>> parse_document(Backend& backend, std::string key, Text text,
                                                                 const TreeHandle* old_tree) {
  // No grammar is linked in yet: no document yields a tree.
  (void)backend;
  (void)key;
  (void)text;
  (void)old_tree;
  co_return std::nullopt;
}

}  // namespace quarnel
