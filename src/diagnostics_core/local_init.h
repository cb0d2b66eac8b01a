#pragma once

// Local indices as a function body names them.

#include <cstdint>
#include <optional>
#include <string_view>

#include "parser/symbol_table.h"

namespace quarnel {

// The local index (parameters first, then locals) that a reference text names:
// a "$" name compared exactly with the parameters, then the locals; any other
// text read as a decimal number, used as it is. None when nothing matches.
std::optional<std::uint64_t> local_index_by_name(std::string_view reference, const FunctionEntry& function);

}  // namespace quarnel
