#include "features/completion.h"

#include <fmt/format.h>

#include <algorithm>
#include <span>

#include "features/completion_forms.h"
#include "features/completion_space.h"
#include "features/completion_word.h"
#include "features/hover_docs.h"
#include "features/open_parens.h"
#include "features/struct_fields.h"
#include "features/written_types.h"
#include "diagnostics_core/arity.h"
#include "parser/value_type.h"
#include "utils/index_kind.h"
#include "utils/position.h"
#include "utils/text.h"
#include "wast/lexer.h"

namespace quarnel {

const std::array<LabelDetail, 7> ATOMIC_RMW_OPS = {{
    {"rmw.add", "Atomic add"},
    {"rmw.sub", "Atomic subtract"},
    {"rmw.and", "Atomic bitwise AND"},
    {"rmw.or", "Atomic bitwise OR"},
    {"rmw.xor", "Atomic bitwise XOR"},
    {"rmw.xchg", "Atomic exchange"},
    {"rmw.cmpxchg", "Atomic compare-exchange"},
}};

const std::array<std::string_view, 2> ATOMIC_RMW_WIDTHS = {"rmw8", "rmw16"};

const std::array<LabelDetail, 7> ATOMIC_RMW_NARROW_OPS = {{
    {"add_u", "Atomic add unsigned"},
    {"sub_u", "Atomic subtract unsigned"},
    {"and_u", "Atomic AND unsigned"},
    {"or_u", "Atomic OR unsigned"},
    {"xor_u", "Atomic XOR unsigned"},
    {"xchg_u", "Atomic exchange unsigned"},
    {"cmpxchg_u", "Atomic compare-exchange unsigned"},
}};

const std::array<LabelDetail, 7> ATOMIC_RMW32_OPS = {{
    {"rmw32.add_u", "Atomic add 32-bit unsigned"},
    {"rmw32.sub_u", "Atomic subtract 32-bit unsigned"},
    {"rmw32.and_u", "Atomic AND 32-bit unsigned"},
    {"rmw32.or_u", "Atomic OR 32-bit unsigned"},
    {"rmw32.xor_u", "Atomic XOR 32-bit unsigned"},
    {"rmw32.xchg_u", "Atomic exchange 32-bit unsigned"},
    {"rmw32.cmpxchg_u", "Atomic compare-exchange 32-bit unsigned"},
}};

namespace {

// Fixed lists of keyword items, in the order they are offered.

constexpr LabelDetail ATOMIC_ACCESS[] = {
    {"load", "Atomic load"},   {"load8_u", "Atomic load 8-bit unsigned"}, {"load16_u", "Atomic load 16-bit unsigned"},
    {"store", "Atomic store"}, {"store8", "Atomic store 8-bit"},          {"store16", "Atomic store 16-bit"},
};

constexpr LabelDetail ATOMIC_ACCESS_I64[] = {
    {"load32_u", "Atomic load 32-bit unsigned"},
    {"store32", "Atomic store 32-bit"},
};

constexpr LabelDetail MEMORY_ATOMIC_ITEMS[] = {
    {"wait32", "Wait on i32 value in shared memory"},
    {"wait64", "Wait on i64 value in shared memory"},
    {"notify", "Notify waiters on shared memory"},
};

constexpr LabelDetail ATOMIC_ITEMS[] = {{"fence", "Atomic memory fence"}};

constexpr LabelDetail NUMERIC_COMMON[] = {
    {"const", "Create constant value"}, {"add", "Add two values"},     {"sub", "Subtract two values"},
    {"mul", "Multiply two values"},     {"eq", "Check equality"},      {"ne", "Check inequality"},
    {"load", "Load from memory"},       {"store", "Store to memory"},
};

constexpr LabelDetail NUMERIC_INTEGER[] = {
    {"atomic.", "Atomic operations (threads)"},
    {"div_s", "Signed division"},
    {"div_u", "Unsigned division"},
    {"rem_s", "Signed remainder"},
    {"rem_u", "Unsigned remainder"},
    {"and", "Bitwise AND"},
    {"or", "Bitwise OR"},
    {"xor", "Bitwise XOR"},
    {"shl", "Shift left"},
    {"shr_s", "Signed shift right"},
    {"shr_u", "Unsigned shift right"},
    {"rotl", "Rotate left"},
    {"rotr", "Rotate right"},
    {"clz", "Count leading zeros"},
    {"ctz", "Count trailing zeros"},
    {"popcnt", "Population count"},
    {"eqz", "Check if zero"},
    {"lt_s", "Signed less than"},
    {"lt_u", "Unsigned less than"},
    {"gt_s", "Signed greater than"},
    {"gt_u", "Unsigned greater than"},
    {"le_s", "Signed less or equal"},
    {"le_u", "Unsigned less or equal"},
    {"ge_s", "Signed greater or equal"},
    {"ge_u", "Unsigned greater or equal"},
};

constexpr LabelDetail NUMERIC_FLOAT[] = {
    {"div", "Divide two values"},
    {"sqrt", "Square root"},
    {"min", "Minimum of two values"},
    {"max", "Maximum of two values"},
    {"abs", "Absolute value"},
    {"neg", "Negate value"},
    {"ceil", "Round up"},
    {"floor", "Round down"},
    {"trunc", "Round toward zero"},
    {"nearest", "Round to nearest"},
    {"copysign", "Copy sign"},
    {"lt", "Less than"},
    {"gt", "Greater than"},
    {"le", "Less or equal"},
    {"ge", "Greater or equal"},
};

constexpr LabelDetail LOCAL_ITEMS[] = {
    {"get", "Get local variable value"},
    {"set", "Set local variable value"},
    {"tee", "Set local and return value"},
};

constexpr LabelDetail GLOBAL_ITEMS[] = {
    {"get", "Get global variable value"},
    {"set", "Set global variable value"},
};

constexpr LabelDetail MEMORY_ITEMS[] = {
    {"size", "Get memory size in pages"},
    {"grow", "Grow memory by delta pages"},
    {"fill", "Fill memory region"},
    {"copy", "Copy memory region"},
    {"init", "Initialize memory from data segment"},
    {"atomic.", "Atomic memory operations (threads)"},
};

constexpr LabelDetail TABLE_ITEMS[] = {
    {"get", "Get table element"},   {"set", "Set table element"},   {"size", "Get table size"},
    {"grow", "Grow table"},         {"fill", "Fill table entries"}, {"copy", "Copy table elements"},
    {"init", "Initialize table from element segment"},
};

constexpr LabelDetail REF_ITEMS[] = {
    {"null", "Create null reference"},
    {"is_null", "Check if reference is null"},
    {"func", "Create function reference"},
    {"eq", "Compare two references for equality"},
    {"as_non_null", "Assert reference is not null"},
    {"test", "Test if reference is of given type"},
    {"cast", "Cast reference to given type"},
    {"i31", "Create i31 reference from i32"},
};

constexpr LabelDetail STRUCT_ITEMS[] = {
    {"new", "Create new struct"},
    {"new_default", "Create struct with default values"},
    {"get", "Get struct field"},
    {"get_s", "Get struct field (signed)"},
    {"get_u", "Get struct field (unsigned)"},
    {"set", "Set struct field"},
};

constexpr LabelDetail ARRAY_ITEMS[] = {
    {"new", "Create new array"},
    {"new_fixed", "Create fixed-size array"},
    {"new_default", "Create array with default values"},
    {"new_data", "Create array from data segment"},
    {"new_elem", "Create array from element segment"},
    {"get", "Get array element"},
    {"get_s", "Get array element (signed)"},
    {"get_u", "Get array element (unsigned)"},
    {"set", "Set array element"},
    {"len", "Get array length"},
    {"fill", "Fill array with value"},
    {"copy", "Copy array elements"},
    {"init_data", "Initialize array from data segment"},
    {"init_elem", "Initialize array from element segment"},
};

constexpr LabelDetail I31_ITEMS[] = {
    {"get_s", "Get i31 value (signed)"},
    {"get_u", "Get i31 value (unsigned)"},
};

constexpr LabelDetail BR_ON_ITEMS[] = {
    {"null", "Branch if reference is null"},
    {"non_null", "Branch if reference is not null"},
    {"cast", "Branch if cast succeeds"},
    {"cast_fail", "Branch if cast fails"},
};

constexpr LabelDetail ANY_ITEMS[] = {{"convert_extern", "Convert externref to anyref"}};

constexpr LabelDetail EXTERN_ITEMS[] = {{"convert_any", "Convert anyref to externref"}};

constexpr LabelDetail DOC_TAG_ITEMS[] = {
    {"param", "Parameter documentation"},
    {"result", "Result documentation"},
    {"function", "Function documentation"},
    {"todo", "TODO marker"},
};

constexpr LabelDetail KEYWORD_ITEMS[] = {
    {"func", "Function declaration"},
    {"param", "Function parameter"},
    {"result", "Function result"},
    {"local", "Local variable"},
    {"global", "Global variable"},
    {"type", "Type declaration"},
    {"memory", "Memory declaration"},
    {"table", "Table declaration"},
    {"elem", "Element segment"},
    {"data", "Data segment"},
    {"import", "Import declaration"},
    {"export", "Export declaration"},
    {"block", "Block statement"},
    {"loop", "Loop statement"},
    {"if", "Conditional statement"},
    {"else", "Else clause"},
    {"br", "Branch to label"},
    {"br_if", "Conditional branch"},
    {"br_table", "Branch table"},
    {"return", "Return from function"},
    {"call", "Call function"},
    {"call_indirect", "Indirect call via table"},
    {"call_ref", "Call via typed function reference"},
    {"return_call", "Tail call function"},
    {"return_call_indirect", "Tail call via table"},
    {"return_call_ref", "Tail call via typed reference"},
    {"drop", "Drop value from stack"},
    {"select", "Select between two values"},
    {"nop", "No operation"},
    {"unreachable", "Trap unconditionally"},
    {"struct", "Struct type definition"},
    {"array", "Array type definition"},
    {"rec", "Recursive type group"},
    {"sub", "Subtype definition"},
    {"tag", "Exception tag"},
    {"throw", "Throw exception"},
    {"throw_ref", "Throw exception reference"},
    {"try_table", "Try-catch table block"},
};

// Annotation names with a detail and a documentation.
struct AnnotationItem {
  std::string_view label;
  std::string_view detail;
  std::string_view documentation;
};

constexpr AnnotationItem ANNOTATION_ITEMS[] = {
    {"name", "Custom name section", "Provides human-readable names for debugging"},
    {"producers", "Producer metadata", "Records information about tools that produced this module"},
    {"custom", "Custom section", "Embed arbitrary data in the WebAssembly binary"},
    {"interface", "Component model interface", "Used in WebAssembly Component Model"},
    {"use", "Component model import", "References types from other interfaces"},
    {"metadata.code.branch_hint", "Branch hint metadata", "Provides hints for branch optimization"},
    {"dylink", "Dynamic linking metadata", "Contains information for dynamic linking"},
};

// The instruction families whose suffixes are offered after "<prefix>".
struct FamilyContext {
  std::string_view prefix;
  std::span<const LabelDetail> items;
};

const FamilyContext FAMILY_CONTEXTS[] = {
    {"local.", LOCAL_ITEMS},   {"global.", GLOBAL_ITEMS}, {"memory.", MEMORY_ITEMS}, {"table.", TABLE_ITEMS},
    {"ref.", REF_ITEMS},       {"struct.", STRUCT_ITEMS}, {"array.", ARRAY_ITEMS},   {"i31.", I31_ITEMS},
    {"br_on_", BR_ON_ITEMS},   {"any.", ANY_ITEMS},       {"extern.", EXTERN_ITEMS},
};

using Items = std::vector<CompletionEntry>;

// A word of the cursor's line as a range.
Range on_line(std::uint32_t line, WordSpan word) {
  return {line, static_cast<std::uint32_t>(word.start), line, static_cast<std::uint32_t>(word.end)};
}

void append_keywords(Items& items, std::span<const LabelDetail> list) {
  for (const auto& [label, detail] : list) items.push_back(keyword_item(label, detail));
}

Items keywords(std::span<const LabelDetail> list) {
  Items items;
  items.reserve(list.size());
  append_keywords(items, list);
  return items;
}

// Context 1: a number directly followed by a type suffix, as in «1_000i32»,
// or by the start of one («42i»: one item per suffix it may become). Each
// item replaces the typed number with the constant it stands for through its
// edit alone: an editor that takes the insert text, or else the label, for
// the candidate it matches against the typed word finds the label, which
// starts with it.
Items typed_number_items(const TypedNumber& typed, const Range& word) {
  std::string digits(typed.number);
  std::erase(digits, '_');
  Items items;
  for (std::string_view type : {"i32", "i64", "f32", "f64"}) {
    if (!type.starts_with(typed.suffix)) continue;
    std::string insert = fmt::format("({}.const {})", type, digits);
    CompletionEntry item = with_detail(new_item_from_string(fmt::format("{}{}", typed.number, type)),
                                       fmt::format("Expand to: {}", insert));
    item.kind = CompletionKind::Snippet;
    item.filter_text = item.label;
    item.text_edit = CompletionEdit{word, std::move(insert)};
    items.push_back(std::move(item));
  }
  return items;
}

std::string_view variable_role(const Variable& variable) { return variable.is_local ? "local" : "param"; }

// A shorthand item: "l$x" or "g$x" expands to a read of the name, "l=$x" or
// "g=$x" to a write whose value is the snippet's first placeholder. The item
// replaces the shorthand typed so far through its edit alone and is matched
// against it by its label: like a typed number it has no insert text, which
// an editor would take for the candidate and find no match for the
// shorthand in.
CompletionEntry shorthand_item(std::string_view letter, std::string_view space, const std::string& name, bool write,
                               std::string detail, const Range& word) {
  CompletionEntry item =
      with_detail(new_item_from_string(fmt::format("{}{}{}", letter, write ? "=" : "", name)), std::move(detail));
  item.kind = CompletionKind::Snippet;
  std::string expansion;
  if (write) {
    expansion = fmt::format("({}.set {} $0)", space, name);
    item.insert_format = InsertFormat::Snippet;
  } else {
    expansion = fmt::format("({}.get {})", space, name);
    item.documentation = fmt::format("Expands to: {}", expansion);
  }
  item.filter_text = item.label;
  item.text_edit = CompletionEdit{word, std::move(expansion)};
  return item;
}

// Contexts 2 and 3: the named parameters, then the named locals.
Items local_shorthands(const FunctionEntry& function, const SymbolTable& table, bool write, const Range& word) {
  Items items;
  for (const auto* list : {&function.params, &function.locals}) {
    for (const Variable& variable : *list) {
      if (!variable.name) continue;
      items.push_back(shorthand_item("l", "local", *variable.name, write,
                                     fmt::format("({}) {}", variable_role(variable),
                                                 val_type_text(variable.value_type, table)),
                                     word));
    }
  }
  return items;
}

// Contexts 4 and 5: the named globals, or for writes the named mutable ones.
Items global_shorthands(const SymbolTable& table, bool write, const Range& word) {
  Items items;
  for (const GlobalEntry& global : table.globals) {
    if (!global.name || (write && !global.is_mutable)) continue;
    items.push_back(shorthand_item("g", "global", *global.name, write,
                                   fmt::format("(global{}) {}", write ? " mut" : "",
                                               val_type_text(global.value_type, table)),
                                   word));
  }
  return items;
}

Items annotation_items() {
  Items items;
  for (const AnnotationItem& annotation : ANNOTATION_ITEMS) {
    CompletionEntry item = with_documentation(with_detail(new_item(annotation.label), std::string(annotation.detail)),
                                              std::string(annotation.documentation));
    item.kind = CompletionKind::Property;
    items.push_back(std::move(item));
  }
  return items;
}

// Context 7: the atomic instructions of "i32" or "i64".
Items atomic_items(bool is_i64) {
  Items items = keywords(ATOMIC_ACCESS);
  if (is_i64) append_keywords(items, ATOMIC_ACCESS_I64);
  append_keywords(items, ATOMIC_RMW_OPS);
  for (std::string_view width : ATOMIC_RMW_WIDTHS) {
    for (const auto& [suffix, detail] : ATOMIC_RMW_NARROW_OPS) {
      CompletionEntry item = new_item_from_string(fmt::format("{}.{}", width, suffix));
      item.detail = std::string(detail);
      item.kind = CompletionKind::Keyword;
      items.push_back(std::move(item));
    }
  }
  if (is_i64) append_keywords(items, ATOMIC_RMW32_OPS);
  return items;
}

// Context 10: the instructions of one numeric type.
Items numeric_items(std::string_view type) {
  Items items = keywords(NUMERIC_COMMON);
  append_keywords(items, type.starts_with('i') ? std::span<const LabelDetail>(NUMERIC_INTEGER) : NUMERIC_FLOAT);
  return items;
}

std::string_view without_dollar(std::string_view name) {
  if (name.starts_with('$')) name.remove_prefix(1);
  return name;
}

CompletionEntry name_item(std::string_view name, CompletionKind kind, std::string detail) {
  CompletionEntry item = with_detail(new_item(without_dollar(name)), std::move(detail));
  item.kind = kind;
  return item;
}

// The named entries of one list, each with the detail `describe` gives it.
template <typename Entry, typename Describe>
void append_named(Items& items, const std::vector<Entry>& entries, CompletionKind kind, Describe&& describe) {
  for (const Entry& entry : entries)
    if (entry.name) items.push_back(name_item(*entry.name, kind, describe(entry)));
}

std::string limits(std::uint64_t min, const std::optional<std::uint64_t>& max) {
  return max ? fmt::format("{} {}", min, *max) : fmt::format("{}", min);
}

// The names of one index space; the locals and labels are those of the
// function at the line. Definition contexts ("(func $", "(export "f" (func
// $") name functions; no space, no names.
Items names_by_index_kind(const SymbolTable& table, IndexKind kind, std::uint32_t line) {
  Items items;
  switch (kind) {
    case IndexKind::Function:
    case IndexKind::DefinitionContext:
      append_named(items, table.functions, CompletionKind::Function, [&](const FunctionEntry& function) {
        std::vector<ValType> params;
        for (const Variable& param : function.params) params.push_back(param.value_type);
        return written_func_type(params, function.results, table);
      });
      break;
    case IndexKind::Global:
      append_named(items, table.globals, CompletionKind::Variable, [&](const GlobalEntry& global) {
        const std::string type = val_type_text(global.value_type, table);
        return fmt::format("(global {})", global.is_mutable ? fmt::format("(mut {})", type) : type);
      });
      break;
    case IndexKind::Local: {
      const FunctionEntry* function = function_at_line(table, line);
      if (!function) break;
      for (const auto* list : {&function->params, &function->locals}) {
        for (const Variable& variable : *list) {
          if (!variable.name) continue;
          items.push_back(name_item(*variable.name, CompletionKind::Variable,
                                    fmt::format("({} {})", variable_role(variable),
                                                val_type_text(variable.value_type, table))));
        }
      }
      break;
    }
    case IndexKind::Label: {
      const FunctionEntry* function = function_at_line(table, line);
      if (!function) break;
      for (const BlockLabel& label : function->labels) {
        items.push_back(name_item(label.name, CompletionKind::Constant,
                                  fmt::format("{} at line {}", label.keyword, label.start_line + 1)));
      }
      break;
    }
    case IndexKind::Table:
      append_named(items, table.tables, CompletionKind::Reference, [&](const TableEntry& t) {
        return fmt::format("(table {} {})", limits(t.min, t.max), val_type_text(t.element_type, table));
      });
      break;
    case IndexKind::Memory:
      append_named(items, table.memories, CompletionKind::Reference,
                   [](const MemoryEntry& m) { return fmt::format("(memory {})", limits(m.min, m.max)); });
      break;
    case IndexKind::Type:
      append_named(items, table.types, CompletionKind::Class,
                   [&](const TypeEntry& type) { return written_composite(type, table); });
      break;
    case IndexKind::Tag:
      append_named(items, table.tags, CompletionKind::Event, [&](const TagEntry& tag) {
        return tag.params.empty() ? std::string("(tag)")
                                  : fmt::format("(tag (param {}))", written_val_types(tag.params, table));
      });
      break;
    case IndexKind::Data:
      append_named(items, table.data, CompletionKind::Reference,
                   [](const DataEntry& data) { return fmt::format("(data) {} bytes", data.length); });
      break;
    case IndexKind::Elem:
      append_named(items, table.elems, CompletionKind::Reference, [&](const ElemEntry& elem) {
        return fmt::format("(elem) {} {}", val_type_text(elem.element_type, table),
                           elem.func_refs.size() == 1 ? std::string("1 function")
                                                      : fmt::format("{} functions", elem.func_refs.size()));
      });
      break;
    case IndexKind::BlockContext:
    case IndexKind::None:
      break;
  }
  return items;
}

// The named fields of the struct type that `type_immediate` names.
Items field_names(const SymbolTable& table, std::string_view type_immediate) {
  Items items;
  std::optional<std::uint64_t> type_index = type_immediate_index(type_immediate, table);
  if (!type_index || *type_index >= table.types.size()) return items;
  const auto* structure = table.types[*type_index].composite.as_struct();
  if (!structure) return items;
  for (const FieldType& field : structure->fields) {
    if (field.name) items.push_back(name_item(*field.name, CompletionKind::Field, written_field(field, table)));
  }
  return items;
}

// A name (without its "$") as it is written in the text: "$" and the name,
// or "$" and the name quoted when it holds characters an identifier cannot.
std::string written_name(std::string_view name) {
  if (!name.empty() && std::all_of(name.begin(), name.end(), wast::is_id_char)) return fmt::format("${}", name);
  std::string quoted = "$\"";
  for (char c : name) {
    if (c == '"' || c == '\\') quoted.push_back('\\');
    quoted.push_back(c);
  }
  quoted.push_back('"');
  return quoted;
}

// The byte offset of a column of the cursor's line.
std::size_t offset_of(const RequestContext& at, std::size_t column) {
  return static_cast<std::size_t>(at.cursor.line_text->data() - at.text.data()) + column;
}

// Context 22: the names of what the "$" word names where it is typed,
// labelled without their "$". Each item replaces the name typed after the
// "$" with its name as written; a quoted name is matched by its quoted form.
// The insert text, for an editor that replaces a word of its own, is the
// whole "$" word.
Items name_items(const RequestContext& at, const DollarWord& typed) {
  const std::vector<EnclosingForm> forms = enclosing_forms(at.text, at.tree, offset_of(at, typed.dollar), at.recovery);
  const TypedIndexSpace space = typed_index_space(forms);
  Items items = space.field_of ? field_names(at.table(), *space.field_of)
                               : names_by_index_kind(at.table(), space.kind, at.cursor.line);
  const Range word = on_line(at.cursor.line, typed.name);
  for (CompletionEntry& item : items) {
    std::string name = written_name(item.label);
    item.insert_text = name;
    name.erase(0, 1);
    if (name != item.label) item.filter_text = name;
    item.text_edit = CompletionEdit{word, std::move(name)};
  }
  return items;
}

// Each item replaces the word with its label, which the editor matches the
// word against.
Items replacing(Items items, const Range& word) {
  for (CompletionEntry& item : items) item.text_edit = CompletionEdit{word, item.label};
  return items;
}

// Contexts 7 to 21: the instruction family whose prefix ends the text before
// the word, if any.
std::optional<Items> family_items(std::string_view before) {
  auto ends_with = [&](std::string_view s) { return before.ends_with(s); };
  if (ends_with("i32.atomic.")) return atomic_items(false);
  if (ends_with("i64.atomic.")) return atomic_items(true);
  if (ends_with("memory.atomic.")) return keywords(MEMORY_ATOMIC_ITEMS);
  if (ends_with("atomic.")) return keywords(ATOMIC_ITEMS);
  for (std::string_view type_dot : {"i32.", "i64.", "f32.", "f64."}) {
    if (ends_with(type_dot)) return numeric_items(type_dot.substr(0, 3));
  }
  for (const FamilyContext& family : FAMILY_CONTEXTS) {
    if (ends_with(family.prefix)) return keywords(family.items);
  }
  return std::nullopt;
}

// The items for the "$" word at the cursor: a local or global shorthand
// («l$», «g=$x»), or the names after "$".
Items dollar_items(const RequestContext& at, std::string_view prefix, const DollarWord& typed) {
  const SymbolTable& table = at.table();
  const std::uint32_t line = at.cursor.line;
  const std::string_view through_dollar = prefix.substr(0, typed.dollar + 1);
  for (std::string_view letter : {"l", "g"}) {
    for (bool write : {false, true}) {
      const std::string shorthand = fmt::format("{}{}$", letter, write ? "=" : "");
      if (!through_dollar.ends_with(shorthand)) continue;
      const Range word = on_line(line, {typed.dollar + 1 - shorthand.size(), typed.name.end});
      if (letter == "g") return global_shorthands(table, write, word);
      const FunctionEntry* function = function_at_line(table, line);
      return function ? local_shorthands(*function, table, write, word) : Items{};
    }
  }
  return name_items(at, typed);
}

// The first sentence of a word's documentation, or nothing.
std::string_view documented_summary(std::string_view word) {
  std::optional<std::string_view> doc = lookup_doc(KEYWORD_DOCS, word);
  if (!doc) return {};
  std::string_view paragraph = doc->substr(0, doc->find("\n\n"));
  const std::size_t stop = paragraph.find(". ");
  return stop == std::string_view::npos ? paragraph : paragraph.substr(0, stop + 1);
}

// A keyword's item: its description among the keywords, else the summary of
// its documentation.
CompletionEntry described_keyword(std::string_view word) {
  for (const auto& [label, detail] : KEYWORD_ITEMS)
    if (label == word) return keyword_item(label, detail);
  return keyword_item(word, documented_summary(word));
}

// Every instruction, its families written as their prefix ("i32.", whose
// members the family contexts offer) and the instructions without a dot by
// name, in byte order.
const Items& instruction_items() {
  static const Items items = [] {
    std::vector<std::string_view> families;
    std::vector<std::string_view> names = {"block", "loop", "if", "try_table"};
    auto add = [&](std::string_view name) {
      const std::size_t dot = name.find('.');
      if (dot == std::string_view::npos) {
        names.push_back(name);
      } else {
        families.push_back(name.substr(0, dot + 1));
      }
    };
    for (const ArityRow& row : INSTRUCTION_ARITY_TABLE.rows()) add(row.name);
    for (const DocEntry& entry : KEYWORD_DOCS)
      if (entry.key.find('.') != std::string_view::npos) add(entry.key);
    std::sort(families.begin(), families.end());
    families.erase(std::unique(families.begin(), families.end()), families.end());
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    Items out;
    for (std::string_view family : families)
      out.push_back(keyword_item(family, fmt::format("{} instructions", family.substr(0, family.size() - 1))));
    for (std::string_view name : names) out.push_back(described_keyword(name));
    std::sort(out.begin(), out.end(), [](const CompletionEntry& a, const CompletionEntry& b) { return a.label < b.label; });
    return out;
  }();
  return items;
}

// What may stand where the word is typed; none when nothing is known of the
// place.
std::optional<Items> place_items(const WordChoices& choices) {
  if (!choices.known) return std::nullopt;
  Items items;
  for (std::string_view keyword : choices.keywords) items.push_back(described_keyword(keyword));
  for (std::string_view type : type_words(choices.types)) items.push_back(described_keyword(type));
  if (choices.instructions) {
    const Items& instructions = instruction_items();
    items.insert(items.end(), instructions.begin(), instructions.end());
  }
  return items;
}

}  // namespace

CompletionEntry new_item(std::string_view label) { return new_item_from_string(std::string(label)); }

CompletionEntry new_item_from_string(std::string label) {
  CompletionEntry entry;
  entry.label = std::move(label);
  return entry;
}

CompletionEntry with_detail(CompletionEntry entry, std::string detail) {
  entry.detail = std::move(detail);
  return entry;
}

CompletionEntry with_documentation(CompletionEntry entry, std::string documentation) {
  entry.documentation = std::move(documentation);
  return entry;
}

CompletionEntry keyword_item(std::string_view label, std::string_view detail) {
  CompletionEntry entry = with_detail(new_item(label), std::string(detail));
  entry.kind = CompletionKind::Keyword;
  return entry;
}

// The context is chosen from the text before the word being typed at the
// cursor, and every item replaces that whole word: "i32.ad" offers the
// "i32." family, each item replacing "ad".
std::vector<CompletionEntry> completions(const RequestContext& at) {
  const std::uint32_t line = at.cursor.line;
  const std::optional<std::string_view> line_text = at.cursor.line_text;
  if (!line_text) return {};
  const std::size_t column = std::min<std::size_t>(at.cursor.column, line_text->size());
  const std::string_view prefix = line_text->substr(0, column);

  if (std::optional<TypedNumber> number = typed_number(*line_text, column)) {
    return typed_number_items(*number, on_line(line, number->word));
  }
  if (std::optional<DollarWord> dollar = dollar_word(*line_text, column)) {
    return dollar_items(at, prefix, *dollar);
  }
  // An annotation's name after "(@".
  const WordSpan id = word_around(*line_text, column, wast::is_id_char);
  if (id.start < column && prefix[id.start] == '@' && id.start > 0 && prefix[id.start - 1] == '(') {
    return replacing(annotation_items(), on_line(line, {id.start + 1, id.end}));
  }
  // An instruction name: the family whose prefix comes before the shortest
  // piece of it that follows one.
  const WordSpan instruction = word_around(*line_text, column, is_instruction_char);
  for (std::size_t start = column; start > instruction.start; --start) {
    if (std::optional<Items> items = family_items(prefix.substr(0, start))) {
      return replacing(std::move(*items), on_line(line, {start, instruction.end}));
    }
  }
  const WordSpan tag = word_around(*line_text, column, is_name_char);
  if (tag.start > 0 && prefix[tag.start - 1] == '@') return replacing(keywords(DOC_TAG_ITEMS), on_line(line, tag));
  if (trim(prefix).empty()) return {};
  // A keyword, a type or an instruction: what may stand where the word
  // starts; the keywords where nothing is known of the place.
  const std::vector<EnclosingForm> forms = enclosing_forms(at.text, at.tree, offset_of(at, instruction.start), at.recovery);
  std::optional<Items> items = place_items(word_choices(forms));
  return replacing(items ? std::move(*items) : keywords(KEYWORD_ITEMS), on_line(line, instruction));
}

}  // namespace quarnel
