#pragma once

// The document-symbol outline: every module's definitions, from its symbol
// table alone, in one flat list (no entry stands for a module); in a test
// script, one entry per module of the script with its definitions below it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/request_context.h"
#include "parser/symbol_table.h"
#include "utils/position.h"

namespace quarnel {

// LSP SymbolKind numbers in use.
enum class OutlineKind : std::uint32_t {
  Module = 2,      // a module of a test script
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

// One outline entry as it is produced, before anything is built from it:
// the strings are valid during the call that receives the entry only. The
// `children` entries that follow it are its children, each with its own
// children after it (a script's module holds its definitions, a function
// its parameters, locals and labels).
struct OutlineEntry {
  std::string_view name;
  std::string_view detail;
  OutlineKind kind = OutlineKind::Function;
  Range range{};
  Range selection_range{};
  std::size_t children = 0;
};

using OutlineVisitor = std::function<void(const OutlineEntry&)>;

// The outline of one module: types, functions, globals, tables, memories,
// tags, data segments and element segments, each in table order.
std::vector<SymbolNode> module_outline(const SymbolTable& table);

// The outline of a document: its modules' outlines one after another (in a
// script, below an entry per module).
std::vector<SymbolNode> document_symbols(const RequestContext& document);
// The same entries handed to `visit` one by one, each parent before its
// children, without building the list.
void visit_document_symbols(const RequestContext& document, const OutlineVisitor& visit);

// The number of entries of the document's outline, children included.
std::size_t document_symbol_count(const RequestContext& document);

}  // namespace quarnel
