#include "diagnostics_core/module_checks.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "diagnostics_core/module_checks_steps.h"
#include "parser/literals.h"
#include "utils/node.h"
#include "utils/text.h"

namespace quarnel {

std::unique_ptr<ModuleCheckRun> begin_module_checks(TSNode node, std::string_view text, const SymbolTable& table) {
  auto run = std::unique_ptr<ModuleCheckRun>(new ModuleCheckRun{text, table, std::nullopt, std::nullopt});
  if (std::optional<TSNode> module = module_field_node(node)) {
    run->fields = collect_module_fields(*module);
    run->bodies.emplace(*run->fields, text, table);
  }
  return run;
}

std::optional<SubtreeVisitor> module_checks_visitor(ModuleCheckRun& run) {
  if (!run.bodies) return std::nullopt;
  run.visited = true;
  ModuleBodyChecks& bodies = *run.bodies;
  return SubtreeVisitor{run.fields->module, ModuleBodyChecks::START,
                        [&bodies](TSNode node, std::string_view kind, unsigned& checks) {
                          return bodies.visit(node, kind, checks);
                        }};
}

void module_step_findings(ModuleCheckRun& run, ModuleStepFindings& steps) {
  const std::string_view text = run.text;
  const SymbolTable& table = run.table;
  std::vector<DiagnosticRecord>& out = steps.head;
  check_limits(table, out);
  check_duplicate_locals(table, out);
  if (!run.fields) return;
  const ModuleFields& m = *run.fields;

  check_start(m, text, table, out);
  check_export_names(m, text, out);
  check_import_order(m, out);
  check_duplicate_ids(m, text, out);
  check_inline_func_types(m, text, table, out);

  check_const_exprs(m, text, table, out);
  check_initialiser_types(m, text, table, out);
  check_global_inits(m, text, table, out);

  check_segment_targets(m, text, table, out);
  check_elem_segment_types(m, text, table, out);
  if (!run.visited) {
    walk_subtree(m.module, ModuleBodyChecks::START,
                 [&](TSNode node, unsigned& checks) { return run.bodies->visit(node, node_kind(node), checks); });
  }
  check_type_definitions(m, text, table, steps.type_definitions);
  check_non_nullable_tables(m, text, steps.non_nullable_tables);
  check_inline_table_elems(m, text, table, steps.inline_table_elems);
}

void append_module_findings(ModuleStepFindings& steps, const std::function<void(BodyList)>& append_bodies,
                            std::vector<DiagnosticRecord>& out) {
  auto append = [&](std::vector<DiagnosticRecord>& findings) {
    out.insert(out.end(), std::make_move_iterator(findings.begin()), std::make_move_iterator(findings.end()));
  };
  append(steps.head);
  append_bodies(BodyList::REF_FUNCS);
  append_bodies(BodyList::TYPE_USES);
  append(steps.type_definitions);
  append_bodies(BodyList::BLOCK_TYPES);
  append(steps.non_nullable_tables);
  append_bodies(BodyList::MEMORY);
  append_bodies(BodyList::INDIRECT);
  append(steps.inline_table_elems);
}

void finish_module_checks(ModuleCheckRun& run, std::vector<DiagnosticRecord>& out) {
  ModuleStepFindings steps;
  module_step_findings(run, steps);
  append_module_findings(
      steps,
      [&](BodyList list) {
        if (!run.bodies) return;
        std::vector<DiagnosticRecord>& findings = run.bodies->list(list);
        out.insert(out.end(), std::make_move_iterator(findings.begin()), std::make_move_iterator(findings.end()));
      },
      out);
}

void check_module(TSNode node, std::string_view text, const SymbolTable& table, std::vector<DiagnosticRecord>& out) {
  std::unique_ptr<ModuleCheckRun> run = begin_module_checks(node, text, table);
  finish_module_checks(*run, out);
}

ModuleBodyChecks::ModuleBodyChecks(const ModuleFields& m, std::string_view text, const SymbolTable& table)
    : text(text),
      table(table),
      declared(declared_functions(m, text, table)),
      bound(type_index_bound(table)),
      function_checks(INDIRECT | (table.memories.empty() ? MEMORY : 0)) {
  for (TSNode field : m.fields)
    if (node_kind(field) == "module_field_func") functions.push_back(field);
}

ModuleBodyChecks::ModuleBodyChecks(std::string_view text, const SymbolTable& table, IndexSet declared,
                                   std::uint64_t bound, std::vector<TSNode> functions)
    : text(text),
      table(table),
      declared(std::move(declared)),
      bound(bound),
      function_checks(INDIRECT | (table.memories.empty() ? MEMORY : 0)),
      functions(std::move(functions)) {}

bool ModuleBodyChecks::visit(TSNode node, std::string_view kind, unsigned& checks) {
  unsigned below = 0;
  if ((checks & REF_FUNCS) && ref_func_at(node, kind, text, table, declared, refs)) below |= REF_FUNCS;
  if ((checks & TYPE_USES) && type_use_at(node, kind, text, bound, type_uses)) below |= TYPE_USES;
  if ((checks & BLOCK_TYPES) && block_type_use_at(node, kind, text, table, blocks)) below |= BLOCK_TYPES;
  if ((checks & MEMORY) && memory_instruction_at(node, kind, text, memory)) below |= MEMORY;
  if ((checks & INDIRECT) && indirect_call_at(node, kind, text, table, indirect)) below |= INDIRECT;
  if (next_function < functions.size() && ts_node_eq(node, functions[next_function])) {
    below |= function_checks;
    ++next_function;
  }
  checks = below;
  return below != 0;
}

std::vector<DiagnosticRecord>& ModuleBodyChecks::list(BodyList which) {
  switch (which) {
    case BodyList::REF_FUNCS:
      return refs;
    case BodyList::TYPE_USES:
      return type_uses;
    case BodyList::BLOCK_TYPES:
      return blocks;
    case BodyList::MEMORY:
      return memory;
    case BodyList::INDIRECT:
      break;
  }
  return indirect;
}

std::optional<TSNode> module_field_node(TSNode node) {
  if (node_kind(node) == "module") return node;
  if (std::optional<TSNode> module = find_child_by_kind(node, "module")) return module;
  if (find_child_by_kind(node, "module_field")) return node;
  return std::nullopt;
}

ModuleFields collect_module_fields(TSNode module) {
  ModuleFields m{module, {}};
  for_each_child(module, [&](TSNode child) {
    if (node_kind(child) == "module_field") for_each_child(child, [&](TSNode field) { m.fields.push_back(field); });
  });
  return m;
}

std::string_view node_first_word(TSNode node, std::string_view text) { return first_word(node_text(node, text)); }

std::string_view node_second_word(TSNode node, std::string_view text) {
  std::string_view all = node_text(node, text);
  // The words are read from a copy of the text with its comments and
  // annotations blanked out, and answered from the text itself.
  std::string blanked(all);
  const std::uint32_t base = ts_node_start_byte(node);
  for_each_descendant(node, [&](TSNode current) {
    if (!ts_node_is_extra(current)) return true;
    const std::uint32_t start = ts_node_start_byte(current) - base;
    const std::uint32_t end = std::min<std::uint32_t>(ts_node_end_byte(current) - base, blanked.size());
    for (std::uint32_t i = start; i < end; ++i) blanked[i] = ' ';
    return false;
  });
  std::string_view view = blanked;
  std::string_view first = first_word(view);
  std::string_view rest = view.substr(static_cast<std::size_t>(first.data() - view.data()) + first.size());
  std::string_view second = first_word(rest);
  return all.substr(static_cast<std::size_t>(second.data() - view.data()), second.size());
}

DiagnosticRecord module_finding(std::string message, Range range, std::optional<std::string_view> code) {
  DiagnosticRecord record;
  record.message = std::move(message);
  record.range = range;
  record.code = code;
  return record;
}

namespace {

template <typename Entry>
std::optional<std::uint64_t> index_of(const Entry* entry) {
  if (!entry) return std::nullopt;
  return entry->index;
}

std::optional<std::uint64_t> read_index_text(std::string_view t, const SymbolTable& table, std::uint64_t count,
                                             NameLookup lookup) {
  if (!t.empty() && t.front() == '$') return lookup(table, t);
  std::optional<std::uint64_t> number = parse_decimal_u64(t);
  if (number && *number < count) return number;
  return std::nullopt;
}

}  // namespace

std::optional<std::uint64_t> function_index(const SymbolTable& table, std::string_view name) {
  return index_of(function_by_name(table, name));
}
std::optional<std::uint64_t> global_index(const SymbolTable& table, std::string_view name) {
  return index_of(global_by_name(table, name));
}
std::optional<std::uint64_t> table_index(const SymbolTable& table, std::string_view name) {
  return index_of(table_by_name(table, name));
}
std::optional<std::uint64_t> memory_index(const SymbolTable& table, std::string_view name) {
  return index_of(memory_by_name(table, name));
}
std::optional<std::uint64_t> type_index(const SymbolTable& table, std::string_view name) {
  return index_of(type_by_name(table, name));
}

std::optional<std::uint64_t> read_index_node(TSNode node, std::string_view text, const SymbolTable& table,
                                             std::uint64_t count, NameLookup lookup) {
  std::string_view own = trim(node_text(node, text));
  if (auto index = read_index_text(own, table, count, lookup)) return index;
  if (!own.empty() && own.front() == '$') return std::nullopt;
  if (parse_decimal_u64(own)) return std::nullopt;
  std::optional<std::uint64_t> found;
  for_each_child(node, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (kind == "identifier" || kind == "nat")
      found = read_index_text(trim(node_text(child, text)), table, count, lookup);
    return !found;
  });
  return found;
}

std::optional<TSNode> first_index_child(TSNode node) {
  std::optional<TSNode> found;
  for_each_child(node, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (kind == "index" || kind == "identifier") found = child;
    return !found;
  });
  return found;
}

}  // namespace quarnel
