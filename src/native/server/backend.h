#pragma once

// The server's state for one connection: the client handle and the document
// store, four concurrent maps keyed by the document's URI key.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "native/lsp/client_handle.h"
#include "native/server/cancel_signal.h"
#include "native/server/syntax_tree.h"
#include "utils/concurrent_map.h"

namespace quarnel {

struct ModuleSymbols;

// A document's full text; immutable and shared, so copying a map of texts
// never copies a text.
using Text = std::shared_ptr<const std::string>;
// A document's symbol tables, one per module in document order; replaced
// whole on every parse.
using ModuleList = std::shared_ptr<const std::vector<ModuleSymbols>>;

// The syntax and semantic diagnostics of a document's last parse, with the
// text and symbol tables they were computed from. A delayed run whose
// snapshot holds that same text and tables (and so the tree stored with
// them by the same parse) publishes these instead of computing them again:
// the checks are deterministic, so the lists are the ones it would compute.
struct ParseDiagnostics {
  Text text;
  ModuleList modules;
  std::vector<lsp::Diagnostic> syntax;
  std::vector<lsp::Diagnostic> semantic;
};
using ParseDiagnosticsHandle = std::shared_ptr<const ParseDiagnostics>;

// Read-only views of the whole of a map at one moment (see
// ConcurrentMap::snapshot), safe to read on any thread.
using DocumentMapSnapshot = ConcurrentMap<std::string, Text>::Snapshot;
using SymbolMapSnapshot = ConcurrentMap<std::string, ModuleList>::Snapshot;
using TreeMapSnapshot = ConcurrentMap<std::string, TreeHandle>::Snapshot;
using ParseDiagnosticsMapSnapshot = ConcurrentMap<std::string, ParseDiagnosticsHandle>::Snapshot;

struct Backend {
  lsp::ClientHandle client;
  ConcurrentMap<std::string, Text> documents;
  ConcurrentMap<std::string, ModuleList> symbols;
  ConcurrentMap<std::string, TreeHandle> trees;
  // What each document's last parse published (see ParseDiagnostics).
  ConcurrentMap<std::string, ParseDiagnosticsHandle> parse_diagnostics;
  // The sender of each document's pending delayed diagnostics.
  ConcurrentMap<std::string, CancelSender> cancel_signals;
  // The worker pool that background tasks are spawned on.
  boost::asio::any_io_executor background;
};

// A new backend with empty maps.
std::shared_ptr<Backend> make_backend(lsp::ClientHandle client, boost::asio::any_io_executor background);

// Read access to one document's text, symbol tables and syntax tree at once.
// Holds the shared locks of the three shards of its key: release it before
// suspending, since a document notification of the same key needs them
// exclusively and runs on the same thread.
struct DocumentSnapshot {
  ConcurrentMap<std::string, Text>::ReadGuard text;
  ConcurrentMap<std::string, ModuleList>::ReadGuard modules;
  ConcurrentMap<std::string, TreeHandle>::ReadGuard tree;

  const std::string& document_text() const { return **text; }
  const std::vector<ModuleSymbols>& module_list() const { return **modules; }
  const TreeHandle& syntax_tree() const { return *tree; }
};

// The snapshot of a key, or none when any of the three entries is missing.
// The locks are taken in the order documents, symbols, trees.
std::optional<DocumentSnapshot> document_snapshot(const Backend& backend, const std::string& key);

}  // namespace quarnel
