#pragma once

// The index space of an index in the syntax tree, or of the cursor. The same
// number names a function after "call", a local after "local.get" and an
// enclosing block after "br"; these classifiers decide which from node kinds,
// ancestors and children, and plain tests on instruction or line text. No
// symbol table is consulted.

#include <tree_sitter/api.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quarnel {

enum class IndexKind : std::uint8_t {
  Function = 0,
  Global = 1,
  Local = 2,
  Label = 3,
  BlockContext = 4,       // the cursor is inside a block construct; a "$" name is a label
  Table = 5,
  Memory = 6,
  Type = 7,               // also struct, array, cast and typed-call instructions
  Tag = 8,
  DefinitionContext = 9,  // a field's own name, or a line mentioning "func"
  Data = 10,
  Elem = 11,
  None = 12,              // nothing decided
};

// The kind of every index of one plain instruction, from its first word;
// none when the instruction decides nothing ("call_indirect", "i32.add").
std::optional<IndexKind> index_kind_of_instruction(std::string_view instruction_text);

// True when a catch clause's first index is a tag: its text holds
// "catch_ref", or "catch" and no "catch_all" (plain substring tests).
bool catch_clause_is_tagged(std::string_view clause_text);

// Inside a catch clause of try_table: Tag for the first index of a "catch" or
// "catch_ref" clause, Label for every other index; none outside an index of a
// catch clause.
std::optional<IndexKind> catch_clause_index_kind(TSNode node, std::string_view text);

// The index space in which the indices at or below `node` are resolved.
// Never BlockContext.
IndexKind classify_index_node(TSNode node, std::string_view text);

// The same with the node's ancestors known (root first, parent last), so
// that a walk that keeps its path needs no parent look-ups.
std::optional<IndexKind> catch_clause_index_kind(TSNode node, std::string_view text,
                                                 std::span<const TSNode> ancestors);
IndexKind classify_index_node(TSNode node, std::string_view text, std::span<const TSNode> ancestors);

// True when the keyword occurs in the text as a word: preceded by the start,
// a tab, a space or "(", and followed by the end, a space, "$", ")", ".", a
// digit, or "_" for "br" only.
bool contains_keyword(std::string_view text, std::string_view keyword);

// The index space a line of text suggests by the keywords it holds; None
// when no keyword matches.
IndexKind index_kind_from_text(std::string_view text);

// The index space at a cursor (its line and byte offset), from the nodes
// around it, else from the keywords of the cursor's line.
IndexKind cursor_index_kind(const TSTree* tree, std::string_view text, std::uint32_t line, std::uint64_t offset);

}  // namespace quarnel
