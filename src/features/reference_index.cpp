/*
 * Builds and searches the reference index of one document version. build_piece walks one subtree
 * once through for_each_reference_site and stores every site relative to that subtree's start.
 * With each piece it keeps sorted lookup keys and a byte-ordered list of local and label sites.
 * PieceCell builds that piece on first use under a once flag. A ReferenceIndex holds one cell per
 * unit, placed at that version's start positions. ready() must run before any search: it finds the
 * module node whose children sit exactly at those places and points each Placed at its built
 * piece, or else falls back to one piece of the whole tree; view() turns the stored relative
 * positions back into positions in the searched text.
 */
#include "features/reference_index.h"

#include <algorithm>
#include <functional>

#include "features/reference_sites.h"
#include "parser/literals.h"
#include "utils/node.h"
#include "utils/text.h"

namespace quarnel {

namespace {

// The piece of `node`'s subtree, relative to its start.
SitePiece build_piece(TSNode node, std::string_view text) {
  SitePiece piece;
  const std::uint64_t origin = ts_node_start_byte(node);
  const TSPoint start = ts_node_start_point(node);
  auto relative_byte = [&](std::uint64_t byte) { return static_cast<std::uint32_t>(byte - origin); };
  auto relative_row = [&](std::uint32_t row) { return row - start.row; };
  // Only columns on the subtree's first row are shifted: under a node starting at row 5, column 4,
  // a site at row 5, column 7 is stored as row 0, column 3, while one at row 6, column 7 keeps
  // column 7.
  auto relative_column = [&](std::uint32_t row, std::uint32_t column) {
    return row == start.row ? column - start.column : column;
  };
  // Words are views into `text`, so their offset comes from pointer difference and is then made
  // relative like every other byte.
  auto span_of = [&](std::string_view word) {
    const auto first = static_cast<std::uint64_t>(word.data() - text.data());
    return SitePiece::Span{relative_byte(first), relative_byte(first + word.size())};
  };
  // No offset is given, so every site of the subtree is visited; site.labels is read only inside
  // this call, so the target's row, byte and name span are copied out here.
  for_each_reference_site(node, text, std::nullopt, [&](const ReferenceSite& site) {
    // A site's number is its position in `sites`, which keys and `scoped` refer to.
    const auto number = static_cast<std::uint32_t>(piece.sites.size());
    const Range range = node_range(site.node);
    SitePiece::Site record;
    record.site.range = Range{relative_row(range.start_line), relative_column(range.start_line, range.start_character),
                              relative_row(range.end_line), relative_column(range.end_line, range.end_character)};
    record.site.start_byte = relative_byte(ts_node_start_byte(site.node));
    record.site.end_byte = relative_byte(ts_node_end_byte(site.node));
    record.site.kind = site.kind;
    record.site.field = site.field_of.has_value();
    const std::string_view word = trim(node_text(site.node, text));
    // A "$" name gets no number; any other word gets one only when parse_int_literal reads it, and
    // a word that is neither gets no key below.
    std::optional<std::uint64_t> n;
    if (!word.starts_with('$')) n = parse_int_literal(word);
    if (site.field_of) {
      record.detail = static_cast<std::uint32_t>(piece.field_types.size());
      piece.field_types.push_back(span_of(trim(node_text(*site.field_of, text))));
    } else if (site.kind == IndexKind::Label && n && *n < site.labels.size()) {
      // A depth counts outward from the innermost visible block, the last entry: with three
      // labels, depth 0 picks labels[2] and depth 2 picks labels[0]; depth 3 or more gets no
      // target and keeps NO_DETAIL.
      const LabelEntry& block = site.labels[site.labels.size() - 1 - *n];
      record.detail = static_cast<std::uint32_t>(piece.targets.size());
      SitePiece::Target target{std::nullopt, relative_row(block.row), relative_byte(block.start_byte)};
      if (block.name) target.name = span_of(*block.name);
      piece.targets.push_back(target);
    }
    if (n || word.starts_with('$')) {
      // Field immediates go to space 0xFF whatever their kind, the same value space_of gives, so
      // searches with `field` set find them.
      const std::uint8_t space = record.site.field ? 0xFF : static_cast<std::uint8_t>(record.site.kind);
      // Names are keyed by their hash, so two names with equal hashes share one run of keys; this
      // is how a named search may return a few extra sites.
      piece.keys.push_back(SitePiece::Key{space, n.has_value(), n ? *n : std::hash<std::string_view>()(word), number});
    }
    if (!record.site.field && (record.site.kind == IndexKind::Local || record.site.kind == IndexKind::Label))
      piece.scoped.push_back(number);
    piece.sites.push_back(record);
  });
  // Sorting by the whole tuple puts each space, kind of word and value in one run ordered by site
  // number, which first_key and same_word rely on.
  std::sort(piece.keys.begin(), piece.keys.end());
  // The walk visits an instruction's folded operands before its own immediates, so walk order is
  // not byte order; scoped() needs byte order, and stable_sort keeps walk order for equal starts.
  std::stable_sort(piece.scoped.begin(), piece.scoped.end(), [&](std::uint32_t a, std::uint32_t b) {
    return piece.sites[a].site.start_byte < piece.sites[b].site.start_byte;
  });
  // A piece lives as long as any version that shares it, so spare capacity is released.
  piece.sites.shrink_to_fit();
  piece.keys.shrink_to_fit();
  return piece;
}

// The "module" child of the root whose children are the units at
// `places`, starting exactly there; none when the tree does not have it,
// or has more than comments beside it.
std::optional<TSNode> unit_holder(TSNode root, const std::vector<PiecePlace>& places) {
  // A candidate needs exactly as many children as places, each starting at its place's byte; the
  // child walk stops at the first mismatch.
  auto holds_units = [&](TSNode node) {
    if (ts_node_child_count(node) != places.size()) return false;
    std::size_t i = 0;
    bool same = true;
    for_each_child(node, [&](TSNode child) {
      same = ts_node_start_byte(child) == places[i++].start_byte;
      return same;
    });
    return same;
  };
  // Everything else at the top must be comments, which hold no site (the
  // parser's recovery also leaves skipped text there as an extra node).
  if (ts_node_is_error(root)) return std::nullopt;
  std::optional<TSNode> found;
  bool alone = true;
  for_each_child(root, [&](TSNode child) {
    // Only the first matching module is taken; any other child that is not an extra node, or holds
    // an error, stops the walk and gives none, so a second module also gives none.
    if (!found && node_kind(child) == "module" && holds_units(child)) {
      found = child;
    } else if (!ts_node_is_extra(child) || ts_node_has_error(child)) {
      alone = false;
    }
    return alone;
  });
  if (!alone) return std::nullopt;
  return found;
}

}  // namespace

std::string_view site_word(const IndexedSite& site, std::string_view text) {
  // Both ends are clamped into the text and the end is kept at or after the start, so a site past
  // the end of a shorter text yields an empty word.
  const std::size_t start = std::min<std::size_t>(site.start_byte, text.size());
  const std::size_t end = std::clamp<std::size_t>(site.end_byte, start, text.size());
  return trim(text.substr(start, end - start));
}

const SitePiece& PieceCell::get(TSNode node, std::string_view text) const {
  // The piece is built from the first caller's node and text only; later calls get it whatever
  // they pass, so every caller must pass a subtree of the same text.
  std::call_once(once_, [&] { piece_ = build_piece(node, text); });
  return piece_;
}

ReferenceIndex::ReferenceIndex() = default;

ReferenceIndex::ReferenceIndex(std::vector<PiecePlace> places) : per_unit_(true) {
  pieces_.reserve(places.size());
  // Each unit starts with an empty cell that nothing has built yet.
  for (const PiecePlace& place : places) pieces_.push_back(Placed{std::make_shared<const PieceCell>(), place});
}

ReferenceIndex::ReferenceIndex(const ReferenceIndex& previous, std::size_t previous_units,
                               std::vector<PiecePlace> places, std::span<const std::optional<std::size_t>> same)
    : per_unit_(true) {
  // Cells are reused only when `previous` was made per unit with exactly `previous_units` pieces.
  // Example: with same[2] = 1, unit 2 takes previous piece 1's cell, while a unit whose entry is
  // unset or points past the previous pieces gets a new cell.
  const bool share = previous.per_unit_ && previous.pieces_.size() == previous_units;
  pieces_.reserve(places.size());
  for (std::size_t i = 0; i < places.size(); ++i) {
    const bool shared = share && i < same.size() && same[i] && *same[i] < previous.pieces_.size();
    pieces_.push_back(Placed{shared ? previous.pieces_[*same[i]].cell : std::make_shared<const PieceCell>(), places[i]});
  }
}

const ReferenceIndex& ReferenceIndex::ready(TSNode root, std::string_view text) const {
  // Runs once per index; later calls from any thread wait for the first and then return the same
  // state. The default-built index has per_unit_ false and always takes the whole-tree path.
  std::call_once(ready_, [&] {
    std::optional<TSNode> holder;
    if (per_unit_) holder = unit_holder(root, places());
    if (!holder) {
      // One piece of the whole tree stands in when the units are not found
      // (which the tree of the state that placed them never does).
      whole_.emplace(Placed{std::make_shared<const PieceCell>(),
                            PiecePlace{ts_node_start_byte(root), ts_node_start_point(root)}});
      whole_->piece = &whole_->cell->get(root, text);
      return;
    }
    std::size_t i = 0;
    // unit_holder proved the holder has exactly one child per piece, starting at the pieces'
    // places in order, so i stays within pieces_.
    for_each_child(*holder, [&](TSNode unit) {
      pieces_[i].piece = &pieces_[i].cell->get(unit, text);
      ++i;
    });
  });
  return *this;
}

std::vector<PiecePlace> ReferenceIndex::places() const {
  std::vector<PiecePlace> places;
  places.reserve(pieces_.size());
  for (const Placed& placed : pieces_) places.push_back(placed.place);
  return places;
}

std::uint64_t ReferenceIndex::name_hash(std::string_view name) { return std::hash<std::string_view>()(name); }

std::uint8_t ReferenceIndex::space_of(IndexKind kind, bool field) {
  return field ? 0xFF : static_cast<std::uint8_t>(kind);
}

// The binary search needs the searched pieces ordered by start byte, as units in document order
// are.
std::size_t ReferenceIndex::pieces_before(std::uint64_t end) const {
  return static_cast<std::size_t>(
      std::lower_bound(searched().begin(), searched().end(), end,
                       [](const Placed& placed, std::uint64_t at) { return placed.place.start_byte < at; }) -
      searched().begin());
}

std::vector<std::uint32_t>::const_iterator ReferenceIndex::first_scoped(const SitePiece& piece, std::uint64_t begin) {
  // `begin` is relative to the piece: scoped() passes begin minus the piece's origin, or 0 when
  // the piece starts after it.
  return std::lower_bound(piece.scoped.begin(), piece.scoped.end(), begin, [&](std::uint32_t site, std::uint64_t at) {
    return piece.sites[site].site.start_byte < at;
  });
}

std::vector<SitePiece::Key>::const_iterator ReferenceIndex::first_key(const std::vector<SitePiece::Key>& keys,
                                                                      const SitePiece::Key& key) {
  // The probe key has site 0, so lower_bound lands on the first key of the word's run.
  return std::lower_bound(keys.begin(), keys.end(), key);
}

SiteView ReferenceIndex::view(const Placed& placed, std::uint32_t number, std::string_view text) const {
  const SitePiece& piece = *placed.piece;
  const SitePiece::Site& record = piece.sites[number];
  const std::uint64_t origin = placed.place.start_byte;
  const TSPoint start = placed.place.start;
  auto row = [&](std::uint32_t relative) { return relative + start.row; };
  // Only relative row 0 gets the piece's start column added back, undoing what build_piece did.
  auto column = [&](std::uint32_t relative_row, std::uint32_t column) {
    return relative_row == 0 ? column + start.column : column;
  };
  auto word = [&](const SitePiece::Span& span) {
    // Spans are clamped to the text, so a word past its end comes out short or empty.
    const std::size_t first = std::min<std::size_t>(origin + span.start, text.size());
    return text.substr(first, std::min<std::size_t>(origin + span.end, text.size()) - first);
  };
  SiteView view;
  const Range& r = record.site.range;
  view.site = record.site;
  view.site.range = Range{row(r.start_line), column(r.start_line, r.start_character), row(r.end_line),
                          column(r.end_line, r.end_character)};
  view.site.start_byte += origin;
  view.site.end_byte += origin;
  // A detail is a field type span for a field immediate and a label target for any other site.
  if (record.detail != SitePiece::NO_DETAIL) {
    if (record.site.field) {
      view.field_type = word(piece.field_types[record.detail]);
    } else {
      const SitePiece::Target& target = piece.targets[record.detail];
      LabelTarget& label = view.label.emplace();
      if (target.name) label.name = word(*target.name);
      label.row = row(target.row);
      label.start_byte = origin + target.start_byte;
    }
  }
  return view;
}

std::shared_ptr<const ReferenceIndex> build_reference_index(TSNode root, std::string_view text) {
  // The default constructor makes one piece of the whole tree, and ready() builds it before
  // returning.
  auto index = std::make_shared<const ReferenceIndex>();
  index->ready(root, text);
  return index;
}

}  // namespace quarnel
