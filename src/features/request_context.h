#pragma once

// What an editor request reads of a document: the text, its syntax tree and
// symbol tables, all of one version of the document, and the cursor in
// bytes. The server builds it from the document's state and the request's
// position; each of the nine requests is one function of it:
//
//   hover, completions, signature_help, definition, references,
//   prepare_rename, rename, folding_ranges, document_symbols.
//
// A context only views what the caller owns, for the length of the call;
// nothing of it is kept.

#include <tree_sitter/api.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "features/reference_index.h"
#include "parser/symbol_table.h"
#include "utils/position.h"

namespace quarnel {

struct FieldRecovery;

// A position in the document's bytes.
struct Cursor {
  std::uint32_t line = 0;
  // Byte column on the line, at most the line's length (its line end not
  // counted); on a line the text does not hold, the position's character as
  // the editor sent it.
  std::uint32_t column = 0;
  // Byte offset in the text: a column beyond its line's end gives the line's
  // end, a line beyond the text the text's length.
  std::uint64_t offset = 0;
  // The cursor's line as text_line gives it (a view into the text): none
  // past the last line.
  std::optional<std::string_view> line_text;
};

struct RequestContext {
  std::string_view text;
  // The syntax tree of `text`.
  const TSTree* tree = nullptr;
  // The symbol tables of the document's modules, in document order.
  std::span<const ModuleSymbols> modules;
  // The module at the cursor (for a request about the whole document, the
  // first); null when the document has none.
  const ModuleSymbols* module = nullptr;
  Cursor cursor;
  // The document's reference sites, kept with its state and built on first
  // use; null when there is none to keep (a search then walks the tree).
  const ReferenceIndex* reference_index = nullptr;
  // Where the text the tree was parsed from differs from `text` (its
  // repaired fields); null when the tree is the text's own.
  const FieldRecovery* recovery = nullptr;

  const SymbolTable& table() const { return module->table; }
  // The deepest node at the cursor; none without a tree.
  std::optional<TSNode> node_at_cursor() const;
  // The range a search for a symbol keeps to: the module at the cursor in a
  // document of two or more modules, none in a document of one.
  std::optional<Range> search_limit() const;
};

}  // namespace quarnel
