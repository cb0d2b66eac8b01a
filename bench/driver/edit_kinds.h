#pragma once

// The kinds of edit the edit benchmark makes, each as an editor sends it:
// where in a module each goes, the didChange edits, and the edits that undo
// it when it must not stay. Every kind but the unclosed parenthesis leaves a
// valid module; samples go to places spread over the module, or change what
// the previous sample left, so that no two samples give the same text.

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
};

struct EditKindInfo {
  EditKind kind;
  std::string_view name;   // on the command line
  std::string_view label;  // in the tables
};

inline constexpr std::array<EditKindInfo, 11> EDIT_KINDS = {{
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
}};

// One write of changes: whether its time is a sample, and whether the
// module is valid after it (its publication must then hold no Error).
struct EditStep {
  std::vector<Edit> edits;
  bool measured = true;
  bool valid = true;
};

// The steps of sample `i` of the kind, applied to `text` as they are made;
// none when the module has no place for the kind. Sample i goes near the
// fraction 0.5 + i * 0.618... (mod 1) of the text, so that the first
// samples, however many, lie spread over it. `uses` are the names of the
// module's first text: the edits never add a use of those.
std::optional<std::vector<EditStep>> edit_sample(EditKind kind, std::string& text, std::size_t i, const NameUses& uses);

}  // namespace quarnel::bench
