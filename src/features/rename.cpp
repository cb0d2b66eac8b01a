#include "features/rename.h"

#include <algorithm>

#include "features/references_core.h"
#include "utils/node.h"

namespace quarnel {

std::optional<Range> prepare_rename(const RequestContext& at) {
  SymbolRef symbol = symbol_at_position(at);
  if (symbol.kind == SymbolRefKind::None) return std::nullopt;
  std::optional<TSNode> node = at.node_at_cursor();
  if (!node) return std::nullopt;
  std::string_view kind = node_kind(*node);
  if (kind != "identifier" && kind != "nat" && kind != "index") return std::nullopt;
  // Only a name that the rename replaces is offered: a name inside text that
  // does not parse is no reference the search can find.
  const Range range = node_range(*node);
  std::vector<Range> replaced = reference_ranges(symbol, at.text, at.table(), at.tree, true, std::nullopt);
  if (std::find(replaced.begin(), replaced.end(), range) == replaced.end()) return std::nullopt;
  return range;
}

RenamePlan rename(const RequestContext& at) {
  SymbolRef symbol = symbol_at_position(at);
  if (symbol.kind == SymbolRefKind::None) return {RenameOutcome::NoSymbol, {}};
  if (!symbol.name) return {RenameOutcome::UnnamedSymbol, {}};
  std::vector<Range> ranges = reference_ranges(symbol, at.text, at.table(), at.tree, true, at.search_limit());
  if (ranges.empty()) return {RenameOutcome::NoReferences, {}};
  return {RenameOutcome::Edits, std::move(ranges)};
}

}  // namespace quarnel
