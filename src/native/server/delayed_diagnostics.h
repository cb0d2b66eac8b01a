#pragma once

// The second, fuller diagnostics run of a document: DIAGNOSTICS_DELAY after
// its last open or change (unless a newer change or a close comes first) the
// syntax and semantic diagnostics are computed again, the reference parser's
// first error is added, and the list is published sorted by position.

#include <chrono>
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

inline constexpr std::chrono::milliseconds DIAGNOSTICS_DELAY{500};

// One delayed run. The maps are snapshots of the backend's taken when the
// run was scheduled: they hold every open document, share the stored texts,
// symbol tables and trees, and never see a later change.
struct DelayedDiagnosticsTask {
  std::string key;
  CancelReceiver cancel;
  DocumentMapSnapshot documents;
  TreeMapSnapshot trees;
  SymbolMapSnapshot symbols;
  // What the last parses published, reused where the snapshots match them.
  ParseDiagnosticsMapSnapshot parse_diagnostics;
  lsp::ClientHandle client;
};

// Ends the document's waiting run, if any, and starts a new one on the
// background executor. Never suspends; its cost does not grow with the
// number of open documents.
void schedule_diagnostics(Backend& backend, const std::string& key);

// The run itself: waits DIAGNOSTICS_DELAY or until cancelled, whichever
// comes first; once the delay has elapsed it no longer watches the
// cancellation and publishes.
boost::asio::awaitable<void> run_delayed_diagnostics(DelayedDiagnosticsTask task);

// The reference parser's diagnostic of a text, its range in UTF-16 code
// units: none for a blank text or one that parses as a module or as a
// script, else the script parse's error (or the lexer's).
std::optional<lsp::Diagnostic> reference_parser_diagnostic(std::string_view text);

// Stable sort by start line, then start character.
void sort_by_start(std::vector<lsp::Diagnostic>& diagnostics);

}  // namespace quarnel
