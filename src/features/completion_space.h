#pragma once

// What a name typed after "$" names, from the forms open before it: the
// index space of the instruction or keyword it follows, as the index
// classification decides it (utils/index_kind.h) and, for instructions
// whose immediates lie in different spaces, as the reference search splits
// them (features/reference_sites.h).

#include <optional>
#include <span>
#include <string_view>

#include "features/open_parens.h"
#include "utils/index_kind.h"

namespace quarnel {

struct TypedIndexSpace {
  // None where the name is a new one ("(param $", "(block $") or nothing
  // decides.
  IndexKind kind = IndexKind::None;
  // For a struct field immediate ("struct.get $point $"): the type immediate
  // before it; `kind` is then None.
  std::optional<std::string_view> field_of{};
};

TypedIndexSpace typed_index_space(std::span<const EnclosingForm> forms);

}  // namespace quarnel
