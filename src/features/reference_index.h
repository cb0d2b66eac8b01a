#pragma once

// The reference sites of one version of a document, kept so that a search
// for the references of a symbol looks only at the sites that can name it:
// the sites of its space that bear its name or its number, and for a local,
// a parameter or a label the sites of that space within its function.
//
// The sites are kept in pieces, one per unit of a module (a child of the
// node that holds its fields) or one for the whole tree. A piece records its
// sites relative to its subtree's start and is built on the first search
// that needs it, by one walk of that subtree (for_each_reference_site). The
// next version of the document shares the pieces of the units a change left
// alone, placed where the units now start, so that the first search after a
// change inside one function walks that function only. A piece keeps no node
// and no view into a text: every word is read from the text of the version
// that searches.

#include <tree_sitter/api.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <tuple>
#include <vector>

#include "utils/index_kind.h"
#include "utils/position.h"

namespace quarnel {

// A site where it lies in the searched text.
struct IndexedSite {
  Range range;  // of the site's node, byte columns
  std::uint64_t start_byte = 0;
  std::uint64_t end_byte = 0;
  IndexKind kind = IndexKind::None;  // None for a struct field immediate
  bool field = false;                // a struct field immediate
};

// The block a label depth counts to, as the walk saw it.
struct LabelTarget {
  std::optional<std::string_view> name;
  std::uint32_t row = 0;
  std::uint64_t start_byte = 0;
};

// A site with what a search needs to match it.
struct SiteView {
  IndexedSite site;
  // A struct field immediate: the type immediate of its instruction.
  std::string_view field_type;
  // A label depth: the block it counts to; none when the depth counts past
  // the outermost block, or for any other site.
  std::optional<LabelTarget> label;
};

// The site's word: a "$" name as written, or a number.
std::string_view site_word(const IndexedSite& site, std::string_view text);

// The sites of one subtree, relative to its start: bytes from its first
// byte, rows from its first row, and columns on that row from its column.
struct SitePiece {
  struct Site {
    IndexedSite site;
    // A struct field immediate: the span of its type immediate. A label
    // depth: its entry in `targets`. Otherwise NO_DETAIL.
    std::uint32_t detail = NO_DETAIL;
  };
  struct Span {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
  };
  struct Target {
    std::optional<Span> name;
    std::uint32_t row = 0;
    std::uint32_t start_byte = 0;
  };
  // How a search finds a site: its space, and the hash of its "$" name or
  // the value of its number.
  struct Key {
    std::uint8_t space = 0;
    bool number = false;
    std::uint64_t value = 0;
    std::uint32_t site = 0;

    friend bool operator<(const Key& a, const Key& b) {
      return std::tie(a.space, a.number, a.value, a.site) < std::tie(b.space, b.number, b.value, b.site);
    }
  };

  static constexpr std::uint32_t NO_DETAIL = UINT32_MAX;

  std::vector<Site> sites;  // in the walk's order
  std::vector<Span> field_types;
  std::vector<Target> targets;
  std::vector<Key> keys;            // ordered by space, kind of word, value, then site
  std::vector<std::uint32_t> scoped;  // the local and label sites, by start byte
};

// Where a piece's subtree starts in one version of the document.
struct PiecePlace {
  std::uint64_t start_byte = 0;
  TSPoint start{};
};

// One piece, built once by whichever search needs it first; shared between
// the versions of a document whose subtree it describes, and safe to share
// between threads.
class PieceCell {
 public:
  const SitePiece& get(TSNode node, std::string_view text) const;

 private:
  mutable std::once_flag once_;
  mutable SitePiece piece_;
};

class ReferenceIndex {
 public:
  // An index of the whole tree in one piece.
  ReferenceIndex();
  // An index of one piece per unit, placed at `places` (the units in
  // document order).
  explicit ReferenceIndex(std::vector<PiecePlace> places);
  // The index of the next version of a document, in which the units are at
  // `places`: unit i shares piece same[i] of `previous` (a unit of the same
  // text) when set and `previous` has `previous_units` pieces, one per unit;
  // the others get pieces of their own.
  ReferenceIndex(const ReferenceIndex& previous, std::size_t previous_units, std::vector<PiecePlace> places,
                 std::span<const std::optional<std::size_t>> same);

  ReferenceIndex(const ReferenceIndex&) = delete;
  ReferenceIndex& operator=(const ReferenceIndex&) = delete;

  // Builds the pieces that are not built yet from `root`, the tree of
  // `text`, and returns the index; safe to call from several threads.
  const ReferenceIndex& ready(TSNode root, std::string_view text) const;

  // What a ready index finds, in `text` (the text it was made ready with).
  // The sites of `kind` (struct field immediates with `field`) whose word is
  // the "$" name `name` (a few more may come, never fewer).
  template <typename Visit>
  void named(IndexKind kind, bool field, std::string_view name, std::string_view text, Visit&& visit) const {
    for_key(kind, field, false, name_hash(name), text, visit);
  }
  // The sites whose word is a number of value `n`.
  template <typename Visit>
  void numbered(IndexKind kind, bool field, std::uint64_t n, std::string_view text, Visit&& visit) const {
    for_key(kind, field, true, n, text, visit);
  }
  // The local and label sites of `kind` that start in [begin, end).
  template <typename Visit>
  void scoped(IndexKind kind, std::uint64_t begin, std::uint64_t end, std::string_view text, Visit&& visit) const {
    // The pieces that start before `end`, back to the one that holds `begin`.
    const std::span<const Placed> pieces = searched();
    for (std::size_t p = pieces_before(end); p-- > 0;) {
      const Placed& placed = pieces[p];
      const SitePiece& piece = *placed.piece;
      const std::uint64_t origin = placed.place.start_byte;
      for (auto it = first_scoped(piece, begin > origin ? begin - origin : 0); it != piece.scoped.end(); ++it) {
        const IndexedSite& site = piece.sites[*it].site;
        if (origin + site.start_byte >= end) break;
        if (site.kind == kind) visit(view(placed, *it, text));
      }
      if (origin <= begin) break;
    }
  }
  // Every site.
  template <typename Visit>
  void every(std::string_view text, Visit&& visit) const {
    for (const Placed& placed : searched())
      for (std::uint32_t s = 0; s < placed.piece->sites.size(); ++s) visit(view(placed, s, text));
  }

 private:
  struct Placed {
    std::shared_ptr<const PieceCell> cell;
    PiecePlace place;
    mutable const SitePiece* piece = nullptr;  // set by ready()
  };

  static std::uint8_t space_of(IndexKind kind, bool field);
  static std::uint64_t name_hash(std::string_view name);
  // The number of pieces that start before `end`.
  std::size_t pieces_before(std::uint64_t end) const;
  static std::vector<std::uint32_t>::const_iterator first_scoped(const SitePiece& piece, std::uint64_t begin);
  SiteView view(const Placed& placed, std::uint32_t site, std::string_view text) const;

  template <typename Visit>
  void for_key(IndexKind kind, bool field, bool number, std::uint64_t value, std::string_view text,
               Visit& visit) const {
    const SitePiece::Key key{space_of(kind, field), number, value, 0};
    for (const Placed& placed : searched()) {
      const std::vector<SitePiece::Key>& keys = placed.piece->keys;
      for (auto it = first_key(keys, key); it != keys.end() && same_word(*it, key); ++it)
        visit(view(placed, it->site, text));
    }
  }
  static std::vector<SitePiece::Key>::const_iterator first_key(const std::vector<SitePiece::Key>& keys,
                                                               const SitePiece::Key& key);
  static bool same_word(const SitePiece::Key& a, const SitePiece::Key& b) {
    return a.space == b.space && a.number == b.number && a.value == b.value;
  }

  std::vector<PiecePlace> places() const;

  // The pieces of the last ready() call: the whole tree's, or those of the
  // units.
  std::span<const Placed> searched() const {
    return whole_ ? std::span<const Placed>(&*whole_, 1) : std::span<const Placed>(pieces_);
  }

  // With pieces per unit, the units (the children of a "module" node) are
  // found where the pieces are placed.
  bool per_unit_ = false;
  std::vector<Placed> pieces_;
  // Set by ready() when there are no units, or they are not found.
  mutable std::optional<Placed> whole_;
  mutable std::once_flag ready_;
};

// The index of the whole tree below `root` (of `text`), built at once.
std::shared_ptr<const ReferenceIndex> build_reference_index(TSNode root, std::string_view text);

}  // namespace quarnel
