/*
 * Builds the Markdown hover for the word under the cursor, trying a fixed order of sources.
 * Comments give nothing. An enclosing annotation gives its doc. A local.get, local.set or
 * local.tee gives its doc with the accessed local's signature. Other instruction words give their
 * docs or arity. Otherwise only "$" names and plain decimal indices go on. They first use the
 * symbol that reference search resolves (hover_symbol). Failing that, hover_index serves indices,
 * and "$" names go through a chain of NameLookup members chosen by the cursor's index kind. The
 * hover_* formatters render each item as WAT inside a fenced code block.
 */
#include "features/hover.h"

#include <charconv>
#include <vector>

#include <fmt/format.h>

#include "diagnostics_core/arity.h"
#include "features/hover_docs.h"
#include "features/references_core.h"
#include "features/written_types.h"
#include "utils/index_kind.h"
#include "utils/node.h"
#include "utils/position.h"
#include "utils/text.h"
#include "utils/utf8.h"
#include "utils/word.h"
#include "wast/lexer.h"

namespace quarnel {
namespace {

// Wraps the text in a code fence tagged "wat". Every item formatter below returns through it.
std::string wat_block(std::string_view body) { return fmt::format("```wat\n{}\n```", body); }

// A name shown in front of a definition's type: " $g", or nothing.
std::string shown_name(std::string_view word) { return word.empty() ? std::string() : fmt::format(" {}", word); }

// For example, min 1 with max 10 gives "1 10", and min 1 with no max gives "1".
std::string limits_text(std::uint64_t min, const std::optional<std::uint64_t>& max) {
  return max ? fmt::format("{} {}", min, *max) : fmt::format("{}", min);
}

// The "$" at `dollar` and the run of alphanumeric characters, "-" and "_"
// after it.
std::string_view type_name_at(std::string_view line, std::size_t dollar) {
  // The scan decodes one character at a time and advances by its byte length. For "struct.get
  // $point 0" with the dollar at byte 11, it returns "$point". The result is at least "$".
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
  // Points into the struct type of the table that struct_field searched.
  const FieldType* field;
  // Zero-based index of the field within its struct's field list.
  std::size_t position;
};

// A type that is missing or is not a struct gives none. Unnamed fields can never match. When two
// fields share the name, the first one wins.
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
    // A start of zero means the first line of the text has already been returned.
    if (start_ == 0) return std::nullopt;
    // start_ is always a line start, so the byte before it ends the line above. Moving start_ to
    // that line's beginning makes the next call go one line further up.
    std::size_t end = start_ - 1;  // the line end of the line above
    std::size_t begin = line_start_at(text_, end);
    start_ = begin;
    std::string_view line = text_.substr(begin, end - begin);
    // Drops the carriage return of CRLF text so that line matching is the same for both line
    // endings.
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
  // Skips the two characters in front of the name. For example, "(@custom x)" gives "custom", and
  // a quoted name such as "(@\"a b\")" gives "a b".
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

// Walks from the node at the cursor outward and uses the nearest enclosing annotation node.
std::optional<std::string> hover_annotation(const TSTree* tree, std::string_view text, std::optional<TSNode> at) {
  if (!at) return std::nullopt;
  // The node and its ancestors, nearest first (found from the root down:
  // looking parents up one at a time costs the depth each time).
  std::vector<TSNode> path = node_ancestors(ts_tree_root_node(tree), *at);
  // The node itself is appended last so that the reverse walk starts with it.
  path.push_back(*at);
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    TSNode node = *it;
    if (node_kind(node) != "annotation") continue;
    std::optional<std::string_view> name = annotation_name(node_text(node, text));
    // The nearest annotation decides the result. If its quoted name is never closed, there is no
    // hover, and outer annotations are not tried.
    if (!name) return std::nullopt;
    if (auto doc = lookup_doc(ANNOTATION_DOCS, *name)) return fmt::format("**@{}** (annotation)\n\n{}", *name, *doc);
    return fmt::format("**@{}** (custom annotation)\n\nNo documentation available for this annotation.", *name);
  }
  return std::nullopt;
}

std::optional<std::string> hover_instruction(std::string_view word) {
  if (auto doc = lookup_doc(KEYWORD_DOCS, word)) return std::string(*doc);
  // A fallback for instructions with no doc entry. The operand count shows as a number when it is
  // fixed, and as "dynamic" otherwise.
  if (const InstrArity* arity = lookup_instruction_arity(word)) {
    std::string operands =
        arity->operands.is_fixed() ? fmt::format("{}", arity->operands.count) : std::string("dynamic");
    return fmt::format("**{}**\n\n{} → {} result(s)\n\nOperands: {}", word, arity->immediates, arity->results,
                       operands);
  }
  // Gives a pair: operands first, results second.
  if (auto simd = simd_arity(word)) {
    return fmt::format("**{}** (SIMD)\n\n{} operand(s) → {} result(s)", word, simd->first, simd->second);
  }
  return std::nullopt;
}

// The signature of a local access: what the instruction pops and pushes
// when it names a local of type `type`.
std::string local_access_signature(std::string_view instruction, const std::string& type) {
  // local.get only pushes and local.set only pops. Any other word, in practice local.tee, does
  // both.
  if (instruction == "local.get") return fmt::format("(result {})", type);
  if (instruction == "local.set") return fmt::format("(param {})", type);
  return fmt::format("(param {}) (result {})", type, type);
}

// The parameter or local that `immediate` ("$x" or a decimal index) names in
// `function`.
const Variable* variable_named(const FunctionEntry& function, std::string_view immediate) {
  // "$" names are searched among the parameters first, so a name declared as both a parameter and
  // a local resolves to the parameter.
  if (immediate.starts_with('$')) {
    if (const Variable* v = variable_by_name(immediate, function.params)) return v;
    return variable_by_name(immediate, function.locals);
  }
  // Decimal indices count the parameters first and then the locals. With 2 params, index 3 is
  // locals[1]. The subtraction cannot underflow because *n is at least params.size() at this
  // point.
  std::optional<std::uint64_t> n = decimal_word_value(immediate);
  if (!n) return nullptr;
  if (*n < function.params.size()) return &function.params[*n];
  if (*n - function.params.size() < function.locals.size()) return &function.locals[*n - function.params.size()];
  return nullptr;
}

// The declaration of a parameter or local as the text writes it.
std::string variable_declaration(const Variable& variable, const SymbolTable& table) {
  // For example, "(param $x i32)", or "(local i64)" when the local is unnamed.
  return fmt::format("({}{} {})", variable.is_local ? "local" : "param", variable.name ? " " + *variable.name : "",
                     val_type_text(variable.value_type, table));
}

// "local.get", "local.set" and "local.tee" followed on the cursor's line by
// the local they access: their documentation with the signature of that
// access in place of the one that varies.
std::optional<std::string> hover_local_access(std::string_view word, const RequestContext& at) {
  // Any other word returns none here, so hover falls through to the plain instruction docs.
  if (word != "local.get" && word != "local.set" && word != "local.tee") return std::nullopt;
  const std::optional<std::string_view> line = at.cursor.line_text;
  std::optional<std::string_view> doc = lookup_doc(KEYWORD_DOCS, word);
  // The function is found by the cursor's offset. Outside any function body there is no signature
  // hover.
  const FunctionEntry* function = function_at_offset(at.table(), at.cursor.line, at.cursor.offset);
  if (!line || !doc || !function) return std::nullopt;
  // The immediate: the next word after the instruction's.
  std::size_t i = std::min<std::size_t>(at.cursor.column, line->size());
  while (i < line->size() && wast::is_id_char((*line)[i])) ++i;
  while (i < line->size() && ((*line)[i] == ' ' || (*line)[i] == '\t')) ++i;
  std::size_t end = i;
  while (end < line->size() && wast::is_id_char((*line)[end])) ++end;
  // An empty or unknown immediate gives none.
  const Variable* variable = variable_named(*function, line->substr(i, end - i));
  if (!variable) return std::nullopt;
  const std::string signature = fmt::format(
      "`{}` for `{}`", local_access_signature(word, val_type_text(variable->value_type, at.table())),
      variable_declaration(*variable, at.table()));
  std::string text(*doc);
  // For local.get $x where $x is an i32 parameter, the doc's placeholder phrase becomes "`(result
  // i32)` for `(param $x i32)`". If the doc lacks that phrase, the signature is appended instead.
  constexpr std::string_view VARIES = "Varies based on local type";
  if (std::size_t varies = text.find(VARIES); varies != std::string::npos) {
    text.replace(varies, VARIES.size(), signature);
  } else {
    text += "\n\nSignature: " + signature;
  }
  return text;
}

// Each lookup of a name in one index space, by its formatter; none when the
// space holds no such name.
struct NameLookup {
  std::string_view word;
  const SymbolTable& symbols;
  // Null outside any function, in which case the param, local and label lookups all find nothing.
  const FunctionEntry* at_line;  // the function at the cursor's line
  std::string_view text;
  std::optional<std::string_view> line_text;  // the cursor's line

  std::optional<std::string> function() const {
    if (const auto* f = function_by_name(symbols, word)) return hover_function(*f, symbols);
    return std::nullopt;
  }
  std::optional<std::string> global() const {
    if (const auto* g = global_by_name(symbols, word)) return hover_global(word, *g, symbols);
    return std::nullopt;
  }
  std::optional<std::string> table() const {
    if (const auto* t = table_by_name(symbols, word)) return hover_table(word, *t, symbols);
    return std::nullopt;
  }
  std::optional<std::string> memory() const {
    if (const auto* m = memory_by_name(symbols, word)) return hover_memory(word, *m);
    return std::nullopt;
  }
  std::optional<std::string> type() const {
    if (const auto* t = type_by_name(symbols, word)) return hover_type(word, *t, symbols);
    return std::nullopt;
  }
  std::optional<std::string> param() const {
    if (!at_line) return std::nullopt;
    if (const auto* v = variable_by_name(word, at_line->params)) return hover_param(word, *v, symbols);
    return std::nullopt;
  }
  std::optional<std::string> local() const {
    if (!at_line) return std::nullopt;
    if (const auto* v = variable_by_name(word, at_line->locals)) return hover_local(word, *v, symbols);
    return std::nullopt;
  }
  std::optional<std::string> label() const {
    if (!at_line) return std::nullopt;
    if (const auto* l = label_by_name(word, at_line->labels)) return hover_label(*l);
    return std::nullopt;
  }
  std::optional<std::string> tag() const {
    if (const auto* t = tag_by_name(symbols, word)) return hover_tag(word, t->params, symbols);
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
  // Needs the cursor's line text and the whole document, because hover_struct_field reads the
  // surrounding lines.
  std::optional<std::string> field() const { return hover_struct_field(word, symbols, text, line_text); }
};

using Lookup = std::optional<std::string> (NameLookup::*)() const;

// The lookups run in the order given, and the first non-empty result wins. The order therefore
// sets which index space takes precedence when two spaces use the same name.
std::optional<std::string> first_found(const NameLookup& names, std::initializer_list<Lookup> lookups) {
  for (Lookup lookup : lookups) {
    if (auto found = (names.*lookup)()) return found;
  }
  return std::nullopt;
}

// Each index kind maps to its lookup chain. A Function context also tries tables, and a Type
// context falls back to struct fields. With no known context, every space is tried, starting with
// memories and ending with fields.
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
  // Reached only for a value outside the listed enumerators.
  return std::nullopt;
}

// A decimal number of ASCII digits only that fits 64 bits.
std::optional<std::uint64_t> plain_index(std::string_view word) {
  // Signs, spaces and prefixed forms such as "0x10" are rejected. from_chars reports an error for
  // values above 2^64-1, so a 21-digit word gives none.
  if (word.empty()) return std::nullopt;
  for (char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

// Only function, global and local indices are served; every other kind gives none. Unnamed globals
// get an empty word, so the result is, for example, "(global i32)". Function hovers from an index
// leave out the doc comment.
std::optional<std::string> hover_index(const SymbolTable& table, std::uint64_t i, IndexKind kind,
                                       std::uint32_t line) {
  switch (kind) {
    case IndexKind::Function:
      if (i < table.functions.size()) return hover_function(table.functions[i], table, false);
      return std::nullopt;
    case IndexKind::Global:
      if (i < table.globals.size()) {
        const GlobalEntry& g = table.globals[i];
        return hover_global(g.name.value_or(""), g, table);
      }
      return std::nullopt;
    // The local index counts parameters and then locals in the function at the cursor's line. An
    // unnamed local is shown with its position among the locals only. For example, with 2 params,
    // index 3 shows as "(local 1 ...)".
    case IndexKind::Local: {
      const FunctionEntry* f = function_at_line(table, line);
      if (!f) return std::nullopt;
      if (i < f->params.size()) {
        const Variable& p = f->params[i];
        return hover_param(p.name ? *p.name : fmt::format("{}", i), p, table);
      }
      std::uint64_t j = i - f->params.size();
      if (j < f->locals.size()) {
        const Variable& l = f->locals[j];
        return hover_local(l.name ? *l.name : fmt::format("{}", j), l, table);
      }
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

// The text of the symbol that the search for references resolves at the
// cursor. A "$" word is shown as typed; an index by the item's own name, or
// as the number it is within its list where it has none. Functions named by
// index are shown without their doc comment.
std::optional<std::string> hover_symbol(const SymbolRef& symbol, std::string_view word, const RequestContext& at) {
  const SymbolTable& table = at.table();
  const bool named = word.starts_with('$');
  const std::uint64_t i = symbol.index;
  // A "$" word is shown exactly as typed. An index shows the item's own name, or an empty string,
  // which shown_name turns into nothing.
  auto shown = [&](const std::optional<std::string>& name) -> std::string {
    return named ? std::string(word) : name.value_or("");
  };
  switch (symbol.kind) {
    case SymbolRefKind::Function:
      if (i < table.functions.size()) return hover_function(table.functions[i], table, named);
      break;
    case SymbolRefKind::Global:
      if (i < table.globals.size()) return hover_global(shown(table.globals[i].name), table.globals[i], table);
      break;
    case SymbolRefKind::Param:
    case SymbolRefKind::Local: {
      const FunctionEntry* f = function_at_offset(table, at.cursor.line, at.cursor.offset);
      // The symbol's function key must be the start byte of the function at the cursor. Otherwise
      // the index would be read against another function's list.
      if (!f || f->start_byte != symbol.function_key) break;
      if (symbol.kind == SymbolRefKind::Param && i < f->params.size()) {
        const Variable& p = f->params[i];
        return hover_param(named ? std::string(word) : p.name.value_or(fmt::format("{}", i)), p, table);
      }
      // j wraps around when i is below params.size(), but it is used only after the check that i
      // is at least that size.
      const std::uint64_t j = i - f->params.size();
      if (symbol.kind == SymbolRefKind::Local && i >= f->params.size() && j < f->locals.size()) {
        const Variable& l = f->locals[j];
        return hover_local(named ? std::string(word) : l.name.value_or(fmt::format("{}", j)), l, table);
      }
      break;
    }
    case SymbolRefKind::Label: {
      const FunctionEntry* f = function_at_offset(table, at.cursor.line, at.cursor.offset);
      // Labels are matched by name only, so a label referenced without a name gives none.
      if (!f || !symbol.name) break;
      if (const BlockLabel* l = label_by_name(*symbol.name, f->labels)) return hover_label(*l);
      break;
    }
    case SymbolRefKind::Table:
      if (i < table.tables.size()) return hover_table(shown(table.tables[i].name), table.tables[i], table);
      break;
    case SymbolRefKind::Memory:
      if (i < table.memories.size()) return hover_memory(shown(table.memories[i].name), table.memories[i]);
      break;
    case SymbolRefKind::Type:
      if (i < table.types.size()) return hover_type(shown(table.types[i].name), table.types[i], table);
      break;
    case SymbolRefKind::Tag:
      if (i < table.tags.size()) return hover_tag(shown(table.tags[i].name), table.tags[i].params, table);
      break;
    case SymbolRefKind::Data:
      if (i < table.data.size()) return hover_data(shown(table.data[i].name), table.data[i]);
      break;
    case SymbolRefKind::Elem:
      if (i < table.elems.size()) return hover_elem(shown(table.elems[i].name), table.elems[i].func_refs);
      break;
    case SymbolRefKind::Field: {
      // type_index selects the struct, and i is the field within it. An unnamed type is shown as
      // "type N".
      if (symbol.type_index >= table.types.size()) break;
      const TypeEntry& type = table.types[symbol.type_index];
      const auto* s = type.composite.as_struct();
      if (!s || i >= s->fields.size()) break;
      return hover_field(s->fields[i], i, type.name.value_or(fmt::format("type {}", symbol.type_index)), table);
    }
    case SymbolRefKind::None:
      break;
  }
  return std::nullopt;
}

}  // namespace

// The signature goes in a code block. The doc comment follows a horizontal rule only when with_doc
// is set and the function has a doc.
std::string hover_function(const FunctionEntry& function, const SymbolTable& table, bool with_doc) {
  std::vector<TextSpan> param_spans;
  std::string out = wat_block(function_signature_text(
      function, param_spans, [&table](ValType type) { return val_type_text(type, table); }));
  if (with_doc && function.doc) {
    out += "\n\n---\n\n";
    out += *function.doc;
  }
  return out;
}

std::string hover_global(std::string_view word, const GlobalEntry& global, const SymbolTable& table) {
  const std::string type = val_type_text(global.value_type, table);
  // For example, "(global $g (mut i32))" for a mutable global, or "(global i32)" for an unnamed
  // immutable one.
  return wat_block(
      fmt::format("(global{} {})", shown_name(word), global.is_mutable ? fmt::format("(mut {})", type) : type));
}

std::string hover_param(std::string_view word, const Variable& param, const SymbolTable& table) {
  return wat_block(fmt::format("(param {} {})", word, val_type_text(param.value_type, table)));
}

std::string hover_local(std::string_view word, const Variable& local, const SymbolTable& table) {
  return wat_block(fmt::format("(local {} {})", word, val_type_text(local.value_type, table)));
}

std::string hover_label(const BlockLabel& label) {
  // The label's line is stored zero-based and shown one-based. It is widened to 64 bits first, so
  // adding one cannot wrap around at the largest 32-bit value.
  return fmt::format("{}\nDefined at line {}", wat_block(fmt::format("({} {})", label.keyword, label.name)),
                     std::uint64_t{label.start_line} + 1);
}

std::string hover_table(std::string_view word, const TableEntry& table, const SymbolTable& symbols) {
  return wat_block(fmt::format("(table{} {} {})", shown_name(word), limits_text(table.min, table.max),
                               val_type_text(table.element_type, symbols)));
}

std::string hover_memory(std::string_view word, const MemoryEntry& memory) {
  return wat_block(fmt::format("(memory{} {})", shown_name(word), limits_text(memory.min, memory.max)));
}

std::string hover_type(std::string_view word, const TypeEntry& type, const SymbolTable& table) {
  // An unnamed type shows only its composite inside "(type ...)". A named type shows its whole
  // written definition.
  if (word.empty()) return wat_block(fmt::format("(type {})", written_composite(type, table)));
  return wat_block(written_type_definition(word, type, table));
}

std::string hover_tag(std::string_view word, std::span<const ValType> params, const SymbolTable& table) {
  // A tag without params is shown as just "(tag $t)".
  std::string param_text = params.empty() ? std::string() : fmt::format(" (param {})", written_val_types(params, table));
  return wat_block(fmt::format("(tag{}{})", shown_name(word), param_text));
}

std::string hover_field(const FieldType& field, std::size_t position, std::string_view type_name,
                        const SymbolTable& table) {
  // position is the zero-based field index, so the first field reads "Field 0 of $point".
  return fmt::format("{}\nField {} of {}", wat_block(written_field(field, table)), position, type_name);
}

std::string hover_data(std::string_view word, const DataEntry& data) {
  constexpr std::size_t SHOWN_BYTES = 32;
  std::string_view shown = data.content;
  // The shown text is at most 32 bytes of the content. The Length line reports data.length, not
  // the size of what is shown.
  bool shortened = shown.size() > SHOWN_BYTES;
  if (shortened) {
    std::size_t cut = SHOWN_BYTES;
    // Never cut a character: back up to the start of the one byte 32 is in.
    while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) --cut;
    shown = shown.substr(0, cut);
  }
  return fmt::format("{}\nLength: {} bytes",
                     wat_block(fmt::format("(data{} \"{}{}\")", shown_name(word), shown, shortened ? "..." : "")),
                     data.length);
}

std::string hover_elem(std::string_view word, std::span<const std::string> func_refs) {
  constexpr std::size_t SHOWN_NAMES = 4;
  std::string list;
  // Lists every reference when there are four or fewer, otherwise only the first four. For
  // example, six references give "a b c d ... (6 total)".
  for (std::size_t i = 0; i < func_refs.size() && (func_refs.size() <= SHOWN_NAMES || i < SHOWN_NAMES); ++i) {
    if (i > 0) list += ' ';
    list += func_refs[i];
  }
  if (func_refs.size() > SHOWN_NAMES) list = fmt::format("{} ... ({} total)", list, func_refs.size());
  return wat_block(fmt::format("(elem{} func {})", shown_name(word), list));
}

std::optional<std::string> hover_struct_field(std::string_view word, const SymbolTable& table, std::string_view text,
                                              std::optional<std::string_view> current) {
  // Without the cursor's line text there is nothing to match.
  if (!current) return std::nullopt;
  const std::string_view l = *current;

  // A struct instruction on the cursor's line names the type.
  for (std::string_view pattern : {"struct.get", "struct.set", "struct.get_s", "struct.get_u"}) {
    std::size_t at = l.find(pattern);
    if (at == std::string_view::npos) continue;
    std::size_t dollar = l.find('$', at + pattern.size());
    if (dollar == std::string_view::npos) continue;
    std::string_view name = type_name_at(l, dollar);
    // If the named type lacks the field, the next pattern is tried.
    if (auto found = struct_field(table, name, word)) return hover_field(*found->field, found->position, name, table);
  }

  // On a field declaration, the nearest type definition above names it.
  if (l.find("(field") == std::string_view::npos || l.find(word) == std::string_view::npos) return std::nullopt;
  // current must view into text, so the pointer difference gives its line's start byte.
  LinesAbove above(text, static_cast<std::size_t>(l.data() - text.data()));
  while (auto candidate = above.next()) {
    // Lines with "(type" but no "$" are skipped. The first named type line above decides, and if
    // that type lacks the field there is no hover, with no further search upward.
    if (candidate->find("(type") == std::string_view::npos) continue;
    std::size_t dollar = candidate->find('$');
    if (dollar == std::string_view::npos) continue;
    std::string_view name = type_name_at(*candidate, dollar);
    auto found = struct_field(table, name, word);
    if (!found) return std::nullopt;
    return hover_field(*found->field, found->position, name, table);
  }
  return std::nullopt;
}

std::optional<std::string> hover(const RequestContext& at) {
  const std::string_view text = at.text;
  const SymbolTable& table = at.table();
  const Cursor& cursor = at.cursor;
  // A cursor inside a comment gets no hover at all.
  if (is_in_comment(ts_tree_root_node(at.tree), cursor.offset)) return std::nullopt;

  // Annotations are checked before the word, from the syntax node at the cursor.
  if (auto annotation = hover_annotation(at.tree, text, at.node_at_cursor())) return annotation;

  std::optional<std::string> word = word_at_column(cursor.line_text, cursor.column);
  if (!word) return std::nullopt;

  // Tried before the general instruction docs so that the signature of the specific local access
  // wins.
  if (auto access = hover_local_access(*word, at)) return access;
  if (auto instruction = hover_instruction(*word)) return instruction;

  // A name or an index: the symbol that definition and references find
  // there, else the first entry of that name in the space the cursor's
  // surroundings suggest.
  std::optional<std::uint64_t> index = plain_index(*word);
  // Any other word that is not an instruction ends here.
  if (!word->starts_with('$') && !index) return std::nullopt;
  // The resolved symbol comes first. An unresolved position gives SymbolRefKind::None, which
  // returns none and falls through.
  if (auto found = hover_symbol(symbol_at_position(at), *word, at)) return found;
  const IndexKind kind = cursor_index_kind(at.tree, text, cursor.line_text, cursor.offset);
  // An index never falls back to name lookup, even when hover_index finds nothing.
  if (index) return hover_index(table, *index, kind, cursor.line);
  // The function here is chosen by line, whereas hover_symbol matches it by offset.
  NameLookup names{*word, table, function_at_line(table, cursor.line), text, cursor.line_text};
  return hover_name(names, kind);
}

}  // namespace quarnel
