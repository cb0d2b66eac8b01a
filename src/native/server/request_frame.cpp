/*
 * Builds the contexts that requests hand to the features, and picks the module for a position.
 * context_at first turns the LSP position into a byte cursor, then looks up the module by that
 * cursor's byte column rather than by the UTF-16 character.
 */
#include "native/server/request_frame.h"

namespace quarnel {

RequestContext document_context(std::string_view text, const TSTree* tree, std::span<const ModuleSymbols> modules) {
  return RequestContext{text, tree, modules, modules.empty() ? nullptr : &modules.front(), {}};
}

RequestContext context_at(std::string_view text, const TSTree* tree, std::span<const ModuleSymbols> modules,
                          lsp::Position position) {
  RequestContext context{text, tree, modules, nullptr, to_cursor(text, position)};
  context.module = module_at_position(modules, position.line, context.cursor.column);
  return context;
}

const ModuleSymbols* module_at_position(std::span<const ModuleSymbols> modules, std::uint32_t line,
                                        std::uint32_t byte_column) {
  if (modules.empty()) return nullptr;
  auto not_after = [&](std::uint32_t l, std::uint32_t c) { return l < line || (l == line && c <= byte_column); };
  auto not_before = [&](std::uint32_t l, std::uint32_t c) { return l > line || (l == line && c >= byte_column); };
  for (const ModuleSymbols& module : modules) {
    const Range& r = module.range;
    if (not_after(r.start_line, r.start_character) && not_before(r.end_line, r.end_character)) return &module;
  }
  return &modules.front();
}

}  // namespace quarnel
