#pragma once

// Parenthesis structure of a piece of text before the cursor, for the
// requests that read what the user is typing where the syntax tree may not
// hold it yet. Parentheses are ASCII, so byte walks never mistake part of a
// multi-byte character for one.

#include <tree_sitter/api.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quarnel {

struct FieldRecovery;

// The offsets of the "(" characters of the text that no later ")" closes,
// outermost first.
std::vector<std::size_t> unclosed_parens(std::string_view text);

// An immediate rather than an instruction or keyword: a "$" name, a number,
// a string or an "offset="-style argument.
bool is_immediate_word(std::string_view word);

// A form still open before the cursor: its "(" and what stands at its own
// level after it, the groups nested in it left out. Its words are views into
// the text.
struct EnclosingForm {
  std::size_t open = 0;     // the byte offset of its "("
  std::string_view head;    // the word after "(", empty while none is typed
  // The last word at its level that is no immediate (the head at first), and
  // the indices ("$" names and numbers) after it, groups between them left
  // out: the instruction "(call $f (i32.const 1) $" is "call" with one
  // index, "$f".
  std::string_view last_word;
  std::size_t indices = 0;
  std::string_view first_index;  // the first of them
  std::size_t words = 0;          // words at its level after the head
  std::string_view last_group;    // the head of the last group closed at its level
  // An instruction stood at its level: a word that is no immediate, or a
  // group that is no header ("param", "result", "local", "type", "import",
  // "export", a catch clause).
  bool body = false;
  bool then_closed = false;       // a "(then ...)" group closed at its level
};

// The forms open at the byte offset `end` of a document, outermost first.
// The text is read from the start of the module field that holds or
// precedes `end` (as the syntax tree places it), or from its start when there
// is no tree; comments and annotations are skipped, strings and quoted names
// are immediates. Where the tree places `end` inside a body item of the
// field, the read starts at that item (or at the form inside it around the
// innermost one): the forms around it, like the module, are taken from the
// tree and carry only their "(" and head (as last_word too); the innermost
// form, and the one around it while the innermost has no head yet, are read
// in full. `recovery` says how the text the tree was parsed from differs from
// `text` (null for the text's own tree); the tree places no start past bytes
// it changed.
std::vector<EnclosingForm> enclosing_forms(std::string_view text, const TSTree* tree, std::size_t end,
                                           const FieldRecovery* recovery = nullptr);

}  // namespace quarnel
