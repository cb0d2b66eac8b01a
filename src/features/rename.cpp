#include "features/rename.h"

#include "features/references_core.h"
#include "utils/node.h"

namespace quarnel {

std::optional<Range> prepare_rename_range(std::string_view text, const SymbolTable& table, const TSTree* tree,
                                          std::uint32_t line, std::uint32_t character) {
  if (symbol_at_position(text, table, tree, line, character).kind == SymbolRefKind::None) return std::nullopt;
  std::optional<TSNode> node = node_at_position(tree, text, line, character);
  if (!node) return std::nullopt;
  std::string_view kind = node_kind(*node);
  if (kind != "identifier" && kind != "nat" && kind != "index") return std::nullopt;
  return node_range(*node);
}

RenamePlan plan_rename(std::string_view text, const SymbolTable& table, const TSTree* tree, std::uint32_t line,
                       std::uint32_t character, const std::optional<Range>& module_range) {
  SymbolRef symbol = symbol_at_position(text, table, tree, line, character);
  if (symbol.kind == SymbolRefKind::None) return {RenameOutcome::NoSymbol, {}};
  if (!symbol.name) return {RenameOutcome::UnnamedSymbol, {}};
  std::vector<Range> ranges = reference_ranges(symbol, text, table, tree, true, module_range);
  if (ranges.empty()) return {RenameOutcome::NoReferences, {}};
  return {RenameOutcome::Edits, std::move(ranges)};
}

}  // namespace quarnel
