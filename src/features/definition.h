#pragma once

// Go to definition: the range of the name that defines the word under the
// cursor, resolved in one module's symbol table.

#include <cstdint>
#include <optional>
#include <string_view>

#include "features/request_context.h"
#include "utils/position.h"

namespace quarnel {

// The name range of the definition of the word at the cursor, resolved in
// the module's table, or none. In a document of two or more modules a struct
// field's declaration is looked for within the module at the cursor.
std::optional<Range> definition(const RequestContext& at);

}  // namespace quarnel
