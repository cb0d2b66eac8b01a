#pragma once

// The document-symbol outline: every module's definitions, from its symbol
// table alone, in one flat list (no entry stands for a module).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "features/request_context.h"
#include "parser/symbol_table.h"
#include "utils/position.h"

namespace quarnel {

// LSP SymbolKind numbers in use.
enum class OutlineKind : std::uint32_t {
  Interface = 11,  // type
  Function = 12,
  Variable = 13,   // parameter, local
  Constant = 14,   // global
  String = 15,     // data segment
  Array = 18,      // table, element segment
  Object = 19,     // memory
  Key = 20,        // label
  Event = 24,      // tag
};

// One outline entry before it is sent; its ranges in byte columns. The
// range covers the whole definition (so that a function's parameters, locals
// and labels lie inside it), the selection range its name, or the whole
// definition again when it has none.
struct SymbolNode {
  std::string name;
  std::optional<std::string> detail;
  std::optional<std::vector<SymbolNode>> children;  // present only when not empty
  Range range;
  OutlineKind kind = OutlineKind::Function;
  Range selection_range{};
};

// The outline of one module: types, functions, globals, tables, memories,
// tags, data segments and element segments, each in table order.
std::vector<SymbolNode> module_outline(const SymbolTable& table);

// The outline of a document: its modules' outlines one after another.
std::vector<SymbolNode> document_symbols(const RequestContext& document);

}  // namespace quarnel
