/*
 * Resolves the symbol under the cursor to a SymbolRef and collects the ranges that refer to it.
 * symbol_at_position takes the word at the cursor and tries three sources in turn: the declaration
 * it names, the reference site the search would see there, and the space suggested by the node or
 * the line's keywords. resolve_name handles "$" names and resolve_index handles numbers, both
 * against the module's SymbolTable. reference_ranges takes a ReferenceIndex (the context's, or one
 * built for the call) and lets ReferenceMatcher filter its sites. It then keeps only ranges within
 * the module, adds the declaration, sorts and drops repeats. Locals, parameters and labels are
 * tied to their function by its start byte.
 */
#include "features/references_core.h"

#include <algorithm>
#include <utility>

#include "features/struct_fields.h"
#include "parser/literals.h"
#include "utils/node.h"
#include "utils/text.h"
#include "utils/word.h"

namespace quarnel {

namespace {

using K = IndexKind;
using S = SymbolRefKind;

// The index space in which an item symbol is referred to.
std::optional<IndexKind> space_of(SymbolRefKind kind) {
  // Parameters and locals share one space, since a local index counts on after the parameters;
  // Field and None have no space, so the matcher handles fields on their own.
  switch (kind) {
    case S::Function: return K::Function;
    case S::Global: return K::Global;
    case S::Table: return K::Table;
    case S::Memory: return K::Memory;
    case S::Type: return K::Type;
    case S::Tag: return K::Tag;
    case S::Data: return K::Data;
    case S::Elem: return K::Elem;
    case S::Local:
    case S::Param: return K::Local;
    case S::Label: return K::Label;
    default: return std::nullopt;
  }
}

SymbolRef item(SymbolRefKind kind, std::uint64_t index, std::optional<std::string> name) {
  SymbolRef symbol;
  symbol.kind = kind;
  symbol.index = index;
  symbol.name = std::move(name);
  return symbol;
}

SymbolRef variable_symbol(const FunctionEntry& function, const Variable& variable, std::optional<std::string> name) {
  SymbolRef symbol;
  symbol.kind = variable.is_local ? S::Local : S::Param;
  // A local's own index is moved past the parameters: with 2 parameters, local 1 gets index 3, as
  // a numeric local index would write it.
  symbol.index = variable.is_local ? function.params.size() + variable.index : variable.index;
  symbol.function_key = function.start_byte;
  symbol.name = std::move(name);
  return symbol;
}

SymbolRef label_symbol(const FunctionEntry& function, std::uint32_t line, std::optional<std::string> name) {
  SymbolRef symbol;
  symbol.kind = S::Label;
  symbol.line = line;
  symbol.function_key = function.start_byte;
  symbol.name = std::move(name);
  return symbol;
}

// A null entry gives none, so the lookups below can fall through to the next space; the symbol
// keeps the word that was searched as its name.
template <typename Entry>
std::optional<SymbolRef> named_item(const Entry* entry, SymbolRefKind kind, const std::string& word) {
  if (!entry) return std::nullopt;
  return item(kind, entry->index, word);
}

// A "$" name looked up in the space `kind`; under the definition context and
// under no space, the spaces in a fixed order (segments not included).
SymbolRef resolve_name(const std::string& word, IndexKind kind, const SymbolTable& table,
                       const FunctionEntry* function) {
  // Each lookup is wrapped in a lambda so that a fallback chain runs only until one of them finds
  // something.
  auto function_item = [&] { return named_item(function_by_name(table, word), S::Function, word); };
  auto variable = [&](const std::vector<Variable>& list) -> std::optional<SymbolRef> {
    // Without an enclosing function, parameters, locals and labels never resolve.
    const Variable* v = function ? variable_by_name(word, list) : nullptr;
    if (!v) return std::nullopt;
    return variable_symbol(*function, *v, word);
  };
  auto param = [&] { return function ? variable(function->params) : std::nullopt; };
  auto local = [&] { return function ? variable(function->locals) : std::nullopt; };
  auto label = [&]() -> std::optional<SymbolRef> {
    const BlockLabel* l = function ? label_by_name(word, function->labels) : nullptr;
    if (!l) return std::nullopt;
    return label_symbol(*function, l->start_line, word);
  };
  auto global = [&] { return named_item(global_by_name(table, word), S::Global, word); };
  auto table_item = [&] { return named_item(table_by_name(table, word), S::Table, word); };
  auto memory = [&] { return named_item(memory_by_name(table, word), S::Memory, word); };
  auto type = [&] { return named_item(type_by_name(table, word), S::Type, word); };
  auto tag = [&] { return named_item(tag_by_name(table, word), S::Tag, word); };

  std::optional<SymbolRef> found;
  switch (kind) {
    case K::Function: found = function_item(); break;
    case K::Global: found = global(); break;
    case K::Local:
      found = param();
      if (!found) found = local();
      break;
    case K::Label:
    // A block context is looked up as a label name in the current function.
    case K::BlockContext: found = label(); break;
    case K::Table: found = table_item(); break;
    case K::Memory: found = memory(); break;
    case K::Type: found = type(); break;
    case K::Tag: found = tag(); break;
    // Data and element segments are looked up only when their space is asked for explicitly; the
    // fallback chain below skips them.
    case K::Data: found = named_item(data_by_name(table, word), S::Data, word); break;
    case K::Elem: found = named_item(elem_by_name(table, word), S::Elem, word); break;
    // With no decided space the first hit wins in this order, so a "$x" that names both a function
    // and a local resolves to the function.
    case K::DefinitionContext:
    case K::None:
      found = function_item();
      if (!found) found = param();
      if (!found) found = local();
      if (!found) found = label();
      if (!found) found = global();
      if (!found) found = table_item();
      if (!found) found = memory();
      if (!found) found = type();
      if (!found) found = tag();
      break;
  }
  // An unresolved name gives the default SymbolRef of kind None, which callers take as no symbol.
  return found.value_or(SymbolRef{});
}

// Index `n` in the space `kind`; label depths count `labels` from the
// innermost (the last).
SymbolRef resolve_index(std::uint64_t n, IndexKind kind, const SymbolTable& table, const FunctionEntry* function,
                        std::span<const LabelEntry> labels) {
  // Numbers resolve only in the function, global, local, label, type and tag spaces; every other
  // space falls through to the empty symbol.
  switch (kind) {
    case K::Function:
      if (n < table.functions.size()) return item(S::Function, n, table.functions[n].name);
      break;
    case K::Global:
      if (n < table.globals.size()) return item(S::Global, n, table.globals[n].name);
      break;
    case K::Local:
      if (!function) break;
      if (n < function->params.size()) return variable_symbol(*function, function->params[n], function->params[n].name);
      // n is at least the parameter count here, so the subtraction cannot wrap: with 2 parameters
      // and 3 locals, n = 4 picks locals[2].
      if (n - function->params.size() < function->locals.size()) {
        const Variable& local = function->locals[n - function->params.size()];
        return variable_symbol(*function, local, local.name);
      }
      break;
    case K::Label:
      if (!function || n >= labels.size()) break;
      {
        // `labels` runs outermost first, so depth 0 is the last entry: with 3 entries, depth 0
        // gives labels[2] and depth 2 gives labels[0].
        const LabelEntry& entry = labels[labels.size() - 1 - n];
        SymbolRef symbol = label_symbol(*function, entry.row,
                                        entry.name ? std::optional<std::string>(*entry.name) : std::nullopt);
        // The start byte tells this block apart from other unnamed blocks on the same row when
        // matching.
        symbol.block_start = entry.start_byte;
        return symbol;
      }
    case K::Type:
      if (n < table.types.size()) return item(S::Type, n, table.types[n].name);
      break;
    case K::Tag:
      if (n < table.tags.size()) return item(S::Tag, n, table.tags[n].name);
      break;
    default:
      break;
  }
  return SymbolRef{};
}

// Linear scan by start byte; null when no function starts at `key`.
const FunctionEntry* function_by_key(const SymbolTable& table, std::uint64_t key) {
  for (const FunctionEntry& f : table.functions)
    if (f.start_byte == key) return &f;
  return nullptr;
}

// The field a struct field immediate names, resolved through the type
// immediate of its instruction.
SymbolRef field_at_site(TSNode type_immediate, const std::string& word, std::string_view text,
                        const SymbolTable& table) {
  // The struct type comes from the instruction's type immediate; an unresolved or out-of-range
  // type gives no symbol.
  std::optional<std::uint64_t> type_index = type_immediate_index(type_immediate, text, table);
  if (!type_index || *type_index >= table.types.size()) return SymbolRef{};
  // Only "$" names and plain decimal words can name a field; a hexadecimal or other word gives no
  // symbol.
  if (!word.starts_with('$') && !decimal_word_value(word)) return SymbolRef{};
  const TypeEntry& type = table.types[*type_index];
  std::optional<std::uint64_t> field = struct_field_index(type, word);
  if (!field) return SymbolRef{};
  SymbolRef symbol = item(S::Field, *field, struct_field_name(type, *field));
  symbol.type_index = *type_index;
  return symbol;
}

// Builds the field symbol for a field declaration; an out-of-range type index gives the empty
// symbol.
SymbolRef field_symbol(const FieldPosition& position, const SymbolTable& table) {
  if (position.type_index >= table.types.size()) return SymbolRef{};
  SymbolRef symbol = item(S::Field, position.field_index,
                          struct_field_name(table.types[position.type_index], position.field_index));
  symbol.type_index = position.type_index;
  return symbol;
}

// Whether the sites of a document's index refer to one symbol. The span of
// the symbol's function is found once.
class ReferenceMatcher {
 public:
  // The function's span is looked up once. When no function starts at the key, the span stays 0 to
  // 0, and in_function then rejects every site.
  ReferenceMatcher(const SymbolRef& symbol, std::string_view text, const SymbolTable& table)
      : symbol_(symbol), text_(text), table_(table), space_(space_of(symbol.kind)) {
    if (const FunctionEntry* f = function_by_key(table, symbol.function_key)) {
      function_start_ = f->start_byte;
      function_end_ = f->end_byte;
    }
  }

  // A site word is either a "$" name or an integer literal; any other word never matches.
  bool matches(const SiteView& view) const {
    const IndexedSite& site = view.site;
    std::string_view t = site_word(site, text_);
    const bool named = t.starts_with('$');
    std::optional<std::uint64_t> n;
    if (!named) {
      n = parse_int_literal(t);
      if (!n) return false;
    }
    auto same_name = [&] { return symbol_.name && *symbol_.name == t; };

    if (symbol_.kind == S::Field) {
      if (!site.field) return false;
      // A field site matches only when its instruction's type immediate resolves to the symbol's
      // struct type, so equal field numbers in other structs are kept apart.
      if (type_immediate_index(view.field_type, table_) != symbol_.type_index) return false;
      return named ? same_name() : *n == symbol_.index;
    }
    // Any other symbol needs a space, and a site of exactly that space that is not a field
    // immediate.
    if (!space_ || site.field || site.kind != *space_) return false;
    switch (symbol_.kind) {
      case S::Local:
      case S::Param:
        return in_function(site) && (named ? same_name() : *n == symbol_.index);
      case S::Label:
        // A numeric label is a relative depth, so it is compared through the block that depth
        // counts to at the site, not by its value.
        return in_function(site) && (named ? same_name() : label_at_depth(view.label));
      default:
        return named ? same_name() : *n == symbol_.index;
    }
  }

  // Calls `visit` for the sites that may refer to the symbol: those of its
  // space that bear its name or its number, or for a local, a parameter or
  // a label those of its space within its function.
  template <typename Visit>
  void candidates(const ReferenceIndex& index, Visit&& visit) const {
    // For locals, parameters and labels, every site of the space inside the function is offered,
    // and matches() decides among them.
    if (symbol_.kind == S::Local || symbol_.kind == S::Param || symbol_.kind == S::Label) {
      index.scoped(*space_, function_start_, function_end_, text_, visit);
      return;
    }
    const bool field = symbol_.kind == S::Field;
    if (!field && !space_) return;
    // Field sites are kept under the None space with the field flag set.
    const IndexKind kind = field ? K::None : *space_;
    index.numbered(kind, field, symbol_.index, text_, visit);
    // Both numbered and named sites are offered, and matches() still filters each of them.
    if (symbol_.name) index.named(kind, field, *symbol_.name, text_, visit);
  }

 private:
  bool in_function(const IndexedSite& site) const {
    // The span is half-open: a site starting at the function's end byte lies outside.
    return function_start_ <= site.start_byte && site.start_byte < function_end_;
  }

  // The block the site's depth counts to is the symbol's: a named block by
  // its name, an unnamed one by its start.
  bool label_at_depth(const std::optional<LabelTarget>& entry) const {
    // A named block matches only by name, and a named symbol never matches an unnamed block. Two
    // unnamed blocks on one row are told apart by start byte when the symbol has one; otherwise
    // the row decides.
    if (!entry) return false;
    if (entry->name) return symbol_.name && *symbol_.name == *entry->name;
    if (symbol_.name) return false;
    if (symbol_.block_start) return *symbol_.block_start == entry->start_byte;
    return entry->row == symbol_.line;
  }

  // Held by reference, so a matcher must not outlive the symbol it was built for;
  // collect_references keeps it local to the call.
  const SymbolRef& symbol_;
  std::string_view text_;
  const SymbolTable& table_;
  std::optional<IndexKind> space_;
  std::uint64_t function_start_ = 0;
  std::uint64_t function_end_ = 0;
};

}  // namespace

// An empty word or any non-digit gives none, so "0x10" and "-1" are rejected; parse_decimal_u64
// handles the values that do not fit in 64 bits.
std::optional<std::uint64_t> decimal_word_value(std::string_view word) {
  if (word.empty() || !std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return parse_decimal_u64(word);
}

std::optional<std::string> cursor_word(std::string_view text, const std::optional<TSNode>& node, const Cursor& cursor) {
  // A "$" identifier node takes precedence over the word at the column, so characters a word would
  // cut off stay in the name.
  if (node && node_kind(*node) == "identifier") {
    std::string_view name = node_text(*node, text);
    if (name.starts_with('$')) return std::string(name);
  }
  return word_at_column(cursor.line_text, cursor.column);
}

bool range_within(const Range& range, const Range& outer) {
  // True when (l1, c1) is at or after (l2, c2): a range 3:4–3:9 lies within 3:0–5:0, because 3:4
  // is not before 3:0 and 5:0 is not before 3:9.
  auto not_before = [](std::uint32_t l1, std::uint32_t c1, std::uint32_t l2, std::uint32_t c2) {
    return l1 > l2 || (l1 == l2 && c1 >= c2);
  };
  return not_before(range.start_line, range.start_character, outer.start_line, outer.start_character) &&
         not_before(outer.end_line, outer.end_character, range.end_line, range.end_character);
}

bool in_function(const SymbolTable& table, std::uint64_t start_byte, std::uint64_t function_key) {
  const FunctionEntry* f = function_by_key(table, function_key);
  return f && f->start_byte <= start_byte && start_byte < f->end_byte;
}

void enclosing_block_labels(TSNode node, std::string_view text, std::uint64_t offset, std::vector<LabelEntry>& labels) {
  if (ts_node_is_null(node)) return;
  // Both ends are inclusive, so a cursor just past a block's last byte still counts as inside it.
  auto holds = [offset](TSNode n) { return ts_node_start_byte(n) <= offset && offset <= ts_node_end_byte(n); };
  // Pre-order over the nodes that hold the offset; iterative, since the
  // document controls the depth.
  std::vector<TSNode> pending{node};
  // Nothing is popped on leaving a block: the walk enters only nodes that hold the offset, so each
  // entry it pushes is a block around that offset.
  while (!pending.empty()) {
    TSNode current = pending.back();
    pending.pop_back();
    if (!holds(current)) continue;
    std::string_view kind = node_kind(current);
    if (is_label_block_kind(kind)) {
      labels.push_back(LabelEntry{block_label_name(current, text), ts_node_start_point(current).row,
                                  ts_node_start_byte(current), 0});
    }
    // A catch clause and a delegate name labels from outside their try.
    bool outside_try = kind == "catch_clause" || kind == "try_delegate_clause";
    // An index right after "delegate" also names a label outside its try; this test decides
    // outside_try for every index node.
    if (kind == "index") {
      TSNode previous = ts_node_prev_sibling(current);
      outside_try = !ts_node_is_null(previous) && node_kind(previous) == "delegate";
    }
    // Drops the last pushed entry, the try this clause belongs to, which was entered earlier on
    // the way down.
    if (outside_try && !labels.empty()) labels.pop_back();
    const std::size_t first = pending.size();
    for_each_child_at(current, offset, [&](TSNode child) { pending.push_back(child); });
    // Children are pushed in document order and then reversed, so popping visits them in order and
    // labels stay outermost first.
    std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(first), pending.end());
  }
}

SymbolRef symbol_by_index(std::uint64_t n, IndexKind kind, const RequestContext& at) {
  const SymbolTable& table = at.table();
  // Labels are gathered only for the label space with a function and a tree; otherwise the empty
  // list puts every depth out of range.
  const FunctionEntry* function = function_at_offset(table, at.cursor.line, at.cursor.offset);
  std::vector<LabelEntry> labels;
  if (kind == K::Label && function && at.tree)
    enclosing_block_labels(ts_tree_root_node(at.tree), at.text, at.cursor.offset, labels);
  return resolve_index(n, kind, table, function, labels);
}

SymbolRef symbol_at_position(const RequestContext& at) {
  if (!at.tree) return SymbolRef{};
  const std::string_view text = at.text;
  const SymbolTable& table = at.table();
  const TSTree* tree = at.tree;
  const std::uint32_t line = at.cursor.line;
  const std::uint64_t offset = at.cursor.offset;
  std::optional<TSNode> node = at.node_at_cursor();
  std::optional<std::string> word = cursor_word(text, node, at.cursor);
  if (!word) return SymbolRef{};
  const FunctionEntry* function = function_at_offset(table, line, offset);

  // The name in a declaration: the item it declares, also when an item of
  // another space bears the same name.
  if (node && node_text(*node, text) == *word) {
    // The field declaration is checked first, before the module-field spaces that declared_space
    // covers.
    if (std::optional<FieldPosition> field = field_declared_by(*node)) return field_symbol(*field, table);
    if (std::optional<IndexKind> space = declared_space(*node)) return resolve_name(*word, *space, table, function);
  }

  // An index that the reference search would match here takes the space in
  // which it is matched, so that a symbol renamed from any of its uses is the
  // one the search finds there.
  if (std::optional<CursorSite> site = reference_site_at(ts_tree_root_node(tree), text, offset, *word)) {
    if (site->field_of) return field_at_site(*site->field_of, *word, text, table);
    if (word->starts_with('$')) return resolve_name(*word, site->kind, table, function);
    // A word at a site that is neither a "$" name nor a plain decimal, such as a hexadecimal
    // number, gives no symbol.
    if (std::optional<std::uint64_t> n = decimal_word_value(*word))
      return resolve_index(*n, site->kind, table, function, site->labels);
    return SymbolRef{};
  }

  // Elsewhere the space comes from the node at the cursor, else from the
  // keywords of the cursor's line.
  const std::optional<std::string_view> line_text = at.cursor.line_text;
  // The line's keywords are classified only when the node gives no space, or for the retry below.
  auto line_kind = [&]() { return line_text ? index_kind_from_text(*line_text) : K::None; };
  IndexKind kind = node ? classify_index_node(*node, text) : K::None;
  if (kind == K::None) kind = line_kind();

  if (word->starts_with('$')) return resolve_name(*word, kind, table, function);
  if (std::optional<std::uint64_t> n = decimal_word_value(*word)) {
    SymbolRef symbol = symbol_by_index(*n, kind, at);
    // A number under the definition context that resolves to nothing is retried in the space that
    // the line's keywords give.
    if (symbol.kind == S::None && kind == K::DefinitionContext && line_text)
      symbol = symbol_by_index(*n, line_kind(), at);
    return symbol;
  }
  return SymbolRef{};
}

void collect_references(const ReferenceIndex& index, const SymbolRef& symbol, std::string_view text,
                        const SymbolTable& table, SiteSearch search, std::vector<Range>& ranges) {
  // An empty symbol has no references.
  if (symbol.kind == S::None) return;
  const ReferenceMatcher matcher(symbol, text, table);
  auto visit = [&](const SiteView& view) {
    if (matcher.matches(view)) ranges.push_back(view.site.range);
  };
  // Both paths send each site through matches(), so Candidates should give the same ranges as the
  // full scan, only from fewer sites.
  if (search == SiteSearch::Candidates) {
    matcher.candidates(index, visit);
  } else {
    index.every(text, visit);
  }
}

std::optional<Range> declaration_range(const SymbolRef& symbol, const SymbolTable& table, const TSTree* tree,
                                       const std::optional<Range>& module_range) {
  // The item index is bounds-checked, and an out-of-range index gives no range.
  auto at = [&](const auto& list) -> std::optional<Range> {
    if (symbol.index >= list.size()) return std::nullopt;
    return list[symbol.index].name_range;
  };
  std::optional<Range> range;
  const FunctionEntry* function = function_by_key(table, symbol.function_key);
  switch (symbol.kind) {
    case S::Function: range = at(table.functions); break;
    case S::Global: range = at(table.globals); break;
    case S::Table: range = at(table.tables); break;
    case S::Memory: range = at(table.memories); break;
    case S::Type: range = at(table.types); break;
    case S::Tag: range = at(table.tags); break;
    case S::Data: range = at(table.data); break;
    case S::Elem: range = at(table.elems); break;
    case S::Param:
      if (function && symbol.index < function->params.size()) range = function->params[symbol.index].name_range;
      break;
    case S::Local:
      // The >= check keeps the subtraction from wrapping, and the difference is the local's
      // position in `locals`.
      if (function && symbol.index >= function->params.size() &&
          symbol.index - function->params.size() < function->locals.size())
        range = function->locals[symbol.index - function->params.size()].name_range;
      break;
    case S::Label:
      // Labels are found by name only, so an unnamed block has no declaration range.
      if (function && symbol.name) range = label_name_range(*symbol.name, function->labels);
      break;
    case S::Field:
      if (tree) {
        if (std::optional<TSNode> name = field_declaration_name(ts_tree_root_node(tree),
                                                                {symbol.type_index, symbol.index}, module_range))
          range = node_range(*name);
      }
      break;
    case S::None: break;
  }
  // A declaration outside the module range is dropped, matching the filter applied to the
  // references.
  if (range && module_range && !range_within(*range, *module_range)) return std::nullopt;
  return range;
}

std::vector<Range> reference_ranges(const SymbolRef& symbol, const RequestContext& at, bool include_declaration,
                                    const std::optional<Range>& module_range, SiteSearch search) {
  std::vector<Range> ranges;
  if (!at.tree || symbol.kind == S::None) return ranges;
  const TSNode root = ts_tree_root_node(at.tree);
  std::optional<ReferenceIndex> own;
  // When the context has no index, one is built in `own`, which lives until the return, so the
  // reference stays valid; ready() prepares it for this root and text.
  const ReferenceIndex& index = (at.reference_index ? *at.reference_index : own.emplace()).ready(root, at.text);
  collect_references(index, symbol, at.text, at.table(), search, ranges);
  if (module_range) {
    std::erase_if(ranges, [&](const Range& r) { return !range_within(r, *module_range); });
  }
  if (include_declaration) {
    // Inserted at the front, so the stable sort keeps it ahead of a reference with the same start,
    // and unique then drops a reference equal to it.
    if (std::optional<Range> declaration = declaration_range(symbol, at.table(), at.tree, module_range))
      ranges.insert(ranges.begin(), *declaration);
  }
  // Ordered by start position only; ranges with equal starts keep their previous order.
  std::stable_sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) {
    return std::pair(a.start_line, a.start_character) < std::pair(b.start_line, b.start_character);
  });
  ranges.erase(std::unique(ranges.begin(), ranges.end()), ranges.end());
  return ranges;
}

std::vector<Range> references(const RequestContext& at, bool include_declaration) {
  if (!at.tree) return {};
  // search_limit gives the range of the module at the cursor, or none, and reference_ranges
  // filters by it.
  return reference_ranges(symbol_at_position(at), at, include_declaration, at.search_limit());
}

}  // namespace quarnel
