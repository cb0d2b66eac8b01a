#pragma once

// The frame shared by the editor requests about one document: take the
// document's current state, pick the module at the position, compute the
// answer from that one state, and convert the answer's ranges for the
// editor. The frame functions are synchronous and hold no lock: the state is
// an immutable value held by shared pointer, so they run on any thread, and
// the request handlers run them on the pool for requests.

#include <tree_sitter/api.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "features/request_context.h"
#include "native/lsp/types.h"
#include "native/server/backend.h"
#include "native/server/positions.h"
#include "native/server/uri.h"
#include "parser/symbol_table.h"

namespace quarnel {

// What the references request logs (as a warning) when it finds no
// document, or no module in it.
inline constexpr std::string_view NO_DOCUMENT_WARNING = "No document/symbols/tree found";

// The first module whose range holds the position (line and byte column;
// both ends of a range inclusive), else the first module; none for an empty
// list.
const ModuleSymbols* module_at_position(std::span<const ModuleSymbols> modules, std::uint32_t line,
                                        std::uint32_t byte_column);

// What a request about a whole document hands to the features: no cursor,
// and the first module (null when the document has none).
RequestContext document_context(std::string_view text, const TSTree* tree, std::span<const ModuleSymbols> modules);

// What a request at `position` in a document hands to the features: the
// cursor in bytes and the module at the position (null when the document has
// none).
RequestContext context_at(std::string_view text, const TSTree* tree, std::span<const ModuleSymbols> modules,
                          lsp::Position position);
// The same with the text's line starts at hand.
RequestContext context_at(std::string_view text, const LineStarts& lines, const TSTree* tree,
                          std::span<const ModuleSymbols> modules, lsp::Position position);

// One request inside the frame: the document's state, for the URI its
// answer names, and the context the features compute from.
struct RequestView {
  const DocumentState& state;
  // The line starts of the state's text.
  const LineStarts& lines;
  RequestContext context;

  // Converts the answer's ranges for the editor.
  RangeConverter converter() const { return RangeConverter(context.text, lines); }
};

// Runs `compute` on the state of a document (its context holds the first
// module, and no cursor) and returns its answer.
template <typename Compute>
auto compute_on(const DocumentState& state, Compute&& compute) -> std::invoke_result_t<Compute&, const RequestView&> {
  // A handle of the tree for this thread alone; it shares the stored nodes.
  TreeHandle tree = state.tree;
  RequestContext context = document_context(*state.text, tree.get(), *state.modules);
  context.reference_index = state.reference_index.get();
  context.recovery = tree.recovery();
  std::optional<LineStarts> own_lines;
  const LineStarts& lines = state.lines ? *state.lines : own_lines.emplace(build_line_starts(*state.text));
  return compute(RequestView{state, lines, context});
}

// Runs `compute` on the open document of `uri` and returns its answer, which
// must own its data; none when the document is not open (or has no tree).
template <typename Compute>
auto with_document(const Backend& backend, std::string_view uri, Compute&& compute)
    -> std::optional<std::invoke_result_t<Compute&, const RequestView&>> {
  DocumentHandle state = document_snapshot(backend, uri_to_key(uri));
  if (!state) return std::nullopt;
  std::optional<std::invoke_result_t<Compute&, const RequestView&>> answer = compute_on(*state, compute);
  // The document may have been closed meanwhile.
  release_document(std::move(state));
  return answer;
}

// The same for a request at a position, with the cursor in bytes and the
// module at the position; none also when the document has no module.
template <typename Compute>
auto with_module_at(const Backend& backend, std::string_view uri, lsp::Position position, Compute&& compute)
    -> std::optional<std::invoke_result_t<Compute&, const RequestView&>> {
  using Answer = std::invoke_result_t<Compute&, const RequestView&>;
  return with_document(backend, uri, [&](const RequestView& document) -> std::optional<Answer> {
           const RequestContext& whole = document.context;
           RequestView view{document.state, document.lines,
                            context_at(whole.text, document.lines, whole.tree, whole.modules, position)};
           view.context.reference_index = whole.reference_index;
           view.context.recovery = whole.recovery;
           if (!view.context.module) return std::nullopt;
           return compute(view);
         })
      .value_or(std::nullopt);
}

}  // namespace quarnel
