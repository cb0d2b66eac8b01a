#include "native/server/backend.h"

#include "native/lsp/runtime.h"
#include "native/lsp/text_buffers.h"

namespace quarnel {

namespace {

// A document from this size on gives its memory back to the system when it
// closes (it is freed as many small blocks that the allocator would keep).
constexpr std::size_t LARGE_DOCUMENT_BYTES = std::size_t{1} << 20;

bool is_large(const DocumentState& state) { return state.text && state.text->size() >= LARGE_DOCUMENT_BYTES; }

}  // namespace

std::shared_ptr<Backend> make_backend(lsp::ClientHandle client, boost::asio::any_io_executor background,
                                      boost::asio::any_io_executor requests) {
  auto backend = std::make_shared<Backend>();
  backend->client = std::move(client);
  backend->requests = requests ? std::move(requests) : background;
  backend->background = std::move(background);
  return backend;
}

DocumentHandle current_state(const Backend& backend, const std::string& key) {
  auto stored = backend.documents.get(key);
  return stored ? *stored : nullptr;
}

DocumentHandle document_snapshot(const Backend& backend, const std::string& key) {
  DocumentHandle state = current_state(backend, key);
  if (!state || !state->analysed || !state->tree) return nullptr;
  return state;
}

std::uint64_t next_generation(Backend& backend) { return ++backend.last_generation; }

void store_state(Backend& backend, DocumentHandle state, bool publish) {
  std::optional<std::string> body;
  if (publish && state->analysed) {
    std::vector<lsp::Diagnostic> diagnostics;
    diagnostics.reserve(state->syntax.size() + state->semantic.size());
    diagnostics.insert(diagnostics.end(), state->syntax.begin(), state->syntax.end());
    diagnostics.insert(diagnostics.end(), state->semantic.begin(), state->semantic.end());
    body = lsp::ClientHandle::publication_body(state->uri, diagnostics);
  }
  const std::string& uri = state->uri;
  std::optional<DocumentHandle> replaced;
  {
    std::lock_guard lock(backend.publication_mutex);
    replaced = backend.documents.insert(state->key, state);
    if (body && !backend.ending) backend.client.post_publication(uri, std::move(*body));
    const bool was_large = replaced && is_large(**replaced);
    if (is_large(*state) && !was_large) lsp::large_document_opened();
    if (!is_large(*state) && was_large) lsp::large_document_closed();
  }
  // The replaced state is released here, outside the lock.
}

void note_notification_read(Backend& backend, const std::string& key) {
  {
    std::lock_guard lock(backend.publication_mutex);
    Backend::PendingNotifications& pending = backend.pending_notifications[key];
    ++pending.count;
    pending.last = ++backend.notifications_read;
  }
  if (auto waiting = backend.cancel_signals.get(key)) waiting->send(true);
}

void note_notification_done(Backend& backend, const std::string& key) {
  std::lock_guard lock(backend.publication_mutex);
  auto found = backend.pending_notifications.find(key);
  if (found == backend.pending_notifications.end()) return;
  if (--found->second.count == 0) backend.pending_notifications.erase(found);
}

std::optional<std::uint64_t> notifications_mark(Backend& backend, const std::string& key) {
  std::lock_guard lock(backend.publication_mutex);
  auto found = backend.pending_notifications.find(key);
  // Not read by the loop (called in process): nothing to wait for.
  if (found == backend.pending_notifications.end()) return 0;
  // The handler's own notification is one of those pending.
  if (found->second.count > 1) return std::nullopt;
  return found->second.last;
}

bool publish_if_current(Backend& backend, const DocumentState& state, std::uint64_t mark,
                        const std::vector<lsp::Diagnostic>& diagnostics) {
  std::string body = lsp::ClientHandle::publication_body(state.uri, diagnostics);
  std::lock_guard lock(backend.publication_mutex);
  DocumentHandle current = current_state(backend, state.key);
  if (backend.ending || !current || current->generation != state.generation) return false;
  auto pending = backend.pending_notifications.find(state.key);
  // A notification read since: a handler still running or completed (the
  // count of the mark's own handler dropping to none erases the entry).
  if (pending != backend.pending_notifications.end() && pending->second.last != mark) return false;
  backend.client.post_publication(state.uri, std::move(body));
  return true;
}

DocumentHandle remove_document(Backend& backend, const std::string& key, const std::string& close_uri) {
  const std::string empty = lsp::ClientHandle::publication_body(close_uri, {});
  DocumentHandle removed;
  {
    std::lock_guard lock(backend.publication_mutex);
    if (auto entry = backend.documents.remove(key)) removed = std::move(entry->second);
    if (removed && is_large(*removed)) lsp::large_document_closed();
    if (!backend.ending) {
      if (removed && removed->uri != close_uri)
        backend.client.post_publication(removed->uri, lsp::ClientHandle::publication_body(removed->uri, {}));
      backend.client.post_publication(close_uri, empty);
    }
  }
  // Dropping the sender ends the document's delayed run if it still waits.
  backend.cancel_signals.remove(key);
  return removed;
}

void end_service(Backend& backend) {
  {
    std::lock_guard lock(backend.publication_mutex);
    backend.ending = true;
  }
  std::lock_guard lock(backend.analyses_mutex);
  for (const lsp::SupersededFlag& stop : backend.analyses) stop->store(1);
}

bool work_in_progress(Backend& backend) {
  std::lock_guard lock(backend.analyses_mutex);
  return !backend.analyses.empty();
}

RunningAnalysis::RunningAnalysis(Backend& backend, lsp::SupersededFlag stop) : backend(backend), stop(std::move(stop)) {
  std::lock_guard lock(backend.analyses_mutex);
  backend.analyses.push_back(this->stop);
  if (backend.ending) this->stop->store(1);
}

RunningAnalysis::~RunningAnalysis() {
  std::lock_guard lock(backend.analyses_mutex);
  std::erase(backend.analyses, stop);
}

void release_document(DocumentHandle state) {
  if (!state) return;
  const bool large = is_large(*state);
  const bool last = state.use_count() == 1;
  state.reset();
  if (!large || !last) return;
  // The buffer kept for the next long answer is as large as the largest
  // answer written, an outline of a document like this one.
  lsp::take_text_buffer();
  lsp::give_back_free_memory();
}

}  // namespace quarnel
