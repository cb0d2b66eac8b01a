#include "features/reference_index.h"

#include <algorithm>
#include <functional>

#include "features/reference_sites.h"
#include "parser/literals.h"
#include "utils/node.h"
#include "utils/text.h"

namespace quarnel {

namespace {

const std::vector<std::uint32_t> NO_SITES;

}  // namespace

std::string_view site_word(const IndexedSite& site, std::string_view text) {
  const std::size_t start = std::min<std::size_t>(site.start_byte, text.size());
  const std::size_t end = std::clamp<std::size_t>(site.end_byte, start, text.size());
  return trim(text.substr(start, end - start));
}

std::uint8_t ReferenceIndex::space_of(IndexKind kind, bool field) {
  return field ? 0xFF : static_cast<std::uint8_t>(kind);
}

std::size_t ReferenceIndex::KeyHash::operator()(const NameKey& key) const {
  return std::hash<std::string_view>()(key.name) * 31 + key.space;
}

std::size_t ReferenceIndex::KeyHash::operator()(const NumberKey& key) const {
  return std::hash<std::uint64_t>()(key.n) * 31 + key.space;
}

const std::vector<std::uint32_t>& ReferenceIndex::named(IndexKind kind, bool field, std::string_view name) const {
  auto found = by_name_.find(NameKey{space_of(kind, field), name});
  return found == by_name_.end() ? NO_SITES : found->second;
}

const std::vector<std::uint32_t>& ReferenceIndex::numbered(IndexKind kind, bool field, std::uint64_t n) const {
  auto found = by_number_.find(NumberKey{space_of(kind, field), n});
  return found == by_number_.end() ? NO_SITES : found->second;
}

std::vector<std::uint32_t> ReferenceIndex::scoped(IndexKind kind, std::uint64_t begin, std::uint64_t end) const {
  auto first = std::lower_bound(scoped_.begin(), scoped_.end(), begin,
                                [&](std::uint32_t site, std::uint64_t at) { return sites[site].start_byte < at; });
  std::vector<std::uint32_t> found;
  for (auto it = first; it != scoped_.end() && sites[*it].start_byte < end; ++it)
    if (sites[*it].kind == kind) found.push_back(*it);
  std::sort(found.begin(), found.end());
  return found;
}

ReferenceIndex build_reference_index(TSNode root, std::string_view text) {
  ReferenceIndex index;
  for_each_reference_site(root, text, std::nullopt, [&](const ReferenceSite& site) {
    const auto number = static_cast<std::uint32_t>(index.sites.size());
    IndexedSite record{node_range(site.node), ts_node_start_byte(site.node), ts_node_end_byte(site.node), site.kind,
                       site.field_of.has_value()};
    const std::string_view word = site_word(record, text);
    std::optional<std::uint64_t> n;
    if (!word.starts_with('$')) n = parse_int_literal(word);
    if (site.field_of) {
      record.detail = static_cast<std::uint32_t>(index.field_types.size());
      index.field_types.push_back(trim(node_text(*site.field_of, text)));
    } else if (site.kind == IndexKind::Label && n && *n < site.labels.size()) {
      const LabelEntry& block = site.labels[site.labels.size() - 1 - *n];
      record.detail = static_cast<std::uint32_t>(index.label_targets.size());
      index.label_targets.push_back(LabelTarget{block.name, block.row, block.start_byte});
    }
    const std::uint8_t space = ReferenceIndex::space_of(record.kind, record.field);
    if (!n) {
      if (word.starts_with('$')) index.by_name_[{space, word}].push_back(number);
    } else {
      index.by_number_[{space, *n}].push_back(number);
    }
    if (!record.field && (record.kind == IndexKind::Local || record.kind == IndexKind::Label))
      index.scoped_.push_back(number);
    index.sites.push_back(record);
  });
  std::stable_sort(index.scoped_.begin(), index.scoped_.end(), [&](std::uint32_t a, std::uint32_t b) {
    return index.sites[a].start_byte < index.sites[b].start_byte;
  });
  return index;
}

}  // namespace quarnel
