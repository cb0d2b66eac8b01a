#include "native/server/delayed_diagnostics.h"

#include <algorithm>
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

#include "analysis/analysis_stop.h"
#include "diagnostics_core/validator.h"
#include "native/server/positions.h"
#include "native/server/protocol_diagnostics.h"
#include "utils/text.h"
#include "wast/parser.h"
#include "wast/script.h"

namespace quarnel {
namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;

void schedule_diagnostics(Backend& backend, const DocumentState& state) {
  if (auto previous = backend.cancel_signals.get(state.key)) previous->send(true);
  const std::optional<std::uint64_t> mark = notifications_mark(backend, state.key);
  if (!mark) return;
  auto [sender, receiver] = make_cancel_signal();
  // The sender this replaces is dropped here, after the shard's lock.
  backend.cancel_signals.insert(state.key, std::move(sender));
  DelayedDiagnosticsTask task{backend.weak_from_this(), state.key, state.generation, *mark, std::move(receiver),
                              backend.diagnostics_delay};
  // A strand keeps the timer's and the cancellation's completions from
  // running at once on two workers. Nothing waits for the task.
  asio::co_spawn(asio::make_strand(backend.background), run_delayed_diagnostics(std::move(task)), asio::detached);
}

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
  return to_lsp_diagnostic(validator_error_to_diagnostic(*error, text), text);
}

std::optional<lsp::Diagnostic> delayed_reference_diagnostic(const DocumentState& state) {
  std::optional<lsp::Diagnostic> reference = reference_parser_diagnostic(*state.text);
  if (!reference) return std::nullopt;
  auto offset_of = [&](lsp::Position position) -> std::size_t {
    return state.lines ? position_to_offset(*state.text, *state.lines, position)
                       : position_to_offset(*state.text, position);
  };
  std::vector<std::size_t> syntax_starts;
  for (const lsp::Diagnostic& d : state.syntax) syntax_starts.push_back(offset_of(d.range.start));
  if (!reference_error_adds_fault(*state.text, offset_of(reference->range.start), syntax_starts)) return std::nullopt;
  return reference;
}

void sort_by_start(std::vector<lsp::Diagnostic>& diagnostics) {
  std::stable_sort(diagnostics.begin(), diagnostics.end(), [](const lsp::Diagnostic& a, const lsp::Diagnostic& b) {
    const lsp::Position& x = a.range.start;
    const lsp::Position& y = b.range.start;
    return x.line != y.line ? x.line < y.line : x.character < y.character;
  });
}

asio::awaitable<void> run_delayed_diagnostics(DelayedDiagnosticsTask task) {
  asio::steady_timer timer(co_await asio::this_coro::executor, task.delay);
  auto first = co_await (timer.async_wait(asio::as_tuple(asio::use_awaitable)) ||
                         task.cancel.async_wait(asio::as_tuple(asio::use_awaitable)));
  // Cancelled while waiting (a newer change or a close): publish nothing.
  if (first.index() != 0) co_return;

  std::shared_ptr<Backend> backend = task.backend.lock();
  if (!backend) co_return;
  const RunningAnalysis running(*backend, std::make_shared<StopFlag>(0));
  if (stop_raised(running.stop.get())) co_return;
  DocumentHandle state = current_state(*backend, task.key);
  if (!state || state->generation != task.generation || !state->analysed) co_return;

  // The immediate lists were computed from this very state's text and tree.
  std::vector<lsp::Diagnostic> diagnostics;
  diagnostics.reserve(state->syntax.size() + state->semantic.size() + 1);
  diagnostics.insert(diagnostics.end(), state->syntax.begin(), state->syntax.end());
  diagnostics.insert(diagnostics.end(), state->semantic.begin(), state->semantic.end());
  if (stop_raised(running.stop.get())) co_return;
  if (std::optional<lsp::Diagnostic> reference = delayed_reference_diagnostic(*state))
    diagnostics.push_back(std::move(*reference));
  sort_by_start(diagnostics);
  publish_if_current(*backend, *state, task.mark, diagnostics);
  // Closed meanwhile: this may be the last reference to the document.
  if (!current_state(*backend, task.key)) release_document(std::move(state));
}

}  // namespace quarnel
