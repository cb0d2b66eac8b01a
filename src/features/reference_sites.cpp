/*
 * Finds the reference sites of a syntax subtree and tells which index space each belongs to.
 * SiteWalk walks the tree with an explicit stack of Pending entries instead of recursion. Along
 * the way it keeps the path of ancestors for classify_index_node and a stack of enclosing label
 * blocks for label depths. Each popped node is either walked, where its kind decides which
 * children are sites, or matched, where each index or identifier below it takes the space passed
 * down, with per-position spaces for some plain instructions. With an offset, only the nodes that
 * hold it are visited; the free functions after the class give the spaces of words and
 * declarations.
 */
#include "features/reference_sites.h"

#include <algorithm>
#include <vector>

#include "utils/node.h"
#include "utils/text.h"

namespace quarnel {

namespace {

using K = IndexKind;

// Any other kind returns none, and walk() goes on to its other checks.
std::optional<IndexKind> export_desc_kind(std::string_view kind) {
  if (kind == "export_desc_func") return K::Function;
  if (kind == "export_desc_global") return K::Global;
  if (kind == "export_desc_table") return K::Table;
  if (kind == "export_desc_memory") return K::Memory;
  if (kind == "export_desc_tag") return K::Tag;
  return std::nullopt;
}

// walk() emits the first index child of these nodes as a table site.
bool is_call_indirect_kind(std::string_view kind) {
  return kind == "instr_call" || kind == "expr1_call" || kind == "instr_list_call";
}

// Both ends are inclusive, so an offset just past a node's last byte, like a cursor right after a
// word, still counts as inside it.
bool holds(TSNode node, std::uint64_t offset) {
  return ts_node_start_byte(node) <= offset && offset <= ts_node_end_byte(node);
}

// Only these spaces make walk() match the node's own immediates; any other result, None among
// them, lets the walk descend as usual.
bool is_item_kind(IndexKind k) {
  switch (k) {
    case K::Function:
    case K::Global:
    case K::Local:
    case K::Label:
    case K::Table:
    case K::Memory:
    case K::Type:
    case K::Tag:
    case K::Data:
    case K::Elem:
      return true;
    default:
      return false;
  }
}

enum class Mode : std::uint8_t {
  Walk,   // the node is classified, and its indices matched or its children walked
  Match,  // the node lies below a classified node: its indices take the given space
};

// depth indexes path_ and is stored on label entries so run() can drop those of finished blocks;
// field_of is set only for a field immediate in Match mode.
struct Pending {
  TSNode node;
  std::uint32_t depth = 0;
  Mode mode = Mode::Walk;
  IndexKind kind = K::None;
  std::optional<TSNode> field_of;
};

class SiteWalk {
 public:
  SiteWalk(std::string_view text, std::optional<std::uint64_t> offset,
           const std::function<void(const ReferenceSite&)>& visit)
      : text_(text), offset_(offset), visit_(visit) {}

  void run(TSNode root) {
    pending_.push_back(Pending{root, 0, Mode::Walk, K::None, std::nullopt});
    while (!pending_.empty()) {
      // Taking the last-pushed entry gives depth-first order.
      Pending p = pending_.back();
      pending_.pop_back();
      // Cutting path_ to this depth leaves exactly the node's ancestors; label entries at this
      // depth or deeper belong to a sibling or a finished block and go too, while those of
      // ancestor blocks stay.
      path_.resize(p.depth);
      while (!labels_.empty() && labels_.back().depth >= p.depth) labels_.pop_back();
      if (offset_ && !holds(p.node, *offset_)) continue;
      if (p.mode == Mode::Match) {
        match(p);
      } else {
        walk(p);
      }
    }
  }

 private:
  // Sites of the labels visible here; `hidden` innermost labels are left out
  // (a catch clause or a delegate counts from outside its own try).
  std::span<const LabelEntry> visible_labels(std::size_t hidden = 0) const {
    std::span<const LabelEntry> all(labels_);
    // hidden is capped at the stack size, so hiding more labels than exist gives an empty span.
    return all.first(all.size() - std::min(hidden, all.size()));
  }

  void emit(TSNode node, IndexKind kind, std::optional<TSNode> field_of = std::nullopt, std::size_t hidden = 0) {
    if (offset_ && !holds(node, *offset_)) return;
    // The span views labels_, which later steps pop and push, so a visitor must copy what it keeps
    // before returning.
    visit_(ReferenceSite{node, kind, field_of, visible_labels(hidden)});
  }

  // Every direct "index" child of `node` as a site of `kind`.
  void emit_index_children(TSNode node, IndexKind kind, std::size_t hidden = 0) {
    for_each_child(node, [&](TSNode child) {
      if (node_kind(child) == "index") emit(child, kind, std::nullopt, hidden);
    });
  }

  void push_children(const Pending& p, Mode mode, bool folded_operands_only) {
    path_.push_back(p.node);
    const std::size_t first = pending_.size();
    auto push = [&](TSNode child) {
      std::string_view kind = node_kind(child);
      if (folded_operands_only && kind != "expr") return;
      // Nested instructions and folded expressions are walked on their own, so they do not take
      // the matched node's space.
      if (mode == Mode::Match && (kind == "expr" || kind == "instr")) return;
      pending_.push_back(Pending{child, p.depth + 1, mode, p.kind, std::nullopt});
    };
    // Looking for one offset, only the children that hold it are kept.
    if (offset_) {
      for_each_child_at(p.node, *offset_, push);
    } else {
      for_each_child(p.node, push);
    }
    // Children were pushed in document order; reversing just this stretch makes the first child
    // pop first.
    std::reverse(pending_.begin() + static_cast<std::ptrdiff_t>(first), pending_.end());
  }

  void match(const Pending& p) {
    std::string_view kind = node_kind(p.node);
    if (kind == "index" || kind == "identifier") {
      emit(p.node, p.kind, p.field_of);
      return;
    }
    if (kind != "instr_plain" && kind != "op_table_init") {
      push_children(p, Mode::Match, false);
      return;
    }
    // A plain instruction (or the "table.init" form inside one): its
    // immediates may each have their own space.
    const std::string_view word = first_word(node_text(p.node, text_));
    // Probing position 0 of two indices tells whether the word has a per-position table, since
    // each word immediate_space knows answers that probe.
    if (!immediate_space(word, 0, 2)) {
      // One space for all of them ("br_table" may have thousands).
      push_children(p, Mode::Match, false);
      return;
    }
    // For "struct.get $t $f" the indices get Type and a field immediate whose field_of is $t;
    // "memory.init $d" gives Data, "memory.init $m $d" Memory then Data. Indices past the table
    // and non-index children keep the space passed down.
    std::vector<TSNode> children = node_children(p.node);
    std::vector<TSNode> indices;
    for (TSNode child : children)
      if (node_kind(child) == "index") indices.push_back(child);
    // The node joins path_ so its children's depths line up with their ancestors.
    path_.push_back(p.node);
    const std::size_t first = pending_.size();
    std::size_t position = 0;
    for (TSNode child : children) {
      std::string_view child_kind = node_kind(child);
      if (child_kind == "expr" || child_kind == "instr") continue;
      Pending next{child, p.depth + 1, Mode::Match, p.kind, std::nullopt};
      if (child_kind == "index") {
        if (std::optional<ImmediateSpace> space = immediate_space(word, position, indices.size())) {
          next.kind = space->kind;
          if (space->field) next.field_of = indices.front();
        }
        ++position;
      }
      pending_.push_back(next);
    }
    std::reverse(pending_.begin() + static_cast<std::ptrdiff_t>(first), pending_.end());
  }

  // The label names written after "end" or "else" of a block.
  void emit_closing_labels(TSNode block) {
    bool after_closing_keyword = false;
    for_each_child(block, [&](TSNode child) {
      std::string_view kind = node_kind(child);
      if (kind == "identifier" && after_closing_keyword) emit(child, K::Label);
      // The flag is reset on each child, so only the identifier directly after "end" or "else"
      // counts.
      after_closing_keyword = kind == "end" || kind == "else";
    });
  }

  // The catch and delegate indices of a flat legacy try: a tag after
  // "catch", a label counted from outside the try after "delegate".
  void emit_legacy_try_indices(TSNode block) {
    std::string_view previous;
    for_each_child(block, [&](TSNode child) {
      std::string_view kind = node_kind(child);
      if (kind == "index") {
        if (previous == "catch") emit(child, K::Tag);
        // The try's own label is already on the stack, so one is hidden and depth 0 counts to the
        // block around the try.
        if (previous == "delegate") emit(child, K::Label, std::nullopt, 1);
      }
      previous = kind;
    });
  }

  void emit_catch_clause(TSNode clause) {
    // In a tagged clause only the first index is the tag; the indices after it, and every index of
    // an untagged clause, are labels.
    const bool tagged = catch_clause_is_tagged(node_text(clause, text_));
    bool first = true;
    for_each_child(clause, [&](TSNode child) {
      if (node_kind(child) != "index") return;
      // The clause's labels are those around its try_table.
      if (tagged && first) {
        emit(child, K::Tag);
      } else {
        emit(child, K::Label, std::nullopt, 1);
      }
      first = false;
    });
  }

  void walk(const Pending& p) {
    const TSNode node = p.node;
    const std::string_view kind = node_kind(node);
    if (is_label_block_kind(kind)) {
      // The label is pushed at the block's own depth before its children are walked, so all of
      // them see it, and it goes once run() pops a node at that depth or shallower.
      labels_.push_back(LabelEntry{block_label_name(node, text_), ts_node_start_point(node).row,
                                   ts_node_start_byte(node), p.depth});
      emit_closing_labels(node);
    }

    // This kind and the four after it emit their index children and return, so nothing below them
    // is walked or classified.
    if (std::optional<IndexKind> k = export_desc_kind(kind)) {
      emit_index_children(node, *k);
      return;
    }
    if (kind == "elem_list" && find_child_by_kind(node, "elem_kind")) {
      emit_index_children(node, K::Function);
      return;
    }
    if (kind == "table_use" || kind == "memory_use") {
      emit_index_children(node, kind == "table_use" ? K::Table : K::Memory);
      return;
    }
    if (kind == "module_field_start") {
      emit_index_children(node, K::Function);
      return;
    }
    if (kind == "catch_clause") {
      emit_catch_clause(node);
      return;
    }
    if (kind == "try_delegate_clause") {
      emit_index_children(node, K::Label, 1);
      return;
    }
    if (kind == "module_field_elem") {
      // Only the indices after the offset are emitted as functions.
      bool after_offset = false;
      for_each_child(node, [&](TSNode child) {
        std::string_view child_kind = node_kind(child);
        if (child_kind == "offset") after_offset = true;
        if (after_offset && child_kind == "index") emit(child, K::Function);
      });
    } else if (kind == "table_fields_elem") {
      emit_index_children(node, K::Function);
    } else if (kind == "sub_type") {
      emit_index_children(node, K::Type);
    } else if (kind == "try_catch_clause") {
      if (std::optional<TSNode> tag = find_child_by_kind(node, "index")) emit(*tag, K::Tag);
    } else if (kind == "block_try") {
      emit_legacy_try_indices(node);
    } else if (is_call_indirect_kind(kind)) {
      if (std::optional<TSNode> table = find_child_by_kind(node, "index")) emit(*table, K::Table);
    }

    // classify_index_node reads the ancestors in path_; plain instructions it leaves at None fall
    // back to undecided_instruction_kind, so "ref.null" takes the type space.
    IndexKind k = classify_index_node(node, text_, path_);
    if (k == K::None && (kind == "instr_plain" || kind == "expr1_plain")) {
      k = undecided_instruction_kind(first_word(node_text(node, text_))).value_or(K::None);
    }
    if (is_item_kind(k)) {
      // The indices of the node itself; its folded operands are walked.
      Pending self = p;
      // The node's immediates are matched and pushed first, then its folded operands are pushed on
      // top, so the operands are visited first.
      self.mode = Mode::Match;
      self.kind = k;
      match(self);
      // match() pushed the node's own children; folded operands follow them.
      path_.resize(p.depth);
      push_children(p, Mode::Walk, true);
      return;
    }
    push_children(p, Mode::Walk, false);
  }

  std::string_view text_;
  std::optional<std::uint64_t> offset_;
  const std::function<void(const ReferenceSite&)>& visit_;
  std::vector<Pending> pending_;
  std::vector<TSNode> path_;
  std::vector<LabelEntry> labels_;
};

}  // namespace

bool is_label_block_kind(std::string_view kind) {
  return is_block_kind(kind) || kind == "block_try" || kind == "block_try_table" || kind == "expr1_try" ||
         kind == "expr1_try_table";
}

std::optional<std::string_view> block_label_name(TSNode block, std::string_view text) {
  std::optional<TSNode> identifier = find_child_by_kind(block, "identifier");
  if (!identifier) return std::nullopt;
  return node_text(*identifier, text);
}

std::optional<ImmediateSpace> immediate_space(std::string_view w, std::size_t position, std::size_t count) {
  // The index's position picks its space; a position past the list gives none.
  auto pick = [position](std::initializer_list<ImmediateSpace> spaces) -> std::optional<ImmediateSpace> {
    if (position < spaces.size()) return spaces.begin()[position];
    return std::nullopt;
  };
  const ImmediateSpace type{K::Type, false};
  // With one index these take only the data or elem segment; with two, the first names the memory
  // or table.
  if (w == "memory.init") return count >= 2 ? pick({{K::Memory}, {K::Data}}) : pick({{K::Data}});
  if (w == "table.init") return count >= 2 ? pick({{K::Table}, {K::Elem}}) : pick({{K::Elem}});
  if (w == "struct.get" || w == "struct.get_s" || w == "struct.get_u" || w == "struct.set")
    return pick({type, {K::None, true}});
  if (w == "array.new_data" || w == "array.init_data") return pick({type, {K::Data}});
  if (w == "array.new_elem" || w == "array.init_elem") return pick({type, {K::Elem}});
  // A label, then two types.
  if (w == "br_on_cast" || w == "br_on_cast_fail") return pick({{K::Label}, type, type});
  return std::nullopt;
}

std::optional<IndexKind> undecided_instruction_kind(std::string_view w) {
  if (w == "ref.null" || w == "ref.cast_null") return K::Type;
  return std::nullopt;
}

std::optional<IndexKind> declared_space(TSNode identifier) {
  // Only an identifier directly under one of these module fields is that field's declared name;
  // any other parent gives none.
  if (node_kind(identifier) != "identifier") return std::nullopt;
  TSNode field = ts_node_parent(identifier);
  if (ts_node_is_null(field)) return std::nullopt;
  std::string_view kind = node_kind(field);
  if (kind == "module_field_func") return K::Function;
  if (kind == "module_field_global") return K::Global;
  if (kind == "module_field_table") return K::Table;
  if (kind == "module_field_memory") return K::Memory;
  if (kind == "module_field_type") return K::Type;
  if (kind == "module_field_tag") return K::Tag;
  if (kind == "module_field_data") return K::Data;
  if (kind == "module_field_elem") return K::Elem;
  return std::nullopt;
}

void for_each_reference_site(TSNode root, std::string_view text, std::optional<std::uint64_t> offset,
                             const std::function<void(const ReferenceSite&)>& visit) {
  // A null root yields no visit.
  if (ts_node_is_null(root)) return;
  SiteWalk(text, offset, visit).run(root);
}

std::optional<CursorSite> reference_site_at(TSNode root, std::string_view text, std::uint64_t offset,
                                            std::string_view word) {
  std::optional<CursorSite> found;
  for_each_reference_site(root, text, offset, [&](const ReferenceSite& site) {
    // The walk cannot stop early, so once a site is found later ones are ignored; the word is
    // compared against the node's trimmed text.
    if (found || trim(node_text(site.node, text)) != word) return;
    // The labels are copied because their span only lives during the callback.
    found = CursorSite{site.kind, site.field_of, {site.labels.begin(), site.labels.end()}};
  });
  return found;
}

}  // namespace quarnel
