#include "features/rename.h"

#include <algorithm>

#include "features/references_core.h"
#include "utils/node.h"
#include "wast/lexer.h"

namespace quarnel {

std::optional<Range> prepare_rename_range(std::string_view text, const SymbolTable& table, const TSTree* tree,
                                          std::uint32_t line, std::uint32_t character) {
  SymbolRef symbol = symbol_at_position(text, table, tree, line, character);
  if (symbol.kind == SymbolRefKind::None) return std::nullopt;
  std::optional<TSNode> node = node_at_position(tree, text, line, character);
  if (!node) return std::nullopt;
  std::string_view kind = node_kind(*node);
  if (kind != "identifier" && kind != "nat" && kind != "index") return std::nullopt;
  // Only a name that the rename replaces is offered: a name inside text that
  // does not parse is no reference the search can find.
  const Range range = node_range(*node);
  std::vector<Range> replaced = reference_ranges(symbol, text, table, tree, true, std::nullopt);
  if (std::find(replaced.begin(), replaced.end(), range) == replaced.end()) return std::nullopt;
  return range;
}

bool is_identifier_token(std::string_view new_name) {
  wast::Lexer lexer = wast::make_lexer(new_name);
  wast::Token token;
  wast::LexError error;
  if (!wast::next_token(lexer, token, error) || token.kind != wast::TokenKind::Id || token.offset != 0 ||
      token.length != new_name.size())
    return false;
  return wast::next_token(lexer, token, error) && token.kind == wast::TokenKind::Eof;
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
