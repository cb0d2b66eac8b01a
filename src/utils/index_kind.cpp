/*
 * Decides which index space an index or a cursor position refers to, from tree-sitter node kinds,
 * their ancestors and children, and the text of instructions or lines. The classifiers for index
 * nodes and catch clauses each come with and without a known ancestor path; ParentWalk hides the
 * difference by stepping back through the path or calling ts_node_parent. For a cursor,
 * cursor_index_kind builds the ancestor path once, tries the catch-clause test, then walks outward
 * with cursor_node_kind, and falls back to the keywords of the cursor's line when nothing decides.
 * Instruction words are looked up in the catalogue first, then guessed from their prefix.
 */
#include "utils/index_kind.h"

#include <array>
#include <vector>

#include "utils/instruction_catalogue.h"
#include "utils/node.h"
#include "utils/text.h"
#include "utils/word.h"

namespace quarnel {

namespace {

using K = IndexKind;

bool contains(std::string_view text, std::string_view piece) { return text.find(piece) != std::string_view::npos; }

// Parents of a node, nearest first: from a known path, else looked up.
class ParentWalk {
 public:
  // next_ starts one past the last entry; since the path runs root first and parent last, each
  // up() takes the entry before it, so the walk goes parent, grandparent and on to the root.
  ParentWalk(TSNode node, std::span<const TSNode> ancestors, bool known)
      : current_(node), ancestors_(ancestors), known_(known), next_(ancestors.size()) {}

  // Moves to the parent; false (and no move) at the top.
  bool up() {
    // With a known path, an empty span means the node is already the top, and up() fails at once
    // without asking the tree.
    if (known_) {
      if (next_ == 0) return false;
      current_ = ancestors_[--next_];
      return true;
    }
    TSNode parent = ts_node_parent(current_);
    if (ts_node_is_null(parent)) return false;
    current_ = parent;
    return true;
  }
  TSNode node() const { return current_; }

 private:
  TSNode current_;
  std::span<const TSNode> ancestors_;
  bool known_;
  std::size_t next_;
};

// Kinds that can stand inside an "index" node: a name or a number, the
// number's token, the extras, and error nodes. Walking up from any other kind
// cannot reach a catch clause through one of its indices.
bool may_lie_inside_index(std::string_view kind) {
  return kind == "identifier" || kind == "nat" || kind == "dec_nat" || kind == "hex_nat" || kind == "comment_line" ||
         kind == "comment_block" || kind == "comment_block_annot" || kind == "annotation" || kind == "ERROR";
}

// Climbs from the node to the nearest catch clause, giving up on any kind that cannot stand inside
// an index. The last index passed on the way is kept, so for a node deep inside nested indices the
// one directly under the clause is the one matched.
std::optional<IndexKind> catch_kind(std::string_view text, ParentWalk walk) {
  std::optional<TSNode> remembered;
  while (true) {
    TSNode current = walk.node();
    std::string_view kind = node_kind(current);
    if (kind == "catch_clause") break;
    if (kind == "index") {
      remembered = current;
    } else if (!may_lie_inside_index(kind)) {
      return std::nullopt;
    }
    if (!walk.up()) return std::nullopt;
  }
  TSNode clause = walk.node();
  std::string_view clause_text = node_text(clause, text);
  const bool tagged = catch_clause_is_tagged(clause_text);
  // A walk that started on the catch clause itself passes no index, so it yields none rather than
  // a kind for the whole clause.
  if (!remembered) return std::nullopt;
  const std::uint32_t start = ts_node_start_byte(*remembered);
  const std::uint32_t end = ts_node_end_byte(*remembered);
  std::optional<IndexKind> result;
  std::size_t number = 0;
  // The clause's index children are counted in order, and the remembered index is found among them
  // by its byte range. Only number 0 of a tagged clause is a tag: in "catch_ref $e $l", $e gives
  // Tag and $l gives Label.
  for_each_child(clause, [&](TSNode child) {
    if (node_kind(child) != "index") return true;
    if (ts_node_start_byte(child) == start && ts_node_end_byte(child) == end) {
      result = tagged && number == 0 ? K::Tag : K::Label;
      return false;
    }
    ++number;
    return true;
  });
  return result;
}

// Whether a "." of the mnemonic is followed by "load", "store" or
// "atomic.rmw" (one pass over the dots instead of a search for each).
bool has_memory_access_part(std::string_view w) {
  // Each dot is tried in turn. For "i64.atomic.rmw.add" the dot after "i64" leaves
  // "atomic.rmw.add", and for "i32.load8_s" it leaves "load8_s"; both match.
  for (std::size_t dot = w.find('.'); dot != std::string_view::npos; dot = w.find('.', dot + 1)) {
    const std::string_view rest = w.substr(dot + 1);
    if (rest.starts_with("load") || rest.starts_with("store") || rest.starts_with("atomic.rmw")) return true;
  }
  return false;
}

bool is_field_with_own_name(std::string_view kind) {
  return kind == "module_field_func" || kind == "module_field_global" || kind == "module_field_table" ||
         kind == "module_field_memory" || kind == "module_field_type" || kind == "module_field_tag" ||
         kind == "module_field_data" || kind == "module_field_elem";
}

// The order of the tests decides the result: an instruction's own word wins over a type use, which
// wins over the catch test. An identifier that none of these settles is a definition name only
// when its direct parent is a module field that names itself.
IndexKind classify(TSNode node, std::string_view text, ParentWalk walk) {
  std::string_view kind = node_kind(node);
  if (kind == "instr_plain" || kind == "expr1_plain") {
    if (std::optional<IndexKind> k = index_kind_of_instruction(node_text(node, text))) return *k;
  }
  if (kind == "type_use" || kind == "ref_type_ref" || kind == "ref_type") return K::Type;
  // The catch walk stops at once on any other kind.
  if (kind == "catch_clause" || kind == "index" || may_lie_inside_index(kind)) {
    // catch_kind takes the walk by value, so its climbing leaves this walk on the node and the
    // up() below still reaches the direct parent.
    if (std::optional<IndexKind> k = catch_kind(text, walk)) return *k;
  }
  if (kind != "identifier") return K::None;
  if (!walk.up()) return K::None;
  if (is_field_with_own_name(node_kind(walk.node()))) return K::DefinitionContext;
  return K::None;
}

bool is_block_construct(std::string_view kind) {
  static constexpr std::array<std::string_view, 11> kinds = {
      "block_block", "block_loop",  "block_if",  "block_try", "block_try_table", "expr1_block",
      "expr1_loop",  "expr1_if",    "expr1_try", "expr1_try_table", "instr_block"};
  for (std::string_view k : kinds)
    if (k == kind) return true;
  return false;
}

// The element-segment test of the cursor walk: a function index listed after
// the offset gives Function, anything else in the field Elem.
IndexKind elem_field_kind(TSNode field, std::uint32_t cursor_start) {
  // Only index children that come after the "offset" child and whose byte range holds the cursor
  // count as function indices; an index before the offset stays Elem.
  bool after_offset = false;
  IndexKind result = K::Elem;
  for_each_child(field, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (kind == "offset") {
      after_offset = true;
    } else if (after_offset && kind == "index" && ts_node_start_byte(child) <= cursor_start &&
               cursor_start < ts_node_end_byte(child)) {
      result = K::Function;
      return false;
    }
    return true;
  });
  return result;
}

// The kind the nodes around the cursor give (steps of the upward walk), None
// when the walk reaches the top undecided.
IndexKind cursor_node_kind(TSNode cursor, std::string_view text, std::span<const TSNode> ancestors) {
  // The first ancestor whose kind decides anything wins, so the nearest construct around the
  // cursor takes precedence over any enclosing one.
  std::size_t next = ancestors.size();
  TSNode node = cursor;
  while (true) {
    std::string_view kind = node_kind(node);
    // Call nodes are also tested here, unlike in classify, because the cursor may sit on a call
    // that is only partly typed.
    if (kind == "instr_plain" || kind == "expr1_plain" || kind == "instr_call" || kind == "expr1_call") {
      if (std::optional<IndexKind> k = index_kind_of_instruction(node_text(node, text))) return *k;
    }
    if (is_block_construct(kind)) return K::BlockContext;
    if (kind == "module_field_func") return K::DefinitionContext;
    if (kind == "module_field_type" || kind == "type_use") return K::Type;
    if (kind == "module_field_tag") return K::Tag;
    if (kind == "memory_use") return K::Memory;
    if (kind == "module_field_data") return K::Data;
    if (kind == "elem_list" && find_child_by_kind(node, "elem_kind")) return K::Function;
    if (kind == "table_use") return K::Table;
    if (kind == "module_field_elem") return elem_field_kind(node, ts_node_start_byte(cursor));
    if (next == 0) return K::None;
    node = ancestors[--next];
  }
}

}  // namespace

std::optional<IndexKind> index_kind_of_instruction(std::string_view instruction_text) {
  std::string_view w = first_word(instruction_text);
  if (const InstructionFacts* facts = find_instruction(w)) {
    // A catalogue row whose index kind is None counts as no answer, so the prefix guesses below
    // are not tried for known words such as "i32.add".
    if (facts->index_kind == K::None) return std::nullopt;
    return facts->index_kind;
  }
  // A word that is no instruction (one being typed): what its start tells.
  if (w.starts_with("struct.") || w.starts_with("array.")) return K::Type;
  // Any word starting with "br" guesses Label, which covers words still being typed such as
  // "br_i".
  if (w.starts_with("br")) return K::Label;
  if (w.starts_with("call")) return K::Function;
  if (w.starts_with("local.")) return K::Local;
  if (w.starts_with("global.")) return K::Global;
  if (w.starts_with("table.")) return K::Table;
  if (w.starts_with("memory.")) return K::Memory;
  // Loads and stores, and the atomic read-modify-write forms, take an
  // optional memory index too.
  if (has_memory_access_part(w)) return K::Memory;
  return std::nullopt;
}

bool catch_clause_is_tagged(std::string_view clause_text) {
  return contains(clause_text, "catch_ref") || (contains(clause_text, "catch") && !contains(clause_text, "catch_all"));
}

std::optional<IndexKind> catch_clause_index_kind(TSNode node, std::string_view text) {
  return catch_kind(text, ParentWalk(node, {}, false));
}

std::optional<IndexKind> catch_clause_index_kind(TSNode node, std::string_view text,
                                                 std::span<const TSNode> ancestors) {
  return catch_kind(text, ParentWalk(node, ancestors, true));
}

IndexKind classify_index_node(TSNode node, std::string_view text) {
  return classify(node, text, ParentWalk(node, {}, false));
}

IndexKind classify_index_node(TSNode node, std::string_view text, std::span<const TSNode> ancestors) {
  return classify(node, text, ParentWalk(node, ancestors, true));
}

bool contains_keyword(std::string_view text, std::string_view keyword) {
  // An empty keyword would be found at every position, so it is refused at once.
  if (keyword.empty()) return false;
  std::size_t from = 0;
  while (true) {
    std::size_t at = text.find(keyword, from);
    if (at == std::string_view::npos) return false;
    std::size_t after = at + keyword.size();
    const bool before_ok = at == 0 || text[at - 1] == '\t' || text[at - 1] == ' ' || text[at - 1] == '(';
    bool after_ok = after == text.size();
    if (!after_ok) {
      char c = text[after];
      // With "(global.get" and the keyword "local", the match at 2 is preceded by 'g' and fails,
      // and the search goes on from 7. An underscore after the keyword is accepted only for "br",
      // so "br_if" matches "br", but "call_indirect" does not match "call".
      after_ok = c == ' ' || c == '$' || c == ')' || c == '.' || (c >= '0' && c <= '9') || (c == '_' && keyword == "br");
    }
    if (before_ok && after_ok) return true;
    // The search resumes after the rejected match, which also makes sure the loop advances.
    from = after;
  }
}

IndexKind index_kind_from_text(std::string_view text) {
  auto word = [text](std::string_view keyword) { return contains_keyword(text, keyword); };
  // The first keyword that matches decides the result, so a line holding both "call" and "local"
  // gives Function.
  if (word("call")) return K::Function;
  if (word("global")) return K::Global;
  if (word("local")) return K::Local;
  if (word("br")) return K::Label;
  if (word("block") || word("loop")) return K::BlockContext;
  // "memory.init" and "table.init" are tested before the plain "memory" and "table" words, because
  // they name a data or an element segment and not the memory or the table.
  if (contains(text, "memory.init") || contains(text, "data.drop") || word("data")) return K::Data;
  if (contains(text, "table.init") || contains(text, "elem.drop") || word("elem")) return K::Elem;
  if (word("table")) return K::Table;
  if (word("memory")) return K::Memory;
  if (word("type") || word("struct") || word("array") || contains(text, "ref.")) return K::Type;
  if (word("throw") || word("tag") || word("catch")) return K::Tag;
  if (word("func")) return K::DefinitionContext;
  return K::None;
}

IndexKind cursor_index_kind(const TSTree* tree, std::string_view text, std::uint32_t line, std::uint64_t offset) {
  return cursor_index_kind(tree, text, text_line(text, line), offset);
}

IndexKind cursor_index_kind(const TSTree* tree, std::string_view text, std::optional<std::string_view> line_text,
                            std::uint64_t offset) {
  auto line_kind = [&] { return line_text ? index_kind_from_text(*line_text) : K::None; };
  // Without a node at the offset, only the line's keywords remain.
  std::optional<TSNode> cursor = node_at_offset(tree, offset);
  if (!cursor) return line_kind();
  // The path is built once and shared by the catch test and the outward walk, so neither calls
  // ts_node_parent.
  std::vector<TSNode> ancestors = node_ancestors(ts_tree_root_node(tree), *cursor);
  if (std::optional<IndexKind> k = catch_clause_index_kind(*cursor, text, ancestors)) return *k;
  IndexKind result = cursor_node_kind(*cursor, text, ancestors);
  if (result == K::None) return line_kind();
  // The line's keywords are read only here and when the walk decides nothing. When they give Tag,
  // as with a "throw" on the line, that result replaces the block around the cursor.
  if (result == K::BlockContext && line_kind() == K::Tag) return K::Tag;
  return result;
}

}  // namespace quarnel
