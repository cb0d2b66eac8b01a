#pragma once

// The kinds of edit the edit benchmark makes, each as an editor sends it:
// where in a module each goes, the didChange edits, and the edits that undo
// it when it must not stay. Every kind leaves a valid module but the
// unclosed parenthesis and paste, the shared type's first step and the type
// inserted first (where types are named by number); samples go to places
// spread over the module, or change what the previous sample left, so that
// no two samples give the same text.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/session.h"
#include "generator/wat_text.h"

namespace quarnel::bench {

enum class EditKind {
  BodyKeystroke,     // a digit of an i32.const in a function's body changed
  ThreeKeystrokes,   // three digits typed into one, the three changes in one write
  ParameterAdded,    // "(param $x i32)" added to a function's header
  ExportRenamed,     // a letter typed into an export's name
  TypeEdited,        // a value type of an unused type definition changed
  FunctionInserted,  // a small function inserted between two
  FunctionDeleted,   // a function that nothing refers to deleted
  LinesPasted,       // 200 lines of functions pasted between two (then deleted again, unmeasured)
  GlobalDigit,       // a digit typed into (or taken from) a global's initialiser
  ElemDigit,         // a digit typed into (or taken from) an element segment's offset
  UnclosedParen,     // "(" typed at the start of an early function's body (then deleted, unmeasured)
  // Where a document is large, in the states users type in:
  TypedUnclosed,      // an expression typed key by key in the middle of the longest function, each key a sample
  LongHeader,         // "(param $x i32)" added to the header of the longest function nothing calls
  SharedTypeEdited,   // the most used function type's first i32 made i64 (the functions' inline
                      // signatures then differ from it), then made i32 again: two samples
  TypeInsertedFirst,  // a type definition inserted before the first (then deleted, unmeasured)
  PastedUnclosed,     // 200 lines of functions pasted, the last one left open (then deleted, unmeasured)
  FirstKeyAfterOpen,  // a digit changed in the longest function right after the document's didOpen
};

struct EditKindInfo {
  EditKind kind;
  std::string_view name;   // on the command line
  std::string_view label;  // in the tables
};

inline constexpr std::array<EditKindInfo, 17> EDIT_KINDS = {{
    {EditKind::BodyKeystroke, "body", "keystroke in a function's body"},
    {EditKind::ThreeKeystrokes, "three-keys", "three keystrokes in one write"},
    {EditKind::ParameterAdded, "parameter", "parameter added to a function's header"},
    {EditKind::ExportRenamed, "export", "export renamed (a letter typed)"},
    {EditKind::TypeEdited, "type", "type definition edited"},
    {EditKind::FunctionInserted, "insert", "function inserted"},
    {EditKind::FunctionDeleted, "delete", "function deleted"},
    {EditKind::LinesPasted, "paste", "200 lines pasted"},
    {EditKind::GlobalDigit, "global", "digit typed in a global's initialiser"},
    {EditKind::ElemDigit, "elem", "digit typed in an elem offset"},
    {EditKind::UnclosedParen, "unclosed", "unclosed ( typed near the top"},
    {EditKind::TypedUnclosed, "typing", "expression typed key by key in the longest function, per key"},
    {EditKind::LongHeader, "long-header", "parameter added to the longest function's header"},
    {EditKind::SharedTypeEdited, "shared-type", "most used function type edited, i32 → i64 and back"},
    {EditKind::TypeInsertedFirst, "type-first", "type definition inserted before the first"},
    {EditKind::PastedUnclosed, "paste-unclosed", "200 lines pasted, ending inside a function"},
    {EditKind::FirstKeyAfterOpen, "first-key", "first keystroke in the longest function after didOpen"},
}};

// One write of changes: whether its time is a sample, and whether the
// module is valid after it (its publication must then hold no Error); a
// step after which it may not be is not checked, and one that leaves a
// parenthesis unclosed is `broken`.
struct EditStep {
  std::vector<Edit> edits;
  bool measured = true;
  bool valid = true;
  bool broken = false;
};

// The steps of sample `i` of the kind, applied to `text` as they are made;
// none when the module has no place for the kind. Sample i goes near the
// fraction 0.5 + i * 0.618... (mod 1) of the text, so that the first
// samples, however many, lie spread over it. `uses` are the names of the
// module's first text: the edits never add a use of those.
std::optional<std::vector<EditStep>> edit_sample(EditKind kind, std::string& text, std::size_t i, const NameUses& uses);

// The expression that TypedUnclosed types, key by key, in the middle of the
// longest function of `text` (its first i32 parameter's name in it), and
// where: at the start of a line of the body, between two instructions (the
// expression leaves the stack as it was). None when the function has no
// named i32 parameter.
struct TypingPlace {
  std::size_t at = 0;
  std::string typed;
};
std::optional<TypingPlace> typing_place(std::string_view text);

// FirstKeyAfterOpen: the last digit of the i32.const nearest the middle of
// the longest function changed, applied to `text`; none when it has none.
std::optional<Edit> key_in_longest_function(std::string& text);

}  // namespace quarnel::bench
