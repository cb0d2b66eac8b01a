/*
 * Walks two syntax trees in lockstep, in pre-order, with one cursor each. It reports the first
 * node where they disagree, with a path from the root. A has-error-only mismatch is held back
 * until the walk ends, because it also shows on every ancestor of a deeper cause. Any other
 * mismatch, or a difference in children, ends the walk at once. The formatting helpers turn the
 * result into lines of node facts plus an escaped excerpt of the source around the differing
 * range.
 */
#include "tree_compare.h"

#include <algorithm>
#include <cstdio>

static NodeFacts facts_of(const TSTreeCursor &cursor) {
  NodeFacts f;
  TSNode n = ts_tree_cursor_current_node(&cursor);
  f.present = true;
  f.type = ts_node_type(n) ? ts_node_type(n) : "<null type>";
  const char *field = ts_tree_cursor_current_field_name(&cursor);
  f.field = field ? field : "";
  f.named = ts_node_is_named(n);
  f.extra = ts_node_is_extra(n);
  f.missing = ts_node_is_missing(n);
  f.has_error = ts_node_has_error(n);
  f.start = ts_node_start_byte(n);
  f.end = ts_node_end_byte(n);
  f.start_point = ts_node_start_point(n);
  f.end_point = ts_node_end_point(n);
  f.symbol = ts_node_symbol(n);
  return f;
}

static std::string first_mismatch(const NodeFacts &a, const NodeFacts &b) {
  // Checks run in a fixed order, and only the first hit is reported; nodes that differ in both
  // kind and range are reported as `kind`.
  if (a.type != b.type) return "kind";
  if (a.named != b.named) return "named";
  if (a.start != b.start || a.end != b.end) return "byte range";
  if (a.field != b.field) return "field name";
  if (a.extra != b.extra) return "extra";
  if (a.missing != b.missing) return "missing";
  if (a.has_error != b.has_error) return "has-error";
  return "";
}

struct PathStep {
  std::string type, field;
  uint32_t index;
};

static std::string render_path(const std::vector<PathStep> &path) {
  std::string out;
  for (size_t i = 0; i < path.size(); i++) {
    if (i) out += " > ";
    out += path[i].type;
    if (!path[i].field.empty()) out += "(" + path[i].field + ")";
    // The root step has no index; each deeper step shows its position among its siblings, as in
    // `program > call(function)[0]`.
    if (i) out += "[" + std::to_string(path[i].index) + "]";
  }
  return out;
}

TreeDifference compare_trees(const TSTree *shipped, const TSTree *ours) {
  TreeDifference d;
  TSTreeCursor a = ts_tree_cursor_new(ts_tree_root_node(shipped));
  TSTreeCursor b = ts_tree_cursor_new(ts_tree_root_node(ours));
  // One step per node on the cursors' stack; the last one is the current node.
  std::vector<PathStep> path{{"", "", 0}};
  auto finish = [&](const std::string &reason, NodeFacts fa, NodeFacts fb) {
    // The side without a node has default facts with present false, so the last path step is named
    // from the side that has one.
    const NodeFacts &here = fa.present ? fa : fb;
    path.back().type = here.type;
    path.back().field = here.field;
    d.differs = true;
    d.reason = reason;
    d.path = render_path(path);
    d.shipped = std::move(fa);
    d.ours = std::move(fb);
  };
  // A has-error mismatch shows on every ancestor of its cause; keep looking
  // for a structural difference below before reporting it.
  TreeDifference pending;
  for (bool walking = true; walking;) {
    NodeFacts fa = facts_of(a), fb = facts_of(b);
    path.back().type = fa.type;
    path.back().field = fa.field;
    d.nodes_compared++;
    std::string mismatch = first_mismatch(fa, fb);
    // Only the first has-error mismatch is kept; later ones lie below or after it in the walk.
    if (mismatch == "has-error") {
      if (!pending.differs) {
        pending.differs = true;
        pending.reason = mismatch;
        pending.path = render_path(path);
        pending.shipped = fa;
        pending.ours = fb;
      }
    } else if (!mismatch.empty()) {
      finish(mismatch, fa, fb);
      break;
    }
    bool ca = ts_tree_cursor_goto_first_child(&a);
    bool cb = ts_tree_cursor_goto_first_child(&b);
    if (ca || cb) {
      // This pushes a new path step for the first child, at sibling index 0.
      path.push_back({"", "", 0});
      if (ca != cb) {
        if (ca) finish("children (only shipped has children here)", facts_of(a), NodeFacts{});
        else finish("children (only ours has children here)", NodeFacts{}, facts_of(b));
        break;
      }
      continue;
    }
    // This climbs until a level with a next sibling is found, popping one path step for each level
    // left.
    for (;;) {
      bool na = ts_tree_cursor_goto_next_sibling(&a);
      bool nb = ts_tree_cursor_goto_next_sibling(&b);
      if (na || nb) {
        path.back().index++;
        if (na != nb) {
          if (na) finish("child count (shipped has more children)", facts_of(a), NodeFacts{});
          else finish("child count (ours has more children)", NodeFacts{}, facts_of(b));
          walking = false;
        }
        break;
      }
      bool pa = ts_tree_cursor_goto_parent(&a);
      // Both cursors are at the same depth here, because any difference in children has already
      // ended the walk, so they climb together.
      ts_tree_cursor_goto_parent(&b);
      // Failing to climb from the root ends the walk with no structural difference.
      if (!pa) {
        walking = false;
        break;
      }
      path.pop_back();
    }
  }
  ts_tree_cursor_delete(&a);
  ts_tree_cursor_delete(&b);
  // A held-back has-error mismatch is returned only when nothing structural was found, and it
  // carries the full node count.
  if (!d.differs && pending.differs) {
    pending.nodes_compared = d.nodes_compared;
    return pending;
  }
  return d;
}

std::string excerpt(const std::string &text, uint32_t start, uint32_t end, size_t limit) {
  std::string out;
  // Offsets are clamped to the text. Output stops once it reaches `limit` characters, and `...` is
  // then appended.
  if (start > text.size()) start = static_cast<uint32_t>(text.size());
  if (end > text.size()) end = static_cast<uint32_t>(text.size());
  for (uint32_t i = start; i < end && out.size() < limit; i++) {
    unsigned char c = text[i];
    if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c == '\r') out += "\\r";
    else if (c == '\\') out += "\\\\";
    else if (c < 0x20 || c == 0x7f) { char b[8]; snprintf(b, sizeof b, "\\x%02x", c); out += b; }
    else out += static_cast<char>(c);
  }
  if (out.size() >= limit && end > start) out += "...";
  return out;
}

std::string node_facts_line(const NodeFacts &n) {
  if (!n.present) return "(no node)";
  char range[96];
  // Rows and columns print 1-based: a node starting at row 0, column 4 shows as `1:5`.
  snprintf(range, sizeof range, "[%u,%u) %u:%u-%u:%u", n.start, n.end, n.start_point.row + 1,
           n.start_point.column + 1, n.end_point.row + 1, n.end_point.column + 1);
  std::string out = n.named ? n.type : "\"" + n.type + "\"";
  out += " sym=" + std::to_string(n.symbol);
  if (!n.field.empty()) out += " field=" + n.field;
  if (n.extra) out += " extra";
  if (n.missing) out += " MISSING";
  if (n.has_error) out += " has-error";
  return out + " " + range;
}

std::string describe_difference(const TreeDifference &d, const std::string &text,
                                const std::string &indent) {
  std::string out;
  out += indent + "first difference: " + d.reason + "\n";
  out += indent + "  at      " + d.path + "\n";
  out += indent + "  shipped " + node_facts_line(d.shipped) + "\n";
  out += indent + "  ours    " + node_facts_line(d.ours) + "\n";
  // The marked range is the union of both nodes' byte ranges, framed by `>>>` and `<<<`, with up
  // to 30 bytes of text on each side.
  uint32_t lo = UINT32_MAX, hi = 0;
  for (const NodeFacts *n : {&d.shipped, &d.ours})
    if (n->present) { lo = std::min(lo, n->start); hi = std::max(hi, n->end); }
  if (lo != UINT32_MAX) {
    uint32_t from = lo > 30 ? lo - 30 : 0;
    out += indent + "  text    ..." + excerpt(text, from, lo, 60) + " >>>" +
           excerpt(text, lo, hi, 120) + "<<< " + excerpt(text, hi, hi + 30, 40) + "\n";
  }
  return out;
}
