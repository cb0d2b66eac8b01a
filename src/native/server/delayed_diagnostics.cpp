#include "native/server/delayed_diagnostics.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <variant>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "diagnostics_core/diagnostics.h"
#include "diagnostics_core/recovered_syntax.h"
#include "diagnostics_core/validator.h"
#include "native/server/uri.h"
#include "parser/symbol_table.h"
#include "tree_sitter_bindings/analysis_parse.h"
#include "utils/position.h"
#include "utils/text.h"
#include "wast/parser.h"
#include "wast/script.h"

namespace quarnel {
namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;

void schedule_diagnostics(Backend& backend, const std::string& key) {
  if (auto previous = backend.cancel_signals.get(key)) previous->send(true);
  auto [sender, receiver] = make_cancel_signal();
  // The sender this replaces is dropped here, after the shard's lock.
  backend.cancel_signals.insert(key, std::move(sender));

  lsp::ClientHandle client = backend.client;
  DocumentMapSnapshot documents = backend.documents.snapshot();
  TreeMapSnapshot trees = backend.trees.snapshot();
  SymbolMapSnapshot symbols = backend.symbols.snapshot();
  ParseDiagnosticsMapSnapshot parsed = backend.parse_diagnostics.snapshot();
  DelayedDiagnosticsTask task{key,    std::move(receiver), std::move(documents), std::move(trees), std::move(symbols),
                              std::move(parsed), client};
  // A strand keeps the timer's and the cancellation's completions from
  // running at once on two workers. Nothing waits for the task.
  asio::co_spawn(asio::make_strand(backend.background), run_delayed_diagnostics(std::move(task)), asio::detached);
}

namespace {

lsp::Diagnostic with_utf16_range(lsp::Diagnostic diagnostic, std::string_view text) {
  const lsp::Range& bytes = diagnostic.range;
  Range units = range_to_lsp(
      text, Range{bytes.start.line, bytes.start.character, bytes.end.line, bytes.end.character});
  diagnostic.range = lsp::Range{lsp::Position{units.start_line, units.start_character},
                                lsp::Position{units.end_line, units.end_character}};
  return diagnostic;
}

}  // namespace

std::optional<lsp::Diagnostic> reference_parser_diagnostic(std::string_view text) {
  if (trim(text).empty()) return std::nullopt;
  auto buffer = wast::make_parse_buffer(text);
  std::optional<wast::WastError> error;
  if (auto* lexical = std::get_if<wast::WastError>(&buffer)) {
    error = std::move(*lexical);
  } else if (wast::parse_module(std::get<wast::ParseBuffer>(buffer))) {
    // Not one module, or text follows it: the script parse decides, and its
    // error is the one reported. (The buffer only views the text, so it
    // serves the second parse as well.)
    error = wast::parse_script(std::get<wast::ParseBuffer>(buffer));
  }
  if (!error) return std::nullopt;
  return with_utf16_range(validator_error_to_diagnostic(*error, text), text);
}

void sort_by_start(std::vector<lsp::Diagnostic>& diagnostics) {
  std::stable_sort(diagnostics.begin(), diagnostics.end(), [](const lsp::Diagnostic& a, const lsp::Diagnostic& b) {
    const lsp::Position& x = a.range.start;
    const lsp::Position& y = b.range.start;
    return x.line != y.line ? x.line < y.line : x.character < y.character;
  });
}

asio::awaitable<void> run_delayed_diagnostics(DelayedDiagnosticsTask task) {
  asio::steady_timer timer(co_await asio::this_coro::executor, DIAGNOSTICS_DELAY);
  auto first = co_await (timer.async_wait(asio::as_tuple(asio::use_awaitable)) ||
                         task.cancel.async_wait(asio::as_tuple(asio::use_awaitable)));
  // Cancelled while waiting (a newer change or a close): publish nothing.
  if (first.index() != 0) co_return;

  const Text* stored = task.documents.find(task.key);
  if (!stored || !*stored) co_return;
  Text text = *stored;
  std::string_view source = *text;

  std::vector<lsp::Diagnostic> diagnostics;
  const TreeHandle* stored_tree = task.trees.find(task.key);
  // A copy of its own for this thread; it shares the stored tree's nodes.
  TreeHandle tree = stored_tree ? *stored_tree : TreeHandle{};
  const ModuleList* modules = task.symbols.find(task.key);
  const ParseDiagnosticsHandle* parsed = task.parse_diagnostics.find(task.key);
  if (tree && modules && parsed && *parsed && (*parsed)->text == text && (*parsed)->modules == *modules) {
    // The last parse computed these from this very text, tree and tables.
    diagnostics = (*parsed)->syntax;
    diagnostics.insert(diagnostics.end(), (*parsed)->semantic.begin(), (*parsed)->semantic.end());
  } else if (tree) {
    // The tree was parsed from the analysis text when it carries a recovery.
    std::string recovered;
    std::string_view analysed = analysis_text(source, tree.recovery(), recovered);
    diagnostics = document_syntax_diagnostics(tree.get(), analysed, tree.recovery());
    if (modules && *modules) {
      std::vector<lsp::Diagnostic> semantic = compute_semantic_diagnostics(tree.get(), analysed, **modules);
      diagnostics.insert(diagnostics.end(), std::make_move_iterator(semantic.begin()),
                         std::make_move_iterator(semantic.end()));
    }
  }
  if (std::optional<lsp::Diagnostic> reference = reference_parser_diagnostic(source)) {
    diagnostics.push_back(std::move(*reference));
  }
  sort_by_start(diagnostics);

  std::optional<std::string> uri = key_to_uri(task.key);
  if (!uri) co_return;
  co_await task.client.publish_diagnostics(std::move(*uri), std::move(diagnostics));
}

}  // namespace quarnel
