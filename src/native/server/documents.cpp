#include "native/server/documents.h"

#include <fmt/format.h>

#include "native/server/background.h"
#include "native/server/delayed_diagnostics.h"
#include "native/server/parse_pipeline.h"
#include "native/server/positions.h"
#include "native/server/uri.h"
#include "utils/text_edit.h"

namespace quarnel {
namespace {

Text make_text(std::string text) { return std::make_shared<const std::string>(std::move(text)); }

bool is_superseded(const lsp::SupersededFlag& superseded) { return superseded && superseded->load(); }

// A copy of the stored text with room for every byte the changes insert, so
// that splicing them in never moves the text to a larger block.
std::string copy_with_room(const std::string& text, const std::vector<lsp::ContentChange>& changes) {
  std::size_t inserted = 0;
  for (const lsp::ContentChange& change : changes) inserted += change.text.size();
  std::string copy;
  copy.reserve(text.size() + inserted);
  copy.append(text);
  return copy;
}

// Analyses the new state (unless a later change already waits, or the
// connection has ended), stores it with its publication and schedules its
// delayed run. An analysis is abandoned on the way when a later change comes
// to wait behind it or the connection ends.
void finish_update(Backend& backend, DocumentState state, const TreeHandle* old_tree, DocumentHandle previous,
                   const lsp::SupersededFlag& superseded, std::optional<TextDifference> change = std::nullopt) {
  const RunningAnalysis running(backend, superseded ? superseded : std::make_shared<StopFlag>(0));
  if (!is_superseded(running.stop)) {
    // The analysis fills a copy: an abandoned one leaves `state` as it came.
    DocumentState analysed = state;
    try {
      parse_document(analysed, old_tree, previous.get(), change, running.stop.get());
      previous.reset();
      auto stored = std::make_shared<const DocumentState>(std::move(analysed));
      const bool publish = stored->tree && !is_superseded(running.stop);
      store_state(backend, stored, publish);
      if (publish) schedule_diagnostics(backend, *stored);
      return;
    } catch (const AnalysisAbandoned&) {
      // Stopped on the way: stored below as a change whose analysis was
      // skipped.
    }
  }
  // Only the text goes on, with the edits recorded in the old tree for the
  // next parse and what the last analysis kept.
  if (old_tree) state.tree = *old_tree;
  if (previous) carry_analysis(state, *previous, change);
  store_state(backend, std::make_shared<const DocumentState>(std::move(state)), false);
}

}  // namespace

void update_document(Backend& backend, const std::string& uri, Text text, std::optional<std::int64_t> version,
                     const lsp::SupersededFlag& superseded) {
  DocumentState state{.uri = uri,
                      .key = uri_to_key(uri),
                      .version = version,
                      .generation = next_generation(backend),
                      .text = std::move(text)};
  state.lines = std::make_shared<const LineStarts>(build_line_starts(*state.text));
  finish_update(backend, std::move(state), nullptr, nullptr, superseded);
}

bool change_document(Backend& backend, lsp::DidChangeParams& params, const lsp::SupersededFlag& superseded) {
  DocumentHandle current = current_state(backend, uri_to_key(params.uri));
  if (!current) return false;
  // A private copy of the stored tree records the edits; the stored tree,
  // which requests and delayed runs may be reading, is never edited.
  std::optional<TreeHandle> old_tree;
  if (current->tree) old_tree = current->tree;

  // The stored text and its line starts are shared and never changed: the
  // changes apply to copies, made on the first change.
  Text text = current->text;
  std::shared_ptr<const LineStarts> lines = current->lines;
  std::optional<std::string> edited;
  std::optional<LineStarts> edited_lines;
  // How the new text differs from the stored one: the edits put together;
  // none after a change of the whole text.
  std::optional<TextDifference> difference;
  bool whole = false;
  for (lsp::ContentChange& change : params.content_changes) {
    if (!change.range) {
      edited = std::move(change.text);
      edited_lines = build_line_starts(*edited);
      // Later ranged changes of this notification record no edit.
      old_tree.reset();
      whole = true;
      continue;
    }
    if (!edited) {
      edited = copy_with_room(*text, params.content_changes);
      edited_lines = lines ? *lines : build_line_starts(*text);
    }
    // Each range is resolved against the text as the changes before it left
    // it; positions past a line's end or past the last line are clamped.
    TSInputEdit edit =
        apply_range_change(*edited, *edited_lines, position_to_offset(*edited, *edited_lines, change.range->start),
                           position_to_offset(*edited, *edited_lines, change.range->end), change.text);
    if (old_tree) old_tree->edit(edit);
    if (!whole) difference = difference ? follow_difference(*difference, edit_difference(edit)) : edit_difference(edit);
  }
  if (whole) difference.reset();
  // No change at all: the texts are the same.
  if (!whole && !difference) difference = TextDifference{0, 0, 0};
  if (edited) {
    text = make_text(std::move(*edited));
    lines = std::make_shared<const LineStarts>(std::move(*edited_lines));
  }

  // The document keeps the URI it was opened under.
  DocumentState state{.uri = current->uri,
                      .key = current->key,
                      .version = params.version,
                      .generation = next_generation(backend),
                      .text = std::move(text)};
  state.lines = std::move(lines);
  finish_update(backend, std::move(state), old_tree ? &*old_tree : nullptr, std::move(current), superseded,
                difference);
  return true;
}

void close_document(Backend& backend, const std::string& uri) {
  release_document(remove_document(backend, uri_to_key(uri), uri));
}

// The work is made outside the co_await expression (see in_background).
boost::asio::awaitable<void> on_did_open(Backend& backend, lsp::DidOpenParams params,
                                         lsp::SupersededFlag superseded) {
  auto work = in_background(backend, [&backend, &params, superseded] {
    update_document(backend, params.uri, make_text(std::move(params.text)), params.version, superseded);
  });
  co_await std::move(work);
}

boost::asio::awaitable<void> on_did_change(Backend& backend, lsp::DidChangeParams params,
                                           lsp::SupersededFlag superseded) {
  auto work =
      in_background(backend, [&backend, &params, superseded] { return change_document(backend, params, superseded); });
  if (!co_await std::move(work)) {
    co_await backend.client.log_message(
        lsp::MessageType::Warning, fmt::format("Ignored textDocument/didChange: {} is not open", params.uri));
  }
}

boost::asio::awaitable<void> on_did_close(Backend& backend, lsp::DidCloseParams params) {
  auto work = in_background(backend, [&backend, &params] { close_document(backend, params.uri); });
  co_await std::move(work);
}

}  // namespace quarnel
