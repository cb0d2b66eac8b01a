#pragma once

#include <tree_sitter/api.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "parser/fields.h"
#include "parser/literals.h"
#include "parser/symbol_table.h"

namespace quarnel {

// What a type use resolves to.
struct ResolvedTypeUse {
  std::vector<Variable> params;  // unnamed, numbered from 0
  std::vector<ValType> results;
  std::uint64_t type_index = 0;
};

// Parameters ("func_type_params" children) and results ("func_type_results"
// children) of a node; with a table, named type references are resolved.
std::vector<Variable> parse_params(TSNode node, std::string_view text, const SymbolTable* table);
std::vector<ValType> parse_results(TSNode node, std::string_view text, const SymbolTable* table);
std::vector<Variable> parse_locals(TSNode field, std::string_view text, const SymbolTable* table);
ValType parse_param_type(TSNode value_type, std::string_view text, const SymbolTable* table);

// Named blocks of a subtree in pre-order.
std::vector<BlockLabel> collect_labels(TSNode node, std::string_view text);

bool has_type_use(TSNode node);

// The type uses below the node that name no type (blocks with parameters
// or several results, call_indirect without "(type ...)"), in the order of
// the text: the signatures they add to the module's types when no type has
// them yet.
std::vector<FuncSignature> collect_inline_types(TSNode node, std::string_view text, const SymbolTable& table);

// The signature named by the node's "type_use": a function type definition by
// name or index, or an implicit signature (index past the definitions).
std::optional<ResolvedTypeUse> resolve_function_type_use(TSNode node, std::string_view text, const SymbolTable& table);

// An imported function, from an import descriptor or an inline-imported field.
FunctionEntry parse_imported_function(TSNode node, std::string_view text, const SymbolTable& table,
                                      std::uint64_t index);

// What a defined function's entry reads from its body: its labels, and its
// span, which the body ends.
void read_function_body(TSNode field, std::string_view text, FunctionEntry& entry);

// A defined function's entry from its field as parse_function reads it,
// without its index and its doc comment; a type use past the type
// definitions is looked up among all of the table's implicit signatures.
FunctionEntry read_defined_function(TSNode field, std::string_view text, const SymbolTable& table);

// Whether a type use of the node names a type index past the type
// definitions: the implicit type of a function before it.
bool type_use_past_definitions(TSNode node, std::string_view text, const SymbolTable& table);

// Gives each function without a type index that of the first stand-alone
// function type definition with the same signature.
void fill_missing_type_indices(SymbolTable& table);

}  // namespace quarnel
