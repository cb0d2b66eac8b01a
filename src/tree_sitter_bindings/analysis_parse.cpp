#include "tree_sitter_bindings/analysis_parse.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "parser/recovery_tokens.h"
#include "tree_sitter_bindings/parser.h"
#include "utils/node.h"
#include "utils/position.h"
#include "utils/text_edit.h"

namespace quarnel {
namespace {

// The byte of a patched text at `pos`, for offsets visited in rising order;
// `next` is the first patch that does not end before the last offset asked.
char patched_byte(std::string_view text, std::span<const TextPatch> patches, std::size_t& next, std::size_t pos) {
  while (next < patches.size() && patches[next].start + patches[next].bytes.size() <= pos) ++next;
  if (next < patches.size() && patches[next].start <= pos) return patches[next].bytes[pos - patches[next].start];
  return text[pos];
}

// Records on `tree` (whose text is `text` patched with `before`) a change at
// every byte that `after` patches differently.
void record_patch_changes(TSTree* tree, std::string_view text, std::span<const TextPatch> before,
                          std::span<const TextPatch> after) {
  struct Span {
    std::size_t start;
    std::size_t end;
  };
  std::vector<Span> spans;
  for (auto patches : {before, after})
    for (const TextPatch& patch : patches)
      spans.push_back({patch.start, std::min(text.size(), patch.start + patch.bytes.size())});
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });

  std::size_t next_before = 0;
  std::size_t next_after = 0;
  // Points of rising offsets, each found from the one before.
  std::size_t point_offset = 0;
  TextPoint point;
  auto point_at = [&](std::size_t offset) {
    point = advance_point(text, point, point_offset, offset);
    point_offset = offset;
    return TSPoint{point.line, point.column};
  };
  std::size_t i = 0;
  while (i < spans.size()) {
    Span merged = spans[i++];
    while (i < spans.size() && spans[i].start <= merged.end) merged.end = std::max(merged.end, spans[i++].end);
    std::size_t first = merged.end;
    std::size_t last = merged.start;
    for (std::size_t pos = merged.start; pos < merged.end; ++pos) {
      if (patched_byte(text, before, next_before, pos) == patched_byte(text, after, next_after, pos)) continue;
      first = std::min(first, pos);
      last = pos + 1;
    }
    if (first >= last) continue;
    TSInputEdit edit{};
    edit.start_byte = static_cast<std::uint32_t>(first);
    edit.old_end_byte = edit.new_end_byte = static_cast<std::uint32_t>(last);
    edit.start_point = point_at(first);
    edit.old_end_point = edit.new_end_point = point_at(last);
    ts_tree_edit(tree, &edit);
  }
}

// Parses `text` (its patches `after`) from `old` (when given, parsed from
// `text` patched with `before`), which is only read.
TSTree* parse_patched(TSParser* parser, const TSTree* old, std::string_view text, std::span<const TextPatch> before,
                      std::span<const TextPatch> after, std::string_view source) {
  TSTree* base = nullptr;
  if (old && (!before.empty() || !after.empty())) {
    base = ts_tree_copy(old);
    record_patch_changes(base, text, before, after);
  }
  TSTree* tree = parse_text(parser, base ? base : old, source);
  if (base) ts_tree_delete(base);
  return tree;
}

// Calls f on every error node and every missing node of a tree whose bytes
// reach into [from, to), in document order.
template <typename F>
void for_each_error(TSNode root, std::uint32_t from, std::uint32_t to, F&& f) {
  if (!ts_node_has_error(root)) return;
  ScopedCursor cursor(root);
  TSTreeCursor* c = cursor.get();
  while (true) {
    const TSNode node = ts_tree_cursor_current_node(c);
    const std::uint32_t start = ts_node_start_byte(node);
    const std::uint32_t end = ts_node_end_byte(node);
    const bool inside = start < to && (end > from || (start == end && start >= from));
    if (inside && (ts_node_is_missing(node) || ts_node_is_error(node))) f(node);
    if (inside && ts_node_has_error(node) && ts_tree_cursor_goto_first_child(c)) continue;
    while (!ts_tree_cursor_goto_next_sibling(c))
      if (!ts_tree_cursor_goto_parent(c)) return;
  }
}

// What the parser could not read, or made up, in [from, to) of a tree: the
// first error node, and the places of the missing nodes it made up.
struct TreeErrors {
  std::optional<ByteSpan> first_error;
  std::vector<std::uint32_t> made_up;
};

TreeErrors errors_in(TSNode root, std::uint32_t from, std::uint32_t to) {
  TreeErrors found;
  for_each_error(root, from, to, [&](TSNode node) {
    const std::uint32_t start = ts_node_start_byte(node);
    if (ts_node_is_missing(node)) found.made_up.push_back(std::max(start, from));
    else if (!found.first_error)
      found.first_error = ByteSpan{std::max(start, from), std::max(std::min(ts_node_end_byte(node), to), start)};
  });
  return found;
}

// Fields up to this size are parsed alone while they are repaired; a larger
// one is repaired from the document's parse.
constexpr std::size_t ALONE_LIMIT = 64 * 1024;
// Steps of one field's repair parsed alone.
constexpr int ALONE_STEPS = 32;
// Parses of the whole analysis text.
constexpr int ROUNDS = 6;

constexpr std::string_view ALONE_PREFIX = "(module\n";
constexpr std::string_view ALONE_SUFFIX = "\n)";

// Re-parses `tree` (of `old_text`) for `text`, of the same length, which
// differs from it in one span.
TSTree* reparse_changed(TSParser* parser, TSTree* tree, std::string_view old_text, std::string_view text) {
  const TextDifference changed = text_difference(old_text, text);
  if (changed.start == changed.new_end) return tree;
  const std::size_t first = changed.start;
  const std::size_t last = changed.new_end;
  TSInputEdit edit{};
  edit.start_byte = static_cast<std::uint32_t>(first);
  edit.old_end_byte = edit.new_end_byte = static_cast<std::uint32_t>(last);
  const TextPoint start = point_at_offset(old_text, first);
  const TextPoint end = point_at_offset(old_text, last);
  edit.start_point = TSPoint{start.line, start.column};
  edit.old_end_point = edit.new_end_point = TSPoint{end.line, end.column};
  ts_tree_edit(tree, &edit);
  TSTree* reparsed = parse_text(parser, tree, text);
  ts_tree_delete(tree);
  return reparsed;
}

// Steps a repair until its field, parsed alone in a module, holds no error
// node. False when the field read alone had no error and no missing node
// at all: it needs no repair.
bool repair_alone(TSParser* parser, FieldRepair& repair) {
  TSTree* tree = nullptr;
  std::string wrapped;
  bool needed = false;
  for (int step = 0;; ++step) {
    std::string next = std::string(ALONE_PREFIX) + repair.bytes(false) + std::string(ALONE_SUFFIX);
    tree = tree ? reparse_changed(parser, tree, wrapped, next) : parse_text(parser, nullptr, next);
    wrapped = std::move(next);
    if (!tree) return true;
    const auto prefix = static_cast<std::uint32_t>(ALONE_PREFIX.size());
    TreeErrors errors = errors_in(ts_tree_root_node(tree), 0, static_cast<std::uint32_t>(wrapped.size()));
    needed = needed || errors.first_error || !errors.made_up.empty();
    if (!errors.first_error || step == ALONE_STEPS) break;
    // In the document's offsets, within the field.
    auto in_field = [&](std::uint32_t at) {
      return std::clamp(at < prefix ? repair.start() : at - prefix + repair.start(), repair.start(),
                        std::max(repair.start(), repair.end() - 1));
    };
    const ByteSpan error{in_field(errors.first_error->start), in_field(errors.first_error->end)};
    if (!repair.step(error)) break;
  }
  ts_tree_delete(tree);
  return needed;
}

// The lines of a proposal `bytes` (of a field starting at `field_start` in
// `text`) that hold every byte it changes: from a line start to a line end,
// extended by whole lines until the parentheses in them balance, so that
// they read as body items. Empty when they do not balance within reach.
struct ChangedLines {
  std::size_t from = 0;   // into bytes
  std::size_t to = 0;
  std::size_t first = 0;  // the first byte the proposal changes
};

std::optional<ChangedLines> changed_lines(std::string_view bytes, std::string_view text, std::size_t field_start) {
  constexpr std::size_t REACH = 16 * 1024;
  const TextDifference changed = text_difference(text.substr(field_start, bytes.size()), bytes);
  if (changed.start == changed.new_end) return std::nullopt;
  const std::size_t first = changed.start;
  const std::size_t last = changed.new_end;
  ChangedLines lines;
  lines.first = first;
  const std::size_t newline = bytes.rfind('\n', first);
  if (newline == std::string_view::npos) return std::nullopt;
  lines.from = newline + 1;
  lines.to = bytes.find('\n', last);
  if (lines.to == std::string_view::npos) return std::nullopt;
  // The depth of the lines' parentheses (outside strings, comments and
  // annotations): the lowest it falls to and where it ends.
  auto depths = [&](std::size_t from, std::size_t to) {
    long depth = 0;
    long lowest = 0;
    for_each_token(bytes.substr(from, to - from), [&](const Token& token) {
      if (token.kind == TokenKind::Open) {
        ++depth;
      } else if (token.kind == TokenKind::Close) {
        lowest = std::min(lowest, --depth);
      }
    });
    return std::pair<long, long>{lowest, depth};
  };
  while (true) {
    const auto [lowest, depth] = depths(lines.from, lines.to);
    if (lowest == 0 && depth == 0) return lines;
    if (lines.to - lines.from > REACH) return std::nullopt;
    if (lowest < 0) {
      // Lines of a body item begun above.
      if (lines.from == 0) return std::nullopt;
      const std::size_t above = lines.from - 1 == 0 ? std::string_view::npos : bytes.rfind('\n', lines.from - 2);
      if (above == std::string_view::npos) return std::nullopt;
      lines.from = above + 1;
    } else {
      const std::size_t below = bytes.find('\n', lines.to + 1);
      if (below == std::string_view::npos) return std::nullopt;
      lines.to = below;
    }
  }
}

// Steps the repair of a field too large to be parsed alone on what the
// parser cannot read in the lines its proposal changes, parsed alone in a
// function; stops where those lines read, or where the parser fails before
// the first byte the proposal changes (the lines do not read alone there).
// The analysis text's parse still decides what the field needs.
void repair_changed_lines(TSParser* parser, FieldRepair& repair, std::string_view text) {
  constexpr std::string_view PREFIX = "(module (func\n";
  constexpr std::string_view SUFFIX = "\n))";
  TSTree* tree = nullptr;
  std::string wrapped;
  for (int step = 0; step < ALONE_STEPS; ++step) {
    const std::string bytes = repair.bytes(false);
    const std::optional<ChangedLines> lines = changed_lines(bytes, text, repair.start());
    if (!lines) break;
    std::string next = std::string(PREFIX);
    next.append(bytes, lines->from, lines->to - lines->from);
    next += SUFFIX;
    if (tree && next.size() == wrapped.size()) {
      tree = reparse_changed(parser, tree, wrapped, next);
    } else {
      if (tree) ts_tree_delete(tree);
      tree = parse_text(parser, nullptr, next);
    }
    wrapped = std::move(next);
    if (!tree) return;
    const std::optional<ByteSpan> error =
        errors_in(ts_tree_root_node(tree), 0, static_cast<std::uint32_t>(wrapped.size())).first_error;
    if (!error) break;
    const std::size_t prefix = PREFIX.size();
    const std::size_t length = lines->to - lines->from;
    if (error->start < prefix || error->start >= prefix + length) break;
    const auto in_field = [&](std::uint32_t at) {
      return static_cast<std::uint32_t>(repair.start() + lines->from + std::min<std::size_t>(at - prefix, length));
    };
    if (!repair.in_typed_tail(in_field(error->start))) break;
    if (!repair.step(ByteSpan{in_field(error->start), std::max(in_field(error->start), in_field(error->end))})) break;
  }
  if (tree) ts_tree_delete(tree);
}

// The fields of the layout, in text order.
std::vector<const LayoutField*> all_fields(const FieldLayout& layout) {
  std::vector<const LayoutField*> fields;
  for (const LayoutModule& module : layout.modules)
    for (const LayoutField& field : module.fields) fields.push_back(&field);
  return fields;
}

// What one parse of the analysis text shows of every field: the fields that
// hold an error node or a missing node (indices into `fields`), and the
// first error node of each.
struct FieldErrors {
  std::vector<std::size_t> fields;
  std::vector<std::optional<ByteSpan>> first_error;
};

// The fields in which an error node or a missing node starts; with
// `touched`, every field such a node's bytes touch.
FieldErrors field_errors(TSNode root, const std::vector<const LayoutField*>& fields, bool touched = false) {
  FieldErrors found;
  found.first_error.resize(fields.size());
  std::vector<bool> marked(fields.size(), false);
  auto mark = [&](std::uint32_t from, std::uint32_t to, std::optional<ByteSpan> error) {
    if (!touched) to = from;
    auto first = std::upper_bound(fields.begin(), fields.end(), from,
                                  [](std::uint32_t at, const LayoutField* f) { return at < f->start; });
    if (first != fields.begin()) --first;
    for (auto it = first; it != fields.end() && (*it)->start <= to; ++it) {
      const LayoutField& field = **it;
      if (std::max(field.end, field.limit) < from) continue;
      const std::size_t i = static_cast<std::size_t>(it - fields.begin());
      if (!marked[i]) {
        marked[i] = true;
        found.fields.push_back(i);
      }
      if (error && !found.first_error[i]) found.first_error[i] = error;
    }
  };
  for_each_error(root, 0, std::numeric_limits<std::uint32_t>::max(), [&](TSNode node) {
    const std::uint32_t start = ts_node_start_byte(node);
    const std::uint32_t end = ts_node_end_byte(node);
    if (ts_node_is_missing(node)) mark(start, start, std::nullopt);
    else mark(start, std::max(start, end - (end > start ? 1 : 0)), ByteSpan{start, end});
  });
  std::sort(found.fields.begin(), found.fields.end());
  return found;
}

// The ")" of a module that a later module or command ends right after its
// last field, with no blank between to write it in: the field's last part
// (its last expression or word) makes way for the field's ")" and the
// module's. The patch, and what the analysis keeps of the field.
struct ModuleCloser {
  TextPatch patch;
  RepairedField field;
};

std::optional<ModuleCloser> module_closer_in_field(std::string_view text, const LayoutField& field) {
  if (field.unclosed()) return std::nullopt;
  std::optional<std::uint32_t> last_part;
  int depth = 0;
  for (Token token = next_token(text, field.start); token.kind != TokenKind::End && token.start < field.end;
       token = next_token(text, token.end)) {
    if (token.kind == TokenKind::Open) {
      if (depth == 1) last_part = static_cast<std::uint32_t>(token.start);
      ++depth;
    } else if (token.kind == TokenKind::Close) {
      --depth;
    } else if (token.kind == TokenKind::Code && depth == 1 && token.start >= field.keyword_end) {
      last_part = static_cast<std::uint32_t>(token.start);
    }
  }
  if (!last_part) return std::nullopt;
  std::string bytes(text.substr(*last_part, field.end - *last_part));
  blank_bytes(bytes, 0, bytes.size());
  std::vector<std::size_t> slots;
  for (std::size_t i = 0; i < bytes.size() && slots.size() < 2; ++i)
    if (bytes[i] == ' ') slots.push_back(i);
  if (slots.size() < 2) return std::nullopt;
  for (std::size_t slot : slots) bytes[slot] = ')';
  ModuleCloser closer{TextPatch{*last_part, std::move(bytes)}, RepairedField{}};
  closer.field.start = field.start;
  closer.field.end = *last_part + static_cast<std::uint32_t>(slots.front()) + 1;
  closer.field.cut = *last_part;
  return closer;
}

}  // namespace

AnalysisParse parse_for_analysis(TSParser* parser, std::string_view text, const TSTree* old_tree,
                                 const FieldRecovery* old_recovery, const ParenthesesIndex* parentheses) {
  AnalysisParse parse;
  std::span<const TextPatch> before;
  if (old_recovery) before = old_recovery->patches;
  const bool balanced =
      parentheses ? parentheses_balance(*parentheses) : parentheses_balance(index_parentheses(text));

  // A text whose parentheses balance is parsed as it stands; one that the
  // parser reads whole needs nothing more.
  TSTree* tree = nullptr;
  std::vector<TextPatch> patches;
  if (balanced || text.size() > std::numeric_limits<std::uint32_t>::max()) {
    tree = parse_patched(parser, old_tree, text, before, {}, text);
    if (!tree || !ts_node_has_error(ts_tree_root_node(tree)) || text.size() > std::numeric_limits<std::uint32_t>::max()) {
      parse.tree = tree;
      return parse;
    }
  }
  const FieldLayout layout = read_field_layout(text, balanced);
  if (layout.too_deep) {
    if (!tree) tree = parse_patched(parser, old_tree, text, before, {}, text);
    parse.tree = tree;
    return parse;
  }

  const std::vector<const LayoutField*> fields = all_fields(layout);
  std::vector<std::unique_ptr<FieldRepair>> repairs(fields.size());
  std::vector<bool> checked(fields.size(), false);
  // The commands of a script (forms beside its modules that are no fields)
  // are left as the parser reads them.
  const bool script = std::any_of(layout.modules.begin(), layout.modules.end(),
                                  [](const LayoutModule& module) { return module.wrapped; });
  for (const LayoutModule& module : layout.modules) {
    if (module.wrapped || !script) continue;
    for (const LayoutField& field : module.fields) {
      if (is_field_keyword(keyword_after(text, field.start))) continue;
      const auto at = std::find(fields.begin(), fields.end(), &field);
      checked[static_cast<std::size_t>(at - fields.begin())] = true;
    }
  }
  // Repairs the field alone (when it is small enough), or starts its repair.
  auto repair = [&](std::size_t i, std::optional<ByteSpan> error) {
    if (!repairs[i]) {
      if (checked[i] && !fields[i]->unclosed()) return false;
      checked[i] = true;
      auto started = std::make_unique<FieldRepair>(text, *fields[i]);
      const bool small = started->end() - started->start() <= ALONE_LIMIT;
      if (small && !repair_alone(parser, *started) && !fields[i]->unclosed()) return false;
      if (!small) repair_changed_lines(parser, *started, text);
      repairs[i] = std::move(started);
      return true;
    }
    return error && repairs[i]->step(*error);
  };
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i]->unclosed()) repair(i, std::nullopt);
  if (tree) {
    // The fields in which the parser met an error; those it read past, when
    // it met none inside a field.
    FieldErrors errors = field_errors(ts_tree_root_node(tree), fields);
    if (errors.fields.empty()) errors = field_errors(ts_tree_root_node(tree), fields, true);
    for (std::size_t i : errors.fields) repair(i, std::nullopt);
  }

  const std::vector<ByteSpan> strays = stray_runs(text, layout);
  // The modules whose ")" the analysis text writes, and the fields that
  // make room for it.
  std::vector<ByteSpan> ended_modules;
  std::vector<RepairedField> room_fields;
  auto build_patches = [&] {
    ended_modules.clear();
    room_fields.clear();
    std::vector<TextPatch> built;
    for (const std::unique_ptr<FieldRepair>& r : repairs) {
      if (!r) continue;
      std::string bytes = r->bytes(true);
      if (bytes != text.substr(r->start(), bytes.size())) built.push_back(TextPatch{r->start(), std::move(bytes)});
    }
    for (const LayoutModule& module : layout.modules) {
      // A module that another one ends, after its last closed field.
      if (!module.close || module.close->limit <= module.close->at) continue;
      std::size_t at = module.close->at;
      while (at < module.close->limit && text[at] != ' ' && text[at] != '\t') ++at;
      if (at < module.close->limit) {
        built.push_back(TextPatch{static_cast<std::uint32_t>(at), ")"});
      } else {
        // None between: in the last field, unless its repair writes there.
        if (module.fields.empty()) continue;
        const auto last = std::find(fields.begin(), fields.end(), &module.fields.back());
        if (last == fields.end() || repairs[static_cast<std::size_t>(last - fields.begin())]) continue;
        std::optional<ModuleCloser> closer = module_closer_in_field(text, module.fields.back());
        if (!closer) continue;
        built.push_back(std::move(closer->patch));
        room_fields.push_back(std::move(closer->field));
      }
      ended_modules.push_back(ByteSpan{module.start, module.keyword_end});
    }
    for (const ByteSpan& stray : strays) built.push_back(blank_patch(text, stray));
    std::sort(built.begin(), built.end(), [](const TextPatch& a, const TextPatch& b) { return a.start < b.start; });
    return built;
  };

  // Parses the analysis text until every field stands: a field whose
  // repair the whole text still reads with an error takes a further step.
  std::string analysed;
  std::vector<TextPatch> parsed_patches;  // those `tree` was parsed with
  for (int round = 0; round < ROUNDS; ++round) {
    patches = build_patches();
    // A repair that changed no byte (one started on the last parse, which
    // read its field alone without an error) steps on the error this parse
    // met in its field.
    const bool unchanged =
        tree && patches.size() == parsed_patches.size() &&
        std::equal(patches.begin(), patches.end(), parsed_patches.begin(),
                   [](const TextPatch& a, const TextPatch& b) { return a.start == b.start && a.bytes == b.bytes; });
    if (!unchanged) {
      analysed = apply_patches(text, patches);
      TSTree* next = tree ? parse_patched(parser, tree, text, parsed_patches, patches, analysed)
                          : parse_patched(parser, old_tree, text, before, patches, analysed);
      if (tree) ts_tree_delete(tree);
      tree = next;
      parsed_patches = patches;
      if (!tree) break;
    }
    FieldErrors errors = field_errors(ts_tree_root_node(tree), fields);
    // An error node that starts before every field (one the parser made of
    // a whole module): the fields it holds are read alone, those not read
    // yet (where in them the parser failed it does not tell).
    if (errors.fields.empty()) {
      errors = field_errors(ts_tree_root_node(tree), fields, true);
      std::fill(errors.first_error.begin(), errors.first_error.end(), std::nullopt);
    }
    bool stepped = false;
    for (std::size_t i : errors.fields) {
      if (!repairs[i] && checked[i]) continue;
      stepped = repair(i, errors.first_error[i]) || stepped;
    }
    if (!stepped) break;
  }

  FieldRecovery recovery;
  recovery.patches = std::move(patches);
  recovery.strays = strays;
  if (tree) {
    const TSNode root = ts_tree_root_node(tree);
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (!repairs[i]) continue;
      const FieldRepair& r = *repairs[i];
      const TreeErrors errors = errors_in(root, r.start(), std::max(r.end(), r.start() + 1));
      recovery.fields.push_back(r.record(errors.made_up));
    }
  }
  if (!room_fields.empty()) {
    recovery.fields.insert(recovery.fields.end(), room_fields.begin(), room_fields.end());
    std::sort(recovery.fields.begin(), recovery.fields.end(),
              [](const RepairedField& a, const RepairedField& b) { return a.start < b.start; });
  }
  for (const LayoutModule& module : layout.modules)
    if (module.open_at_end) recovery.open_modules.push_back(ByteSpan{module.start, module.end});
  recovery.ended_modules = std::move(ended_modules);

  parse.tree = tree;
  if (recovery.fields.empty() && recovery.strays.empty() && recovery.open_modules.empty() && recovery.patches.empty())
    return parse;
  parse.recovered_text = recovery.patches.empty() ? std::string(text) : std::move(analysed);
  parse.recovery = std::make_shared<const FieldRecovery>(std::move(recovery));
  return parse;
}

}  // namespace quarnel
