#include "tree_sitter_bindings/analysis_parse.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "tree_sitter_bindings/parser.h"
#include "utils/position.h"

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

// Whether a module field, or a module, of the tree starts at `offset` where
// it belongs (a module field in a module or at the top, a module at the
// top), outside any "ERROR" node.
bool starts_field(TSNode root, std::uint32_t offset) {
  TSNode node = ts_node_descendant_for_byte_range(root, offset, offset + 1);
  while (!ts_node_is_null(node) && ts_node_start_byte(node) == offset) {
    std::string_view kind = ts_node_type(node);
    if (kind == "ERROR") return false;
    if (kind == "module_field" || kind == "module") {
      TSNode parent = ts_node_parent(node);
      if (ts_node_is_null(parent)) return false;
      std::string_view outer = ts_node_type(parent);
      return outer == "ROOT" || (kind == "module_field" && outer == "module");
    }
    node = ts_node_parent(node);
  }
  return false;
}

FieldCut deeper(FieldCut cut) { return cut == FieldCut::Expressions ? FieldCut::Header : FieldCut::Whole; }

// Fields up to this size are tried alone before the document is parsed.
constexpr std::size_t ALONE_LIMIT = 64 * 1024;

// Whether an unclosed field, as the analysis text `analysed` keeps it,
// stands when parsed alone: in a module, followed by a field, which must
// start where it is put. A field that fails alone is cut further before the
// document is parsed, which spares a parse in which the field swallows the
// rest of the document.
bool stands_alone(TSParser* parser, std::string_view analysed, const UnclosedField& field) {
  std::string alone = "(module\n";
  alone.append(analysed.substr(field.start, field.next_field - field.start));
  const auto sentinel = static_cast<std::uint32_t>(alone.size());
  alone.append("(func))");
  TSTree* tree = parse_text(parser, nullptr, alone);
  const bool stands = tree && starts_field(ts_tree_root_node(tree), sentinel);
  if (tree) ts_tree_delete(tree);
  return stands;
}

// The recovery with every field whose cut keeps expressions that do not
// stand alone cut further. `analysed` is left holding the text with the
// returned recovery's patches applied, or empty when it was not made.
FieldRecovery tried_alone(TSParser* parser, std::string_view text, FieldRecovery recovery, std::string& analysed) {
  if (recovery.unclosed.empty()) return recovery;
  analysed = apply_patches(text, recovery.patches);
  std::vector<FieldCut> cuts;
  bool deepened = false;
  for (const UnclosedField& field : recovery.unclosed) {
    const bool tried = field.cut == FieldCut::Expressions && field.next_field - field.start <= ALONE_LIMIT;
    const bool stands = !tried || stands_alone(parser, analysed, field);
    cuts.push_back(stands ? field.cut : deeper(field.cut));
    deepened = deepened || !stands;
  }
  if (!deepened) return recovery;
  analysed.clear();
  return recover_fields(text, cuts);
}


}  // namespace

AnalysisParse parse_for_analysis(TSParser* parser, std::string_view text, const TSTree* old_tree,
                                 const FieldRecovery* old_recovery, const ParenthesesIndex* parentheses) {
  AnalysisParse parse;
  FieldRecovery recovery = parentheses && parentheses_balance(*parentheses)
                               ? FieldRecovery{}
                               : tried_alone(parser, text, recover_fields(text), parse.recovered_text);
  std::span<const TextPatch> before;
  if (old_recovery) before = old_recovery->patches;
  if (recovery.patches.empty()) parse.recovered_text.clear();
  else if (parse.recovered_text.empty()) parse.recovered_text = apply_patches(text, recovery.patches);
  std::string_view source = recovery.patches.empty() ? text : std::string_view(parse.recovered_text);

  // The old tree saw the old patches' bytes where the document now may have
  // its own, or new patches: those bytes count as edited too.
  TSTree* base = nullptr;
  if (old_tree && (!before.empty() || !recovery.patches.empty())) {
    base = ts_tree_copy(old_tree);
    record_patch_changes(base, text, before, recovery.patches);
  }
  parse.tree = parse_text(parser, base ? base : old_tree, source);
  if (base) ts_tree_delete(base);

  // What a cut field keeps may still hold text that the parser's error
  // recovery reads with a "(" less, so that the field swallows the next one
  // after all: such fields are cut further, until the next field stands (a
  // field can be cut further twice; a few more rounds let a cut that moves
  // the trouble to a neighbour be followed).
  for (int round = 0; round < 4 && parse.tree && !recovery.unclosed.empty(); ++round) {
    std::vector<FieldCut> cuts;
    bool deepened = false;
    TSNode root = ts_tree_root_node(parse.tree);
    for (const UnclosedField& field : recovery.unclosed) {
      bool stands = field.cut == FieldCut::Whole || starts_field(root, field.next_field);
      cuts.push_back(stands ? field.cut : deeper(field.cut));
      deepened = deepened || !stands;
    }
    if (!deepened) break;
    FieldRecovery cut = recover_fields(text, cuts);
    std::string cut_text = apply_patches(text, cut.patches);
    // From the old tree when there is one: a field that swallowed the next
    // one left nothing after it that the parser could reuse.
    TSTree* edited = ts_tree_copy(old_tree ? old_tree : parse.tree);
    record_patch_changes(edited, text, old_tree ? before : std::span<const TextPatch>(recovery.patches), cut.patches);
    TSTree* reparsed = parse_text(parser, edited, cut_text);
    ts_tree_delete(edited);
    ts_tree_delete(parse.tree);
    parse.tree = reparsed;
    recovery = std::move(cut);
    parse.recovered_text = std::move(cut_text);
  }
  if (!recovery.patches.empty()) parse.recovery = std::make_shared<const FieldRecovery>(std::move(recovery));
  return parse;
}

}  // namespace quarnel
