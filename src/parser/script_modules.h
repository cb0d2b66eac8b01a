#pragma once

// The modules of a test script (a .wast file): a document whose top level
// holds script commands (register, actions, assertions) or module forms of
// the script format beside its modules. Every module form of the script,
// those of its assertions included, is one module of the document.

#include <tree_sitter/api.h>

#include <optional>
#include <string_view>
#include <vector>

#include "parser/symbol_table.h"

namespace quarnel {

// Whether the document under `root` is a test script: a child of the root
// is a script command, a module not written as fields, or a module
// definition.
bool is_script(TSNode root);

struct ScriptModuleNode {
  TSNode node;  // a "module" or "script_module" node
  ScriptPlace place;
};

// Every module form of the script under `root`, in document order: the
// module commands and the modules of the assertions.
std::vector<ScriptModuleNode> script_module_nodes(TSNode root, std::string_view text);

// The module nodes of a document that are analysed, in the order of its
// ModuleSymbols: every "module" child of the root, or in a script every
// module form (with `places` receiving where each stands).
std::vector<TSNode> document_module_nodes(TSNode root, std::string_view text,
                                          std::vector<ScriptPlace>* places = nullptr);

// The module node (a child of the root) that a script command addresses:
// with `name`, the last module command of that name before `command` (a
// child of the root), else the last module command before it that is not a
// definition; an instance stands for the definition it names. Null when
// there is none, or it is not written as fields.
TSNode addressed_module(TSNode root, TSNode command, std::optional<std::string_view> name, std::string_view text);

// The name of the module definition an instance ("(module instance $i $d)")
// instantiates: its second identifier; null when it has none.
TSNode instance_definition_name(TSNode instance);

// The module command named `name` last before `command`; null when none.
TSNode named_module_before(TSNode root, TSNode command, std::string_view name, std::string_view text);

// The "name" node of the export `export_name` (a string's text, quotes
// included) of a module node; null when it exports no such name.
TSNode export_name_node(TSNode module, std::string_view export_name, std::string_view text);

// Whether a module's findings are published: not for a module of a script
// that is not written as fields, nor one the script expects to fail.
bool publishes_findings(const ModuleSymbols& module);

}  // namespace quarnel
