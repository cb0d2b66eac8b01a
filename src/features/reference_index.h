#pragma once

// The reference sites of one version of a document, found by one walk of its
// tree (for_each_reference_site) and kept, so that a search for the
// references of a symbol looks only at the sites that can name it: the sites
// of its space that bear its name or its number, and for a local, a parameter
// or a label the sites of that space within its function. The index keeps no
// node of the tree: sites are byte spans and ranges, and views into the text,
// which must outlive it.

#include <tree_sitter/api.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "utils/index_kind.h"
#include "utils/position.h"

namespace quarnel {

// A site as the index keeps it.
struct IndexedSite {
  Range range;  // of the site's node, byte columns
  std::uint64_t start_byte = 0;
  std::uint64_t end_byte = 0;
  IndexKind kind = IndexKind::None;  // None for a struct field immediate
  bool field = false;                // a struct field immediate
  // A struct field immediate: its entry in `field_types`. A label depth: its
  // entry in `label_targets`, or NO_DETAIL when the depth counts past the
  // outermost block. Otherwise NO_DETAIL.
  std::uint32_t detail = NO_DETAIL;

  static constexpr std::uint32_t NO_DETAIL = UINT32_MAX;
};

// The block a label depth counts to, as the walk saw it.
struct LabelTarget {
  std::optional<std::string_view> name;
  std::uint32_t row = 0;
  std::uint64_t start_byte = 0;
};

// The site's word: a "$" name as written, or a number.
std::string_view site_word(const IndexedSite& site, std::string_view text);

class ReferenceIndex {
 public:
  // Sites in the walk's order; a site's number is its position here.
  std::vector<IndexedSite> sites;
  // The text of the type immediate of each struct field immediate.
  std::vector<std::string_view> field_types;
  std::vector<LabelTarget> label_targets;

  // The numbers of the sites of `kind` (of struct field immediates, with
  // `field`) whose word is the "$" name `name`, ascending.
  const std::vector<std::uint32_t>& named(IndexKind kind, bool field, std::string_view name) const;
  // The same for the sites whose word is a number of value `n`.
  const std::vector<std::uint32_t>& numbered(IndexKind kind, bool field, std::uint64_t n) const;
  // The numbers of the local and label sites of `kind` that start in
  // [begin, end), ascending.
  std::vector<std::uint32_t> scoped(IndexKind kind, std::uint64_t begin, std::uint64_t end) const;

  friend ReferenceIndex build_reference_index(TSNode root, std::string_view text);

 private:
  struct NameKey {
    std::uint8_t space = 0;
    std::string_view name;
    bool operator==(const NameKey&) const = default;
  };
  struct NumberKey {
    std::uint8_t space = 0;
    std::uint64_t n = 0;
    bool operator==(const NumberKey&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const NameKey& key) const;
    std::size_t operator()(const NumberKey& key) const;
  };
  static std::uint8_t space_of(IndexKind kind, bool field);

  std::unordered_map<NameKey, std::vector<std::uint32_t>, KeyHash> by_name_;
  std::unordered_map<NumberKey, std::vector<std::uint32_t>, KeyHash> by_number_;
  // The local and label sites, by start byte (then number).
  std::vector<std::uint32_t> scoped_;
};

// Every reference site at or below `root`.
ReferenceIndex build_reference_index(TSNode root, std::string_view text);

// A document's index, built on first use by whichever thread asks first and
// kept; safe to share between threads.
class LazyReferenceIndex {
 public:
  const ReferenceIndex& get(TSNode root, std::string_view text) const {
    std::call_once(once_, [&] { index_ = build_reference_index(root, text); });
    return index_;
  }

 private:
  mutable std::once_flag once_;
  mutable ReferenceIndex index_;
};

}  // namespace quarnel
