#include "parser/functions.h"

#include <algorithm>
#include <unordered_map>

#include "parser/fields.h"
#include "parser/literals.h"
#include "utils/node.h"
#include "utils/text.h"

namespace quarnel {

namespace {

// The variables of "param"/"local" groups: `group_kind` children, each a
// "<prefix>_one" (one named variable) or "<prefix>_many" (unnamed ones).
std::vector<Variable> parse_variables(TSNode node, std::string_view text, const SymbolTable* table,
                                      std::string_view group_kind, std::string_view one_kind,
                                      std::string_view many_kind, bool is_local) {
  std::vector<Variable> variables;
  std::uint64_t counter = 0;
  for_each_child(node, [&](TSNode group) {
    if (node_kind(group) != group_kind) return;
    for_each_child(group, [&](TSNode clause) {
      std::string_view kind = node_kind(clause);
      if (kind == one_kind) {
        Variable variable;
        variable.range = node_range(clause);
        std::optional<TSNode> value_type;
        for_each_child(clause, [&](TSNode child) {
          std::string_view child_kind = node_kind(child);
          if (child_kind == "identifier") {
            variable.name = normalize_identifier(node_text(child, text));
            variable.name_range = node_range(child);
          } else if (child_kind == "value_type") {
            value_type = child;
          }
        });
        if (!value_type) return;  // no type: passed over, uses no number
        variable.value_type = parse_param_type(*value_type, text, table);
        variable.index = counter++;
        variable.is_local = is_local;
        variables.push_back(std::move(variable));
      } else if (kind == many_kind) {
        for_each_child(clause, [&](TSNode child) {
          if (node_kind(child) != "value_type") return;
          variables.push_back(Variable{std::nullopt, parse_param_type(child, text, table), counter++, std::nullopt,
                                       is_local, node_range(child)});
        });
      }
    });
  });
  return variables;
}

std::vector<Variable> unnamed_params(const std::vector<ValType>& types) {
  std::vector<Variable> params;
  params.reserve(types.size());
  for (std::size_t i = 0; i < types.size(); ++i) params.push_back(Variable{std::nullopt, types[i], i, std::nullopt, false});
  return params;
}

std::optional<ResolvedTypeUse> resolve_type_use_text(std::string_view t, const SymbolTable& table) {
  const TypeEntry* entry = type_by_name(table, t);
  std::optional<std::uint64_t> number = parse_decimal_u64(t);
  if (!entry && number && *number < table.types.size()) entry = &table.types[*number];
  if (entry) {
    const CompositeType::Func* func = entry->composite.as_func();
    if (!func) return std::nullopt;
    return ResolvedTypeUse{unnamed_params(func->params), func->results, entry->index};
  }
  if (!number) return std::nullopt;
  // Past the definitions: the implicit signatures of the functions so far.
  std::optional<FuncSignature> signature = implicit_signature(table, *number);
  if (!signature) return std::nullopt;
  return ResolvedTypeUse{unnamed_params(signature->params), std::move(signature->results), *number};
}

// Applies the type use of a function node to the parameters and results
// read inline (shared by defined and imported functions).
void apply_type_use(TSNode node, std::string_view text, const SymbolTable& table, FunctionEntry& entry) {
  if (!entry.results.empty()) {
    if (entry.has_type_use) {
      if (auto resolved = resolve_function_type_use(node, text, table)) entry.type_index = resolved->type_index;
    }
    return;
  }
  if (auto resolved = resolve_function_type_use(node, text, table)) {
    entry.results = std::move(resolved->results);
    if (entry.params.empty()) {
      entry.params = std::move(resolved->params);
      // Parameters that only the type use declares lie at the type use.
      if (auto type_use = find_child_by_kind(node, "type_use")) {
        for (Variable& param : entry.params) param.range = node_range(*type_use);
      }
    }
    entry.type_index = resolved->type_index;
  }
}

void set_span(TSNode node, FunctionEntry& entry) {
  entry.start_byte = ts_node_start_byte(node);
  entry.end_byte = ts_node_end_byte(node);
  entry.start_line = ts_node_start_point(node).row;
  entry.end_line = ts_node_end_point(node).row;
  entry.range = node_range(node);
}

bool is_labelled_block_kind(std::string_view kind, std::string_view& keyword) {
  static constexpr std::pair<std::string_view, std::string_view> KINDS[] = {
      {"block_block", "block"}, {"block_loop", "loop"},       {"block_if", "if"},
      {"block_try", "try"},     {"block_try_table", "try_table"}, {"expr1_block", "block"},
      {"expr1_loop", "loop"},   {"expr1_if", "if"},           {"expr1_try", "try"},
      {"expr1_try_table", "try_table"}};
  if (!kind.starts_with("block_") && !kind.starts_with("expr1_")) return false;
  for (auto [block_kind, block_keyword] : KINDS) {
    if (kind == block_kind) {
      keyword = block_keyword;
      return true;
    }
  }
  return false;
}

// The byte offsets, in document order, at which a block, loop, if or try
// keyword may start within `body` (which starts at offset `base`): every
// place that spells one, except an "if" right after "_" (the end of
// "br_if"), where no keyword token can start. Every block, loop, if and try
// node holds its keyword token (unless the tree has an error there), so a
// node whose span holds none of these offsets has no labelled block below it.
// Words that merely contain a keyword ("shift", a "$loop" name, a comment)
// only cost a descent.
std::vector<std::uint32_t> keyword_offsets(std::string_view body, std::uint32_t base, bool with_calls = false) {
  std::vector<std::uint32_t> offsets;
  for (std::size_t i = 0; i < body.size(); ++i) {
    bool found = false;
    switch (body[i]) {
      case 'c':
        found = with_calls && body.compare(i, 13, "call_indirect") == 0;
        break;
      case 'b':
        found = body.compare(i, 5, "block") == 0;
        break;
      case 'l':
        found = body.compare(i, 4, "loop") == 0;
        break;
      case 'i':
        found = i + 1 < body.size() && body[i + 1] == 'f' && (i == 0 || body[i - 1] != '_');
        break;
      case 't':
        found = body.compare(i, 3, "try") == 0;
        break;
      default:
        break;
    }
    if (found) offsets.push_back(base + static_cast<std::uint32_t>(i));
  }
  return offsets;
}

// The kinds whose children write a block type ("(type ...)", "(param ...)",
// "(result ...)"), and those of a call_indirect, whose type use is one even
// when nothing is written.
bool has_block_type(std::string_view kind) {
  return kind == "block_block" || kind == "block_loop" || kind == "block_if" || kind == "block_try_table" ||
         kind == "block_try" || kind == "expr1_block" || kind == "expr1_loop" || kind == "if_block" ||
         kind == "expr1_try_table" || kind == "expr1_try";
}

bool is_indirect_call(std::string_view kind) {
  return kind == "instr_call" || kind == "instr_list_call" || kind == "expr1_call";
}

// Whether one of the sorted `offsets` lies within the node's span.
bool spans_offset(TSNode node, const std::vector<std::uint32_t>& offsets) {
  auto it = std::lower_bound(offsets.begin(), offsets.end(), ts_node_start_byte(node));
  return it != offsets.end() && *it < ts_node_end_byte(node);
}

}  // namespace

ValType parse_param_type(TSNode value_type, std::string_view text, const SymbolTable* table) {
  return table ? resolve_value_type(value_type, text, *table) : value_type_from_node(value_type, text);
}

std::vector<Variable> parse_params(TSNode node, std::string_view text, const SymbolTable* table) {
  return parse_variables(node, text, table, "func_type_params", "func_type_params_one", "func_type_params_many",
                         false);
}

std::vector<Variable> parse_locals(TSNode field, std::string_view text, const SymbolTable* table) {
  return parse_variables(field, text, table, "func_locals", "func_locals_one", "func_locals_many", true);
}

std::vector<ValType> parse_results(TSNode node, std::string_view text, const SymbolTable* table) {
  std::vector<ValType> results;
  for_each_child(node, [&](TSNode group) {
    if (node_kind(group) != "func_type_results") return;
    for_each_child(group, [&](TSNode child) {
      if (node_kind(child) == "value_type") results.push_back(parse_param_type(child, text, table));
    });
  });
  return results;
}

std::vector<BlockLabel> collect_labels(TSNode node, std::string_view text) {
  std::vector<BlockLabel> labels;
  if (ts_node_is_null(node)) return labels;
  const std::vector<std::uint32_t> keywords = keyword_offsets(node_text(node, text), ts_node_start_byte(node));
  // Pre-order walk with one cursor: block nesting is the document's to choose.
  ScopedCursor cursor(node);
  TSTreeCursor* c = cursor.get();
  while (true) {
    TSNode current = ts_tree_cursor_current_node(c);
    const std::string_view kind = node_kind(current);
    std::string_view keyword;
    if (is_labelled_block_kind(kind, keyword)) {
      if (auto identifier = find_child_by_kind(current, "identifier")) {
        labels.push_back(BlockLabel{normalize_identifier(node_text(*identifier, text)), keyword,
                                    node_range(*identifier), ts_node_start_point(current).row, node_range(current)});
      }
    }
    // A plain instruction holds no block (unless an error put one there), nor
    // does a node that spells no block keyword; together they are most of a
    // body's nodes, which the walk skips.
    const bool blockless =
        (kind == "instr_plain" || !spans_offset(current, keywords)) && !ts_node_has_error(current);
    if (!blockless && ts_tree_cursor_goto_first_child(c)) continue;
    while (!ts_tree_cursor_goto_next_sibling(c)) {
      if (!ts_tree_cursor_goto_parent(c)) return labels;
    }
  }
}

bool has_type_use(TSNode node) { return find_child_by_kind(node, "type_use").has_value(); }

std::vector<FuncSignature> collect_inline_types(TSNode node, std::string_view text, const SymbolTable& table) {
  std::vector<FuncSignature> types;
  if (ts_node_is_null(node)) return types;
  const std::vector<std::uint32_t> keywords =
      keyword_offsets(node_text(node, text), ts_node_start_byte(node), /*with_calls=*/true);
  ScopedCursor cursor(node);
  TSTreeCursor* c = cursor.get();
  while (true) {
    TSNode current = ts_tree_cursor_current_node(c);
    const std::string_view kind = node_kind(current);
    const bool call = is_indirect_call(kind);
    if ((call || has_block_type(kind)) && !has_type_use(current)) {
      FuncSignature signature;
      for_each_child(current, [&](TSNode group) {
        std::string_view group_kind = node_kind(group);
        if (group_kind != "func_type_params_many" && group_kind != "func_type_results") return;
        std::vector<ValType>& list = group_kind == "func_type_results" ? signature.results : signature.params;
        for_each_child(group, [&](TSNode value_type) {
          if (node_kind(value_type) == "value_type") list.push_back(parse_param_type(value_type, text, &table));
        });
      });
      // A block of no parameters and at most one result is typed by that
      // result alone; every other block type, and every call_indirect's, is
      // a type use.
      if (call || !signature.params.empty() || signature.results.size() > 1) types.push_back(std::move(signature));
    }
    const bool skip = (kind == "instr_plain" || !spans_offset(current, keywords)) && !ts_node_has_error(current);
    if (!skip && ts_tree_cursor_goto_first_child(c)) continue;
    while (!ts_tree_cursor_goto_next_sibling(c)) {
      if (!ts_tree_cursor_goto_parent(c)) return types;
    }
  }
}

std::optional<ResolvedTypeUse> resolve_function_type_use(TSNode node, std::string_view text, const SymbolTable& table) {
  std::optional<ResolvedTypeUse> result;
  for_each_child(node, [&](TSNode type_use) {
    if (node_kind(type_use) != "type_use") return true;
    for_each_child(type_use, [&](TSNode child) {
      std::string_view kind = node_kind(child);
      if (kind == "index" || kind == "identifier") result = resolve_type_use_text(trim(node_text(child, text)), table);
      return !result;
    });
    return !result;
  });
  return result;
}

FunctionEntry parse_imported_function(TSNode node, std::string_view text, const SymbolTable& table,
                                      std::uint64_t index) {
  FunctionEntry entry;
  assign_name(entry, parse_name(node, text));
  // A function field and a description with a type use hold their groups
  // directly; one without lists them as "func_type" children.
  if (node_kind(node) != "import_desc_func_type") {
    entry.params = parse_params(node, text, &table);
    entry.results = parse_results(node, text, &table);
  } else {
    for_each_child(node, [&](TSNode func_type) {
      if (node_kind(func_type) != "func_type") return;
      const std::uint64_t before = entry.params.size();
      for (Variable& param : parse_params(func_type, text, &table)) {
        param.index += before;
        entry.params.push_back(std::move(param));
      }
      for (ValType result : parse_results(func_type, text, &table)) entry.results.push_back(result);
    });
  }
  entry.has_type_use = has_type_use(node);
  apply_type_use(node, text, table, entry);
  entry.index = index;
  set_span(node, entry);
  return entry;
}

void read_function_body(TSNode field, std::string_view text, FunctionEntry& entry) {
  entry.labels = collect_labels(field, text);
  set_span(field, entry);
}

FunctionEntry read_defined_function(TSNode field, std::string_view text, const SymbolTable& table) {
  FunctionEntry entry;
  assign_name(entry, parse_name(field, text));
  entry.params = parse_params(field, text, &table);
  entry.results = parse_results(field, text, &table);
  entry.locals = parse_locals(field, text, &table);
  read_function_body(field, text, entry);
  entry.inline_types = collect_inline_types(field, text, table);
  entry.has_type_use = has_type_use(field);
  apply_type_use(field, text, table, entry);
  return entry;
}

bool type_use_past_definitions(TSNode node, std::string_view text, const SymbolTable& table) {
  bool past = false;
  for_each_child(node, [&](TSNode type_use) {
    if (node_kind(type_use) != "type_use") return;
    for_each_child(type_use, [&](TSNode child) {
      std::string_view kind = node_kind(child);
      if (kind != "index" && kind != "identifier") return;
      const std::string_view t = trim(node_text(child, text));
      const std::optional<std::uint64_t> number = parse_decimal_u64(t);
      if (number && *number >= table.types.size() && !type_by_name(table, t)) past = true;
    });
  });
  return past;
}

void fill_missing_type_indices(SymbolTable& table) {
  // The first stand-alone function type of each signature: one that a
  // function's own signature is (final, without a parent, alone in its
  // recursion group).
  std::unordered_map<FuncSignature, std::uint64_t> first_of_signature;
  for (const TypeEntry& type : table.types) {
    if (type.rec_group_size != 1 || !type.is_final || type.parent) continue;
    if (const auto* func = type.composite.as_func())
      first_of_signature.try_emplace(FuncSignature{func->params, func->results}, type.index);
  }
  if (first_of_signature.empty()) return;
  for (FunctionEntry& function : table.functions) {
    if (function.type_index) continue;
    auto it = first_of_signature.find(FuncSignature{param_types(function), function.results});
    if (it != first_of_signature.end()) function.type_index = it->second;
  }
}

}  // namespace quarnel
