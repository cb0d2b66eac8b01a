#pragma once

// Prepare rename and rename: where a rename can start, and the ranges it
// replaces. The handler checks the new name and sends the refusals to the
// user.

#include <cstdint>
#include <optional>
#include <vector>

#include "features/request_context.h"
#include "utils/position.h"

namespace quarnel {

// The range of the name or index at the cursor when a symbol can be renamed
// from there, or none.
std::optional<Range> prepare_rename(const RequestContext& at);

enum class RenameOutcome : std::uint8_t {
  Edits,          // the ranges to replace with the new name
  NoSymbol,       // nothing to rename at the position
  UnnamedSymbol,  // the symbol has no "$" name to replace
  NoReferences,   // nothing in the document names the symbol
};

struct RenamePlan {
  RenameOutcome outcome = RenameOutcome::NoSymbol;
  std::vector<Range> ranges;  // byte columns, sorted, declaration included
};

// The ranges that a rename at the cursor replaces: every reference to the
// symbol there and its declaration; in a document of two or more modules only
// those within the module at the cursor.
RenamePlan rename(const RequestContext& at);

}  // namespace quarnel
