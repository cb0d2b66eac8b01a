#include "features/completion_space.h"

#include "features/reference_sites.h"

namespace quarnel {

namespace {

using K = IndexKind;

// The space of the next index immediate of an instruction after the
// indices of `form`; none for a word that is no instruction taking indices.
std::optional<TypedIndexSpace> instruction_space(const EnclosingForm& form) {
  const std::string_view word = form.last_word;
  std::optional<IndexKind> kind = index_kind_of_instruction(word);
  if (!kind) kind = undecided_instruction_kind(word);
  // The table of an indirect call; its type is a "(type ...)" group.
  if (word == "call_indirect" || word == "return_call_indirect") kind = K::Table;
  if (!kind) return std::nullopt;
  const std::size_t position = form.indices;
  if (std::optional<ImmediateSpace> space = immediate_space(word, position, position + 1)) {
    if (space->field) return TypedIndexSpace{K::None, form.first_index};
    return TypedIndexSpace{space->kind};
  }
  return TypedIndexSpace{*kind};
}

}  // namespace

TypedIndexSpace typed_index_space(std::span<const EnclosingForm> forms) {
  if (forms.empty() || forms.back().head.empty()) return {};
  const EnclosingForm& form = forms.back();
  const std::string_view head = form.head;
  const std::string_view word = form.last_word;
  if (std::optional<TypedIndexSpace> space = instruction_space(form)) return *space;

  // A module field's own name is a new one (as its parameters' and locals'
  // are): no name of another item is offered for it.
  const std::string_view parent = forms.size() >= 2 ? forms[forms.size() - 2].head : std::string_view();
  const bool own_name = form.words == 0 && form.last_group.empty();
  if (own_name && (parent.empty() || parent == "module" || parent == "rec" || parent == "import") &&
      (head == "func" || head == "global" || head == "table" || head == "memory" || head == "tag" ||
       head == "type" || head == "data" || head == "elem")) {
    return {};
  }

  // Forms whose indices the syntax tree's classification places by the
  // form's kind: reference types and supertypes name types, a table's
  // inline segment and a segment's list name functions, a catch clause
  // names its tag first and then labels.
  if (head == "ref" || head == "sub") return {K::Type};
  if (head == "elem") return {own_name && parent != "table" ? K::Elem : K::Function};
  if (head.starts_with("catch")) {
    return {catch_clause_is_tagged(head) && form.indices == 0 ? K::Tag : K::Label};
  }
  if (head == "delegate") return {K::Label};
  if (word == "start") return {K::Function};
  // New names of what the function or the block declares.
  if (word == "param" || word == "result" || word == "local" || word == "field" || word == "block" ||
      word == "loop" || word == "if" || word == "try_table" || word == "try") {
    return {};
  }
  return {index_kind_from_text(word)};
}

}  // namespace quarnel
