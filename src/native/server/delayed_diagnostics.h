#pragma once

// The second, fuller diagnostics run of a document: DIAGNOSTICS_DELAY after
// its last open or change (unless a newer change or a close comes first) the
// reference parser's first error is added to the immediate diagnostics of
// that state, and the list is published sorted by position.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "native/lsp/client_handle.h"
#include "native/lsp/types.h"
#include "native/server/backend.h"
#include "native/server/cancel_signal.h"

namespace quarnel {

// One delayed run: the document and the state it was scheduled for. It
// reads the state only once its delay has elapsed, and only while that is
// still the document's current state.
struct DelayedDiagnosticsTask {
  std::weak_ptr<Backend> backend;
  std::string key;
  std::uint64_t generation = 0;
  // The notifications of the document read when it was scheduled
  // (notifications_mark): one read since drops its list.
  std::uint64_t mark = 0;
  CancelReceiver cancel;
  std::chrono::milliseconds delay = DIAGNOSTICS_DELAY;
};

// Ends the document's waiting run, if any, and starts a new one for
// `state` on the worker pool, unless a later notification of the document
// has been read already (its handler schedules the run). Never suspends.
void schedule_diagnostics(Backend& backend, const DocumentState& state);

// The run itself: waits its delay or until cancelled, whichever comes
// first; then, while its state is still the document's current one, adds
// the reference parser's diagnostic to the state's immediate lists, sorts
// them and publishes. A newer change or a close read (even while it
// computes, or while the change is still being analysed) drops its list.
boost::asio::awaitable<void> run_delayed_diagnostics(DelayedDiagnosticsTask task);

// The reference parser's diagnostic of a text, its range in UTF-16 code
// units: none for a blank text or one that parses as a module or as a
// script, else the script parse's error (or the lexer's).
std::optional<lsp::Diagnostic> reference_parser_diagnostic(std::string_view text);

// What the delayed run adds to a state's immediate lists: the reference
// parser's diagnostic of its text where it tells of a fault that the
// state's syntax errors before it do not (an unclosed function is met by
// the strict parse only at the next field: reference_error_adds_fault).
std::optional<lsp::Diagnostic> delayed_reference_diagnostic(const DocumentState& state);

// Stable sort by start line, then start character.
void sort_by_start(std::vector<lsp::Diagnostic>& diagnostics);

}  // namespace quarnel
