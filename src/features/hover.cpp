#include "features/hover.h"

#include <charconv>
#include <vector>

#include <fmt/format.h>

#include "diagnostics_core/arity.h"
#include "features/hover_docs.h"
#include "utils/index_kind.h"
#include "utils/node.h"
#include "utils/position.h"
#include "utils/text.h"
#include "utils/utf8.h"
#include "utils/word.h"

namespace quarnel {
namespace {

std::string wat_block(std::string_view body) { return fmt::format("```wat\n{}\n```", body); }

std::string join_types(std::span<const ValType> types) {
  std::string out;
  for (ValType type : types) {
    if (!out.empty()) out += ' ';
    out += val_type_to_string(type);
  }
  return out;
}

std::string limits_text(std::uint64_t min, const std::optional<std::uint64_t>& max) {
  return max ? fmt::format("{} {}", min, *max) : fmt::format("{}", min);
}

std::string type_text(std::string_view word, const TypeEntry& type) {
  if (const auto* s = type.composite.as_struct()) {
    return fmt::format("(type {} (struct ... {} fields))", word, s->fields.size());
  }
  if (const auto* a = type.composite.as_array()) {
    return fmt::format("(type {} (array {} {}))", word, a->is_mutable ? "(mut ...)" : "...", a->element);
  }
  const auto& f = *type.composite.as_func();
  std::string out = fmt::format("(type {}", word);
  if (!f.params.empty()) out += fmt::format(" (param {})", join_types(f.params));
  if (!f.results.empty()) out += fmt::format(" (result {})", join_types(f.results));
  out += ')';
  return out;
}

// The "$" at `dollar` and the run of alphanumeric characters, "-" and "_"
// after it.
std::string_view type_name_at(std::string_view line, std::size_t dollar) {
  std::size_t end = dollar + 1;
  while (end < line.size()) {
    DecodedChar c = decode_utf8_at(line, end);
    if (c.code_point != '-' && c.code_point != '_' && !is_alphanumeric_char(c.code_point)) break;
    end += c.length;
  }
  return line.substr(dollar, end - dollar);
}

// The struct type named `name` and its first field named `word`, with the
// field's position.
struct FoundField {
  const FieldType* field;
  std::size_t position;
};

std::optional<FoundField> struct_field(const SymbolTable& table, std::string_view name, std::string_view word) {
  const TypeEntry* type = type_by_name(table, name);
  if (!type) return std::nullopt;
  const auto* s = type->composite.as_struct();
  if (!s) return std::nullopt;
  for (std::size_t i = 0; i < s->fields.size(); ++i) {
    if (s->fields[i].name && *s->fields[i].name == word) return FoundField{&s->fields[i], i};
  }
  return std::nullopt;
}

// The lines above the one starting at byte `start`, nearest first.
class LinesAbove {
 public:
  LinesAbove(std::string_view text, std::size_t start) : text_(text), start_(start) {}
  std::optional<std::string_view> next() {
    if (start_ == 0) return std::nullopt;
    std::size_t end = start_ - 1;  // the line end of the line above
    std::size_t begin = line_start_at(text_, end);
    start_ = begin;
    std::string_view line = text_.substr(begin, end - begin);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  }

 private:
  std::string_view text_;
  std::size_t start_;
};

// The name of an annotation from its text: a quoted name up to the next
// quote, else the text up to the first ")" or white space. None for a quoted
// name that is never closed.
std::optional<std::string_view> annotation_name(std::string_view annotation) {
  std::string_view a = annotation.size() >= 2 ? annotation.substr(2) : std::string_view{};
  if (!a.empty() && a.front() == '"') {
    std::size_t close = a.find('"', 1);
    if (close == std::string_view::npos) return std::nullopt;
    return a.substr(1, close - 1);
  }
  std::size_t end = 0;
  while (end < a.size()) {
    DecodedChar c = decode_utf8_at(a, end);
    if (c.code_point == ')' || is_unicode_whitespace(c.code_point)) break;
    end += c.length;
  }
  return a.substr(0, end);
}

std::optional<std::string> hover_annotation(const TSTree* tree, std::string_view text, std::optional<TSNode> at) {
  if (!at) return std::nullopt;
  // The node and its ancestors, nearest first (found from the root down:
  // looking parents up one at a time costs the depth each time).
  std::vector<TSNode> path = node_ancestors(ts_tree_root_node(tree), *at);
  path.push_back(*at);
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    TSNode node = *it;
    if (node_kind(node) != "annotation") continue;
    std::optional<std::string_view> name = annotation_name(node_text(node, text));
    if (!name) return std::nullopt;
    if (auto doc = lookup_doc(ANNOTATION_DOCS, *name)) return fmt::format("**@{}** (annotation)\n\n{}", *name, *doc);
    return fmt::format("**@{}** (custom annotation)\n\nNo documentation available for this annotation.", *name);
  }
  return std::nullopt;
}

std::optional<std::string> hover_instruction(std::string_view word) {
  if (auto doc = lookup_doc(KEYWORD_DOCS, word)) return std::string(*doc);
  if (const InstrArity* arity = lookup_instruction_arity(word)) {
    std::string operands =
        arity->operands.is_fixed() ? fmt::format("{}", arity->operands.count) : std::string("dynamic");
    return fmt::format("**{}**\n\n{} → {} result(s)\n\nOperands: {}", word, arity->immediates, arity->results,
                       operands);
  }
  if (auto simd = simd_arity(word)) {
    return fmt::format("**{}** (SIMD)\n\n{} operand(s) → {} result(s)", word, simd->first, simd->second);
  }
  return std::nullopt;
}

// Each lookup of a name in one index space, by its formatter; none when the
// space holds no such name.
struct NameLookup {
  std::string_view word;
  const SymbolTable& symbols;
  const FunctionEntry* at_line;  // the function at the cursor's line
  std::string_view text;
  std::uint32_t line;

  std::optional<std::string> function() const {
    if (const auto* f = function_by_name(symbols, word)) return hover_function(*f);
    return std::nullopt;
  }
  std::optional<std::string> global() const {
    if (const auto* g = global_by_name(symbols, word)) return hover_global(word, *g);
    return std::nullopt;
  }
  std::optional<std::string> table() const {
    if (const auto* t = table_by_name(symbols, word)) return hover_table(word, *t);
    return std::nullopt;
  }
  std::optional<std::string> memory() const {
    if (const auto* m = memory_by_name(symbols, word)) return hover_memory(word, *m);
    return std::nullopt;
  }
  std::optional<std::string> type() const {
    if (const auto* t = type_by_name(symbols, word)) return hover_type(word, *t);
    return std::nullopt;
  }
  std::optional<std::string> param() const {
    if (!at_line) return std::nullopt;
    if (const auto* v = variable_by_name(word, at_line->params)) return hover_param(word, *v);
    return std::nullopt;
  }
  std::optional<std::string> local() const {
    if (!at_line) return std::nullopt;
    if (const auto* v = variable_by_name(word, at_line->locals)) return hover_local(word, *v);
    return std::nullopt;
  }
  std::optional<std::string> label() const {
    if (!at_line) return std::nullopt;
    if (const auto* l = label_by_name(word, at_line->labels)) return hover_label(*l);
    return std::nullopt;
  }
  std::optional<std::string> tag() const {
    if (const auto* t = tag_by_name(symbols, word)) return hover_tag(word, t->params);
    return std::nullopt;
  }
  std::optional<std::string> data() const {
    if (const auto* d = data_by_name(symbols, word)) return hover_data(word, *d);
    return std::nullopt;
  }
  std::optional<std::string> elem() const {
    if (const auto* e = elem_by_name(symbols, word)) return hover_elem(word, e->func_refs);
    return std::nullopt;
  }
  std::optional<std::string> field() const { return hover_struct_field(word, symbols, text, line); }
};

using Lookup = std::optional<std::string> (NameLookup::*)() const;

std::optional<std::string> first_found(const NameLookup& names, std::initializer_list<Lookup> lookups) {
  for (Lookup lookup : lookups) {
    if (auto found = (names.*lookup)()) return found;
  }
  return std::nullopt;
}

std::optional<std::string> hover_name(const NameLookup& names, IndexKind kind) {
  using N = NameLookup;
  switch (kind) {
    case IndexKind::Function:
      return first_found(names, {&N::function, &N::table});
    case IndexKind::Global:
      return first_found(names, {&N::global});
    case IndexKind::Local:
      return first_found(names, {&N::param, &N::local});
    case IndexKind::Label:
    case IndexKind::BlockContext:
      return first_found(names, {&N::label});
    case IndexKind::Table:
      return first_found(names, {&N::table});
    case IndexKind::Memory:
      return first_found(names, {&N::memory});
    case IndexKind::Type:
      return first_found(names, {&N::type, &N::field});
    case IndexKind::Tag:
      return first_found(names, {&N::tag});
    case IndexKind::DefinitionContext:
      return first_found(names, {&N::function, &N::param, &N::local});
    case IndexKind::Data:
      return first_found(names, {&N::data});
    case IndexKind::Elem:
      return first_found(names, {&N::elem});
    case IndexKind::None:
      return first_found(names, {&N::memory, &N::function, &N::global, &N::table, &N::type, &N::param, &N::local,
                                 &N::label, &N::tag, &N::data, &N::elem, &N::field});
  }
  return std::nullopt;
}

// A decimal number of ASCII digits only that fits 64 bits.
std::optional<std::uint64_t> plain_index(std::string_view word) {
  if (word.empty()) return std::nullopt;
  for (char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

std::optional<std::string> hover_index(const SymbolTable& table, std::uint64_t i, IndexKind kind,
                                       std::uint32_t line) {
  switch (kind) {
    case IndexKind::Function:
      if (i < table.functions.size()) return wat_block(function_signature_text(table.functions[i]));
      return std::nullopt;
    case IndexKind::Global:
      if (i < table.globals.size()) {
        const GlobalEntry& g = table.globals[i];
        return wat_block(fmt::format("(global {}{} {})", g.name.value_or(""), g.is_mutable ? " mut" : "",
                                     g.value_type));
      }
      return std::nullopt;
    case IndexKind::Local: {
      const FunctionEntry* f = function_at_line(table, line);
      if (!f) return std::nullopt;
      if (i < f->params.size()) {
        const Variable& p = f->params[i];
        return wat_block(fmt::format("(param {} {})", p.name ? *p.name : fmt::format("{}", i), p.value_type));
      }
      std::uint64_t j = i - f->params.size();
      if (j < f->locals.size()) {
        const Variable& l = f->locals[j];
        return wat_block(fmt::format("(local {} {})", l.name ? *l.name : fmt::format("{}", j), l.value_type));
      }
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

std::string hover_function(const FunctionEntry& function) {
  std::string out = wat_block(function_signature_text(function));
  if (function.doc) {
    out += "\n\n---\n\n";
    out += *function.doc;
  }
  return out;
}

std::string hover_global(std::string_view word, const GlobalEntry& global) {
  return wat_block(fmt::format("(global {} {}{})", word, global.is_mutable ? "mut " : "", global.value_type));
}

std::string hover_param(std::string_view word, const Variable& param) {
  return wat_block(fmt::format("(param {} {})", word, param.value_type));
}

std::string hover_local(std::string_view word, const Variable& local) {
  return wat_block(fmt::format("(local {} {})", word, local.value_type));
}

std::string hover_label(const BlockLabel& label) {
  return fmt::format("{}\nDefined at line {}", wat_block(fmt::format("({} {})", label.keyword, label.name)),
                     std::uint64_t{label.start_line} + 1);
}

std::string hover_table(std::string_view word, const TableEntry& table) {
  return wat_block(fmt::format("(table {} {} {})", word, limits_text(table.min, table.max), table.element_type));
}

std::string hover_memory(std::string_view word, const MemoryEntry& memory) {
  return wat_block(fmt::format("(memory {} {})", word, limits_text(memory.min, memory.max)));
}

std::string hover_type(std::string_view word, const TypeEntry& type) { return wat_block(type_text(word, type)); }

std::string hover_tag(std::string_view word, std::span<const ValType> params) {
  std::string param_text = params.empty() ? std::string() : fmt::format(" (param {})", join_types(params));
  return wat_block(fmt::format("(tag {}{})", word, param_text));
}

std::string hover_data(std::string_view word, const DataEntry& data) {
  constexpr std::size_t SHOWN_BYTES = 32;
  std::string_view shown = data.content;
  bool shortened = shown.size() > SHOWN_BYTES;
  if (shortened) {
    std::size_t cut = SHOWN_BYTES;
    // Never cut a character: back up to the start of the one byte 32 is in.
    while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) --cut;
    shown = shown.substr(0, cut);
  }
  return fmt::format("{}\nLength: {} bytes",
                     wat_block(fmt::format("(data {} \"{}{}\")", word, shown, shortened ? "..." : "")), data.length);
}

std::string hover_elem(std::string_view word, std::span<const std::string> func_refs) {
  constexpr std::size_t SHOWN_NAMES = 4;
  std::string list;
  for (std::size_t i = 0; i < func_refs.size() && (func_refs.size() <= SHOWN_NAMES || i < SHOWN_NAMES); ++i) {
    if (i > 0) list += ' ';
    list += func_refs[i];
  }
  if (func_refs.size() > SHOWN_NAMES) list = fmt::format("{} ... ({} total)", list, func_refs.size());
  return wat_block(fmt::format("(elem {} func {})", word, list));
}

std::optional<std::string> hover_struct_field(std::string_view word, const SymbolTable& table, std::string_view text,
                                              std::uint32_t line) {
  std::optional<std::string_view> current = text_line(text, line);
  if (!current) return std::nullopt;
  const std::string_view l = *current;

  // A struct instruction on the cursor's line names the type.
  for (std::string_view pattern : {"struct.get", "struct.set", "struct.get_s", "struct.get_u"}) {
    std::size_t at = l.find(pattern);
    if (at == std::string_view::npos) continue;
    std::size_t dollar = l.find('$', at + pattern.size());
    if (dollar == std::string_view::npos) continue;
    std::string_view name = type_name_at(l, dollar);
    if (auto found = struct_field(table, name, word)) {
      return fmt::format("{}\nField {} of {}",
                         wat_block(fmt::format("(field {} {} {})", word, found->field->is_mutable ? "(mut " : "",
                                               found->field->value_type)),
                         found->position, name);
    }
  }

  // On a field declaration, the nearest type definition above names it.
  if (l.find("(field") == std::string_view::npos || l.find(word) == std::string_view::npos) return std::nullopt;
  LinesAbove above(text, static_cast<std::size_t>(l.data() - text.data()));
  while (auto candidate = above.next()) {
    if (candidate->find("(type") == std::string_view::npos) continue;
    std::size_t dollar = candidate->find('$');
    if (dollar == std::string_view::npos) continue;
    std::string_view name = type_name_at(*candidate, dollar);
    auto found = struct_field(table, name, word);
    if (!found) return std::nullopt;
    return fmt::format("{}\nField {} of {}",
                       wat_block(fmt::format("(field {} {}{})", word, found->field->is_mutable ? "(mut " : "",
                                             found->field->value_type)),
                       found->position, name);
  }
  return std::nullopt;
}

std::optional<std::string> hover(const RequestContext& at) {
  const std::string_view text = at.text;
  const SymbolTable& table = at.table();
  const Cursor& cursor = at.cursor;
  if (is_in_comment(ts_tree_root_node(at.tree), cursor.offset)) return std::nullopt;

  if (auto annotation = hover_annotation(at.tree, text, at.node_at_cursor())) return annotation;

  std::optional<std::string> word = word_at_position(text, cursor.line, cursor.column);
  if (!word) return std::nullopt;

  if (auto instruction = hover_instruction(*word)) return instruction;

  if (word->front() == '$') {
    IndexKind kind = cursor_index_kind(at.tree, text, cursor.line, cursor.offset);
    NameLookup names{*word, table, function_at_line(table, cursor.line), text, cursor.line};
    return hover_name(names, kind);
  }

  if (auto index = plain_index(*word)) {
    return hover_index(table, *index, cursor_index_kind(at.tree, text, cursor.line, cursor.offset), cursor.line);
  }
  return std::nullopt;
}

}  // namespace quarnel
