#include "native/server/request_frame.h"

#include "utils/word.h"

namespace quarnel {

std::uint32_t cursor_byte_column(std::string_view text, std::uint32_t line, std::uint32_t character) {
  std::optional<std::string_view> line_text = text_line(text, line);
  if (!line_text) return character;
  return static_cast<std::uint32_t>(utf16_to_byte_offset(*line_text, character));
}

Cursor to_cursor(std::string_view text, lsp::Position position) {
  return Cursor{position.line, cursor_byte_column(text, position.line, position.character),
                position_to_offset(text, position.line, position.character)};
}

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

lsp::Range RangeConverter::operator()(const Range& range) {
  if (!lines_) lines_ = build_line_starts(text_);
  Range converted = range_to_lsp(text_, *lines_, range);
  return lsp::Range{{converted.start_line, converted.start_character}, {converted.end_line, converted.end_character}};
}

}  // namespace quarnel
