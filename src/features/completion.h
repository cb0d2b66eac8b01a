#pragma once

// Completion: a list of items chosen from the text before the cursor on its
// line. The word being typed at the cursor (completion_word.h) is set apart,
// and the text before it is matched against a fixed sequence of contexts (a
// typed number, local and global shorthands, annotations, instruction
// families, "$" names, doc-comment tags, keywords); the first that matches
// decides the list. The list is returned in the order built; the editor
// filters it. Every item replaces the whole word being typed: "i32.ad" offers
// the "i32." family, "add" replacing "ad".

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "features/request_context.h"
#include "parser/symbol_table.h"
#include "utils/position.h"

namespace quarnel {

// LSP CompletionItemKind numbers in use; Unset leaves the field out.
enum class CompletionKind : std::uint8_t {
  Unset = 0,
  Function = 3,
  Field = 5,
  Variable = 6,
  Class = 7,  // a defined type
  Property = 10,
  Keyword = 14,
  Snippet = 15,
  Reference = 18,  // a table, memory or segment
  Constant = 21,
  Event = 23,  // a tag
};

// LSP InsertTextFormat numbers; Unset leaves the field out.
enum class InsertFormat : std::uint8_t {
  Unset = 0,
  PlainText = 1,
  Snippet = 2,
};

// What choosing an item does to the document: the range (byte columns)
// replaced by the new text.
struct CompletionEdit {
  Range range;
  std::string new_text;

  friend bool operator==(const CompletionEdit&, const CompletionEdit&) = default;
};

// One completion item before conversion to the protocol.
struct CompletionEntry {
  std::string label;
  std::optional<std::string> detail;
  std::optional<std::string> insert_text;
  std::optional<std::string> documentation;  // plain text
  InsertFormat insert_format = InsertFormat::Unset;
  CompletionKind kind = CompletionKind::Unset;
  std::optional<std::string> filter_text{};  // what the editor matches the typed word against
  std::optional<CompletionEdit> text_edit{};

  friend bool operator==(const CompletionEntry&, const CompletionEntry&) = default;
};

// A label with a one-line description.
using LabelDetail = std::pair<std::string_view, std::string_view>;

// The read-modify-write operations of the atomic instructions of one type.
extern const std::array<LabelDetail, 7> ATOMIC_RMW_OPS;
extern const std::array<std::string_view, 2> ATOMIC_RMW_WIDTHS;
extern const std::array<LabelDetail, 7> ATOMIC_RMW_NARROW_OPS;
extern const std::array<LabelDetail, 7> ATOMIC_RMW32_OPS;

// Builders.
CompletionEntry new_item(std::string_view label);
CompletionEntry new_item_from_string(std::string label);
CompletionEntry with_detail(CompletionEntry entry, std::string detail);
CompletionEntry with_documentation(CompletionEntry entry, std::string documentation);
CompletionEntry keyword_item(std::string_view label, std::string_view detail);

// The items for the cursor, drawing names from the symbol table of the
// module there.
std::vector<CompletionEntry> completions(const RequestContext& at);

}  // namespace quarnel
