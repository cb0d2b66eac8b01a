#pragma once

// The places of a syntax tree that name an index, each with the index space
// it is resolved in: the one walk behind find references and rename, and the
// way the symbol under the cursor learns the space of the index it sits on.
//
// The space comes from `classify_index_node` wherever one space covers all
// the indices of a node. Instructions whose immediates live in different
// spaces ("table.init", "memory.init", "struct.get", "array.new_data",
// "br_on_cast", ...) give each immediate its own space, so that renaming an
// element segment never rewrites the table index written beside it, and a
// struct field index is never taken for a type index. Numbers count as
// indices only inside "index" nodes: a lane number or an "array.new_fixed"
// length is not one.

#include <tree_sitter/api.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "utils/index_kind.h"

namespace quarnel {

// A block, loop, if, try or try_table around a place, as a depth index
// counts it.
struct LabelEntry {
  std::optional<std::string_view> name;  // the block's first "identifier" child (a view into the text)
  std::uint32_t row = 0;                 // the block node's first row
  std::uint64_t start_byte = 0;          // tells apart unnamed blocks on one row
  std::uint32_t depth = 0;               // of the block node in the walk; internal
};

// True for the nodes that open a label: blocks, loops, ifs, try and
// try_table, flat and folded.
bool is_label_block_kind(std::string_view kind);

// The label of a block node: the text of its first "identifier" child.
std::optional<std::string_view> block_label_name(TSNode block, std::string_view text);

// One place that names an index.
struct ReferenceSite {
  // An "index" node (a "$" name or a number), or a label name written after
  // "end" or "else" of a block.
  TSNode node;
  // The index space; None for a struct field immediate.
  IndexKind kind = IndexKind::None;
  // For a struct field immediate: the type immediate of its instruction.
  std::optional<TSNode> field_of;
  // The labels a depth at this place counts, outermost first.
  std::span<const LabelEntry> labels;
};

// How the immediates of one plain instruction split over index spaces: the
// space of the position-th of `count` "index" immediates, or none when the
// instruction's own space covers every immediate. A struct field immediate
// gives None with `field` set.
struct ImmediateSpace {
  IndexKind kind = IndexKind::None;
  bool field = false;
};
std::optional<ImmediateSpace> immediate_space(std::string_view first_word, std::size_t position, std::size_t count);

// The space of every immediate of an instruction whose first word the index
// classification leaves undecided, although its immediates are indices
// ("ref.null $t").
std::optional<IndexKind> undecided_instruction_kind(std::string_view first_word);

// The index space of the item an "identifier" declares when it is the name
// of a module field ("(type $t ...)", "(func $f ...)"); none for any other
// identifier.
std::optional<IndexKind> declared_space(TSNode identifier);

// Calls `visit` for every reference site at or below `root`, in document
// order. With `offset` given, only the nodes whose span holds it (both ends
// inclusive) are entered, which finds the sites at one position cheaply.
// Iterative: the document controls the depth. The sites' label spans are
// valid only during the call of `visit`.
void for_each_reference_site(TSNode root, std::string_view text, std::optional<std::uint64_t> offset,
                             const std::function<void(const ReferenceSite&)>& visit);

// The reference site under the cursor: the site at a byte offset whose text
// is the word under the cursor, with a copy of its labels.
struct CursorSite {
  IndexKind kind = IndexKind::None;
  std::optional<TSNode> field_of;
  std::vector<LabelEntry> labels;
};
std::optional<CursorSite> reference_site_at(TSNode root, std::string_view text, std::uint64_t offset,
                                            std::string_view word);

}  // namespace quarnel
