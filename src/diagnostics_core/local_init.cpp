#include "diagnostics_core/local_init.h"

#include "parser/literals.h"

namespace quarnel {

std::optional<std::uint64_t> local_index_by_name(std::string_view reference, const FunctionEntry& function) {
  if (!reference.starts_with('$')) return parse_decimal_u64(reference);
  for (std::size_t i = 0; i < function.params.size(); ++i)
    if (function.params[i].name == reference) return i;
  for (std::size_t i = 0; i < function.locals.size(); ++i)
    if (function.locals[i].name == reference) return function.params.size() + i;
  return std::nullopt;
}

}  // namespace quarnel
