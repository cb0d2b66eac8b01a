#include "native/server/documents.h"

#include "native/server/delayed_diagnostics.h"
#include "native/server/parse_pipeline.h"
#include "native/server/uri.h"
#include "utils/text_edit.h"

namespace quarnel {
namespace {

Text make_text(std::string text) { return std::make_shared<const std::string>(std::move(text)); }

// Stores what a parse produced: the text always, the tree only when one came
// back (otherwise the previous tree and symbol tables stay).
void store_document(Backend& backend, const std::string& key, Text text, std::optional<TreeHandle> tree) {
  backend.documents.insert(key, std::move(text));
  if (tree) backend.trees.insert(key, std::move(*tree));
}

// The same range as the server's record; characters still in UTF-16 units.
Range to_range(const lsp::Range& range) {
  return Range{range.start.line, range.start.character, range.end.line, range.end.character};
}

}  // namespace

boost::asio::awaitable<void> update_document(Backend& backend, std::string key, Text text) {
  std::optional<TreeHandle> tree = co_await parse_document(backend, key, text, nullptr);
  store_document(backend, key, std::move(text), std::move(tree));
  schedule_diagnostics(backend, key);
}

boost::asio::awaitable<void> on_did_open(Backend& backend, lsp::DidOpenParams params) {
  co_await update_document(backend, uri_to_key(params.uri), make_text(std::move(params.text)));
}

boost::asio::awaitable<void> on_did_change(Backend& backend, lsp::DidChangeParams params) {
  std::string key = uri_to_key(params.uri);
  Text text;
  if (auto stored = backend.documents.get(key)) text = *stored;
  if (!text) {
    // A change of a document that is not open opens it with the first
    // change's text; the other changes are not applied.
    if (params.content_changes.empty()) co_return;
    co_await update_document(backend, key, make_text(std::move(params.content_changes.front().text)));
    co_return;
  }
  // A private copy of the stored tree records the edits; the stored tree,
  // which snapshots and delayed runs may be reading, is never edited.
  std::optional<TreeHandle> old_tree;
  if (auto stored = backend.trees.get(key)) {
    if (*stored) old_tree = *stored;
  }

  // The stored text is shared and never changed: the changes apply to a
  // copy, made on the first ranged change.
  std::optional<std::string> edited;
  for (lsp::ContentChange& change : params.content_changes) {
    if (!change.range) {
      edited = std::move(change.text);
      // Later ranged changes of this notification record no edit.
      old_tree.reset();
      continue;
    }
    if (!edited) edited = *text;
    // Each range is resolved against the text as the changes before it left it.
    TSInputEdit edit = apply_range_change(*edited, to_range(*change.range), change.text);
    if (old_tree) old_tree->edit(edit);
  }
  if (edited) text = make_text(std::move(*edited));

  std::optional<TreeHandle> tree = co_await parse_document(backend, key, text, old_tree ? &*old_tree : nullptr);
  store_document(backend, key, std::move(text), std::move(tree));
  schedule_diagnostics(backend, key);
}

boost::asio::awaitable<void> on_did_close(Backend& backend, lsp::DidCloseParams params) {
  std::string key = uri_to_key(params.uri);
  co_await backend.client.publish_diagnostics(params.uri, {});
  // One map at a time; each removed entry is released outside its shard lock.
  backend.documents.remove(key);
  backend.symbols.remove(key);
  backend.trees.remove(key);
  backend.parse_diagnostics.remove(key);
  backend.cancel_signals.remove(key);
}

}  // namespace quarnel
