/*
 * Finds the modules of a test script in a tree-sitter tree and works out which module a script
 * command refers to. is_script settles the mode from the root's top-level children.
 * document_module_nodes then lists either every module form, each with a ScriptPlace built by
 * place_of, or only the plain "module" children. addressed_module, named_module_before and
 * instance_definition_name search only root children that start before a given node, so later
 * modules never count, while export_name_node looks inside one module's fields. Every walk goes
 * through for_each_child, whose callback returns false to end the walk early.
 */
#include "parser/script_modules.h"

#include <algorithm>
#include <array>

#include "parser/literals.h"
#include "utils/node.h"

namespace quarnel {

namespace {

// The assertions whose module the script says is wrong.
constexpr std::array<std::string_view, 5> EXPECTED_FAILURES = {
    "assert_invalid", "assert_malformed", "assert_unlinkable", "assert_invalid_custom", "assert_malformed_custom"};

bool is_script_command(std::string_view kind) {
  return kind == "script_module" || kind == "script_register" || kind == "script_action" ||
         kind == "script_assertion";
}

bool is_module_form(std::string_view kind) { return kind == "module" || kind == "script_module"; }

// The head of a module form: "(", "module", then "definition", its name,
// "binary", "quote" or "instance" before anything else (its name is the
// first identifier).
ScriptPlace place_of(TSNode node, std::string_view text, bool command, bool expected_failure) {
  // The walk ends at the first child that is not a head keyword, "(", "module" or extra, or at a
  // second identifier, so no field is read; "(module definition $d ...)" gives definition true and
  // name "$d".
  ScriptPlace place;
  place.command = command;
  place.expected_failure = expected_failure;
  for_each_child(node, [&](TSNode child) {
    const std::string_view kind = node_kind(child);
    if (kind == "definition") {
      place.definition = true;
    } else if (kind == "binary") {
      place.form = ModuleForm::Binary;
    } else if (kind == "quote") {
      place.form = ModuleForm::Quote;
    } else if (kind == "instance") {
      place.form = ModuleForm::Instance;
    } else if (kind == "identifier") {
      // A second identifier ends the head, so the name stays the first one.
      if (place.name) return false;
      place.name = normalize_identifier(node_text(child, text));
      place.name_range = node_range(child);
    } else if (kind != "(" && kind != "module" && !ts_node_is_extra(child)) {
      return false;
    }
    return true;
  });
  return place;
}

// Whether a module form is a definition: "definition" after "(module".
bool is_definition(TSNode module) {
  bool definition = false;
  for_each_child(module, [&](TSNode child) {
    const std::string_view kind = node_kind(child);
    // definition is reassigned for each child, and the walk stops at the first child other than
    // "(", "module" or an extra. The result is therefore true only when that child is
    // "definition"; "(module $m definition)" stops at "$m" and gives false.
    definition = kind == "definition";
    return !definition && (kind == "(" || kind == "module" || ts_node_is_extra(child));
  });
  return definition;
}

}  // namespace

bool is_script(TSNode root) {
  bool script = false;
  for_each_child(root, [&](TSNode child) {
    const std::string_view kind = node_kind(child);
    // Fields at the top make a module of their own, never a script.
    if (kind == "module_field") return false;
    // script is reassigned for each child, but the walk stops once it is true, so the first script
    // command or module definition decides; a module_field met before either ends the walk with
    // false.
    script = is_script_command(kind) || (kind == "module" && is_definition(child));
    return !script;
  });
  return script;
}

std::vector<ScriptModuleNode> script_module_nodes(TSNode root, std::string_view text) {
  std::vector<ScriptModuleNode> modules;
  for_each_child(root, [&](TSNode child) {
    const std::string_view kind = node_kind(child);
    if (is_module_form(kind)) {
      // A top-level module form is a command of its own and never an expected failure.
      modules.push_back(ScriptModuleNode{child, place_of(child, text, true, false)});
    } else if (kind == "script_assertion") {
      // "(", the keyword, then the module or the action.
      std::string_view keyword;
      // k counts the parts seen: part 1 gives the keyword, and the walk stops after part 2, so
      // only a module form right after the keyword is taken; in "(assert_invalid (module ...)
      // ...)" part 2 is the module and failure is true.
      std::size_t k = 0;
      for_each_child(child, [&](TSNode part) {
        const std::string_view part_kind = node_kind(part);
        if (k++ == 1) keyword = part_kind;
        if (is_module_form(part_kind)) {
          const bool failure =
              std::find(EXPECTED_FAILURES.begin(), EXPECTED_FAILURES.end(), keyword) != EXPECTED_FAILURES.end();
          modules.push_back(ScriptModuleNode{part, place_of(part, text, false, failure)});
        }
        return k < 3;
      });
    }
  });
  return modules;
}

TSNode named_module_before(TSNode root, TSNode command, std::string_view name, std::string_view text) {
  TSNode found{};
  const std::string key = normalize_identifier(name);
  for_each_child(root, [&](TSNode child) {
    // Children come in document order, so stopping at the command keeps only earlier modules, and
    // each later match overwrites found, leaving the last one before the command.
    if (ts_node_start_byte(child) >= ts_node_start_byte(command)) return false;
    if (!is_module_form(node_kind(child))) return true;
    const TSNode id = ts_node_child_by_field_name(child, "identifier", 10);
    // Both sides pass through normalize_identifier, so spellings it maps to the same key match.
    if (!ts_node_is_null(id) && normalize_identifier(node_text(id, text)) == key) found = child;
    return true;
  });
  return found;
}

TSNode addressed_module(TSNode root, TSNode command, std::optional<std::string_view> name, std::string_view text) {
  TSNode module{};
  if (name) {
    module = named_module_before(root, command, *name, text);
  } else {
    for_each_child(root, [&](TSNode child) {
      if (ts_node_start_byte(child) >= ts_node_start_byte(command)) return false;
      // Without a name, definitions are skipped; an instance form still counts and is resolved
      // below.
      if (is_module_form(node_kind(child)) && !is_definition(child)) module = child;
      return true;
    });
  }
  // A plain "module" node is returned as it stands; any other module form resolves only if it is
  // an instance.
  if (ts_node_is_null(module) || node_kind(module) == "module") return module;
  // An instance: the definition it names (its second name).
  if (!find_child_by_kind(module, "instance")) return TSNode{};
  const TSNode definition_name = instance_definition_name(module);
  if (ts_node_is_null(definition_name)) return TSNode{};
  // The search stops at the instance form, not the command, so a definition written between the
  // two does not count.
  const TSNode definition = named_module_before(root, module, node_text(definition_name, text), text);
  // A missing definition, or one that is itself a script_module, gives null.
  if (ts_node_is_null(definition) || node_kind(definition) != "module") return TSNode{};
  return definition;
}

TSNode instance_definition_name(TSNode instance) {
  TSNode name{};
  unsigned names = 0;
  for_each_child(instance, [&](TSNode child) {
    // Counting stops at the second identifier; the first one names the instance itself.
    if (node_kind(child) == "identifier" && ++names == 2) name = child;
    return names < 2;
  });
  return name;
}

TSNode export_name_node(TSNode module, std::string_view export_name, std::string_view text) {
  TSNode found{};
  auto name_of = [&](TSNode export_node) {
    const std::optional<TSNode> name = find_child_by_kind(export_node, "name");
    // The comparison is on raw text, so export_name must carry its quotes as written.
    if (name && node_text(*name, text) == export_name) found = *name;
  };
  for_each_child(module, [&](TSNode field) {
    if (node_kind(field) != "module_field") return true;
    for_each_child(field, [&](TSNode definition) {
      if (node_kind(definition) == "module_field_export") {
        name_of(definition);
        return;
      }
      // Inline exports of a function, global, table, memory or tag.
      for_each_child(definition, [&](TSNode part) {
        // Only named export nodes are read, which keeps an anonymous "export" keyword token out of
        // the match.
        if (node_kind(part) == "export" && ts_node_is_named(part)) name_of(part);
      });
    });
    // The walk ends after the first field that holds a match.
    return ts_node_is_null(found);
  });
  return found;
}

bool publishes_findings(const ModuleSymbols& module) {
  // A module outside a script always publishes; a script module publishes only when written as
  // fields and not under an expected-failure assertion.
  return !module.script || (module.script->form == ModuleForm::Fields && !module.script->expected_failure);
}

std::vector<TSNode> document_module_nodes(TSNode root, std::string_view text, std::vector<ScriptPlace>* places) {
  std::vector<TSNode> nodes;
  // places is filled in step with nodes, so entry i of each describes the same module; outside a
  // script nothing is added to places.
  if (is_script(root)) {
    for (ScriptModuleNode& module : script_module_nodes(root, text)) {
      nodes.push_back(module.node);
      if (places) places->push_back(std::move(module.place));
    }
    return nodes;
  }
  for_each_child(root, [&](TSNode child) {
    if (node_kind(child) == "module") nodes.push_back(child);
  });
  return nodes;
}

}  // namespace quarnel
