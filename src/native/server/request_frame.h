#pragma once

// The frame shared by the editor requests about one document: find the
// document's snapshot, pick the module at the position, compute the answer
// while the snapshot is held, convert the answer's ranges for the editor,
// and release the snapshot before anything is sent.
//
// The frame functions are synchronous: the snapshot lives in their own frame
// and is released when they return, so a handler that awaits a send only
// after the call never suspends while it holds the locks of the document's
// shards (a document notification of the same key needs them exclusively
// and runs on the same thread).

#include <tree_sitter/api.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "native/lsp/types.h"
#include "native/server/backend.h"
#include "native/server/uri.h"
#include "parser/symbol_table.h"
#include "utils/position.h"

namespace quarnel {

// What the references request logs (as a warning) when it finds no
// document, or no module in it.
inline constexpr std::string_view NO_DOCUMENT_WARNING = "No document/symbols/tree found";

// The byte column of an LSP character (UTF-16 code units) on the cursor's
// line; on a line past the end of the text the character unconverted.
std::uint32_t cursor_byte_column(std::string_view text, std::uint32_t line, std::uint32_t character);

// The first module whose range holds the position (line and byte column;
// both ends of a range inclusive), else the first module; none for an empty
// list.
const ModuleSymbols* module_at_position(std::span<const ModuleSymbols> modules, std::uint32_t line,
                                        std::uint32_t byte_column);

// One open document as a request sees it, valid only inside the frame.
struct DocumentView {
  std::string_view key;
  std::string_view text;
  const TSTree* tree = nullptr;
  std::span<const ModuleSymbols> modules;
};

// A request at a position: the document, the chosen module and the position
// as received (character in UTF-16 code units).
struct PositionView {
  DocumentView document;
  const ModuleSymbols* module = nullptr;
  std::uint32_t line = 0;
  std::uint32_t character = 0;
};

// Turns the byte-column ranges of one document into the editor's UTF-16
// ranges; the text's line table is built on the first conversion and reused
// for the others.
class RangeConverter {
 public:
  explicit RangeConverter(std::string_view text) : text_(text) {}
  lsp::Range operator()(const Range& range);

 private:
  std::string_view text_;
  std::optional<LineStarts> lines_;
};

// The URI a Location of the document names: the key parsed again as a URI;
// none when it does not parse.
inline std::optional<std::string> location_uri(const DocumentView& document) { return key_to_uri(document.key); }

// Runs `compute` on the open document of `uri` and returns its answer, which
// must own its data; none when the document is not open (its text, symbol
// tables or tree missing).
template <typename Compute>
auto with_document(const Backend& backend, std::string_view uri, Compute&& compute)
    -> std::optional<std::invoke_result_t<Compute&, const DocumentView&>> {
  std::string key = uri_to_key(uri);
  std::optional<DocumentSnapshot> snapshot = document_snapshot(backend, key);
  if (!snapshot) return std::nullopt;
  DocumentView view{key, snapshot->document_text(), snapshot->syntax_tree().get(), snapshot->module_list()};
  return compute(view);
}

// The same for a request at a position, with the module at the position;
// none also when the document has no module.
template <typename Compute>
auto with_module_at(const Backend& backend, std::string_view uri, lsp::Position position, Compute&& compute)
    -> std::optional<std::invoke_result_t<Compute&, const PositionView&>> {
  using Answer = std::invoke_result_t<Compute&, const PositionView&>;
  return with_document(backend, uri, [&](const DocumentView& document) -> std::optional<Answer> {
           std::uint32_t column = cursor_byte_column(document.text, position.line, position.character);
           const ModuleSymbols* module = module_at_position(document.modules, position.line, column);
           if (!module) return std::nullopt;
           return compute(PositionView{document, module, position.line, position.character});
         })
      .value_or(std::nullopt);
}

}  // namespace quarnel
