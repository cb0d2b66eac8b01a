#pragma once

// The server's state for one connection: the client handle and the document
// store, one map from a document's URI key to its current DocumentState,
// and the store's writes, each of which goes together with what it
// publishes.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "native/lsp/client_handle.h"
#include "native/lsp/service.h"
#include "native/server/cancel_signal.h"
#include "native/server/document_state.h"
#include "utils/concurrent_map.h"

namespace quarnel {

// How long after a document's last open or change its delayed diagnostics
// run.
inline constexpr std::chrono::milliseconds DIAGNOSTICS_DELAY{500};

struct Backend : std::enable_shared_from_this<Backend> {
  lsp::ClientHandle client;
  // Every open document's current state.
  ConcurrentMap<std::string, DocumentHandle> documents;
  // The sender of each document's pending delayed diagnostics.
  ConcurrentMap<std::string, CancelSender> cancel_signals;
  // The worker pool that analyses and delayed runs are run on, off the
  // message loop.
  boost::asio::any_io_executor background;
  // The pool that request computations run on: a request never waits for an
  // analysis to give up a worker.
  boost::asio::any_io_executor requests;
  std::chrono::milliseconds diagnostics_delay = DIAGNOSTICS_DELAY;
  // Held while a state is stored or removed together with its publication,
  // and while a delayed run checks that its state is current and publishes:
  // so the editor receives a document's lists in the order of its states,
  // and nothing after the empty list of its close.
  std::mutex publication_mutex;
  std::atomic<std::uint64_t> last_generation{0};
  // Per document, its open, change and close notifications that the message
  // loop has read and whose handlers have not completed, and the number of
  // the last one read (numbered across all documents). Under the
  // publication mutex.
  struct PendingNotifications {
    std::size_t count = 0;
    std::uint64_t last = 0;
  };
  std::unordered_map<std::string, PendingNotifications> pending_notifications;
  std::uint64_t notifications_read = 0;
  // Set, under the publication mutex, once the connection has ended: from
  // then on nothing is published and no analysis goes on.
  std::atomic<bool> ending{false};
  // The stop flags of the analyses in progress.
  std::mutex analyses_mutex;
  std::vector<lsp::SupersededFlag> analyses;
};

// A new backend with an empty store; requests are computed on `background`
// too when no pool of their own is given.
std::shared_ptr<Backend> make_backend(lsp::ClientHandle client, boost::asio::any_io_executor background,
                                      boost::asio::any_io_executor requests = {});

// The state a request reads: the document's current state when it was
// analysed and has a tree; none when the document is not open (or its parse
// yielded no tree). No lock is held once it returns.
DocumentHandle document_snapshot(const Backend& backend, const std::string& key);

// The document's current state, analysed or not; none when it is not open.
DocumentHandle current_state(const Backend& backend, const std::string& key);

// A fresh generation number for a new state.
std::uint64_t next_generation(Backend& backend);

// Makes `state` the document's current state. With `publish`, its immediate
// diagnostics (syntax, then semantic) are published to its URI in the same
// step. The replaced state is released on the calling thread.
void store_state(Backend& backend, DocumentHandle state, bool publish);

// Called when the message loop reads an open, change or close of the
// document of `key`, and when its handler has completed. From the read on,
// the document's waiting delayed run is ended, and none of an earlier state
// publishes: the editor has left that text behind even while the new one is
// being analysed.
void note_notification_read(Backend& backend, const std::string& key);
void note_notification_done(Backend& backend, const std::string& key);

// For the delayed run that the handler of a notification of `key` schedules:
// a mark of the notifications read so far, or none when a later
// notification of the document than the handler's own has been read.
std::optional<std::uint64_t> notifications_mark(Backend& backend, const std::string& key);

// Publishes `diagnostics` for the document of `state` only while `state` is
// still its current state and no notification of the document has been read
// since `mark` was taken; whether it did.
bool publish_if_current(Backend& backend, const DocumentState& state, std::uint64_t mark,
                        const std::vector<lsp::Diagnostic>& diagnostics);

// Removes the document of `key` and, in the same step, publishes an empty
// list to the URI it was opened under and to `close_uri` when that is
// spelled otherwise (or when the document was not open). Its pending
// delayed run is ended. Returns the removed state.
DocumentHandle remove_document(Backend& backend, const std::string& key, const std::string& close_uri);

// Called once the connection has ended (the end of input or "exit" read):
// every analysis in progress is abandoned at its next stop point, those
// that start later stop at once, and nothing more is published.
void end_service(Backend& backend);

// Whether an analysis or a delayed run is computing.
bool work_in_progress(Backend& backend);

// An analysis (or a delayed run) in progress, for its lifetime: its stop
// flag is raised when the service ends (at once when it already has).
struct RunningAnalysis {
  RunningAnalysis(Backend& backend, lsp::SupersededFlag stop);
  RunningAnalysis(const RunningAnalysis&) = delete;
  RunningAnalysis& operator=(const RunningAnalysis&) = delete;
  ~RunningAnalysis();

  Backend& backend;
  lsp::SupersededFlag stop;
};

// Drops a reference to a state; when it was the last one of a large
// document (closed while the caller held it), the memory freed, and the
// buffer kept for long answers, are given back to the system.
void release_document(DocumentHandle state);

}  // namespace quarnel
