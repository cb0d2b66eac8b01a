#include "native/server/backend.h"

namespace quarnel {

std::shared_ptr<Backend> make_backend(lsp::ClientHandle client, boost::asio::any_io_executor background) {
  auto backend = std::make_shared<Backend>();
  backend->client = std::move(client);
  backend->background = std::move(background);
  return backend;
}

std::optional<DocumentSnapshot> document_snapshot(const Backend& backend, const std::string& key) {
  auto text = backend.documents.get(key);
  if (!text) return std::nullopt;
  auto modules = backend.symbols.get(key);
  if (!modules) return std::nullopt;
  auto tree = backend.trees.get(key);
  if (!tree) return std::nullopt;
  return DocumentSnapshot{std::move(text), std::move(modules), std::move(tree)};
}

}  // namespace quarnel
