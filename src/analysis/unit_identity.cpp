/*
 * Matches each unit of the new text to the previous unit with the same text, if any. Units wholly
 * before the change keep their offset, and units wholly after it are shifted back by the change's
 * size; both are found by binary search on start and length, without hashing their bytes. Every
 * other error-free unit is fingerprinted and looked up by key and length among the previous units
 * the change overlapped, or among all of them when the change is unknown. `previous` must be
 * sorted by start.
 */
#include "analysis/unit_identity.h"

#include <algorithm>
#include <unordered_map>

#include "utils/fingerprint.h"

namespace quarnel {

namespace {

std::uint64_t text_key(std::string_view bytes) { return Fingerprint().add(bytes).value(); }

// The previous unit that starts at `start` and is `length` bytes long.
std::optional<std::size_t> unit_at(std::span<const UnitText> previous, std::uint64_t start, std::uint64_t length) {
  // The binary search relies on `previous` being sorted by start. A match must agree on both start
  // and length.
  auto it = std::lower_bound(previous.begin(), previous.end(), start,
                             [](const UnitText& unit, std::uint64_t at) { return unit.start < at; });
  if (it == previous.end() || it->start != start || it->length != length) return std::nullopt;
  return static_cast<std::size_t>(it - previous.begin());
}

struct KeyHash {
  std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& k) const { return k.first ^ (k.second * 31); }
};

}  // namespace

std::vector<UnitIdentity> identify_units(std::span<const TSNode> units, std::string_view text,
                                         std::span<const UnitText> previous,
                                         const std::optional<TextDifference>& change) {
  std::vector<UnitIdentity> out(units.size());
  std::vector<std::size_t> read;  // the units whose text is read
  for (std::size_t i = 0; i < units.size(); ++i) {
    UnitIdentity& id = out[i];
    const std::uint32_t start = ts_node_start_byte(units[i]);
    const std::uint32_t end = ts_node_end_byte(units[i]);
    id.text = UnitText{start, ts_node_start_point(units[i]), end - start, 0, ts_node_has_error(units[i])};
    if (change && !id.text.error) {
      std::optional<std::size_t> same;
      // Example: a change from 100 with old_end 120 and new_end 130 moves a unit at 150 of length
      // 20 back to 140 in the previous text.
      if (end <= change->start) same = unit_at(previous, start, end - start);
      else if (start >= change->new_end)
        same = unit_at(previous, start - change->new_end + change->old_end, end - start);
      // A previous unit with an error is never taken; the unit then falls through and is
      // fingerprinted.
      if (same && !previous[*same].error) {
        id.text.key = previous[*same].key;
        id.previous = same;
        continue;
      }
    }
    // Units with a syntax error still get a key but are never looked up.
    id.text.key = text_key(text.substr(start, end - start));
    if (!id.text.error) read.push_back(i);
  }
  if (read.empty() || previous.empty()) return out;
  // The units read are looked up among the previous units the change
  // touched, or among all of them when the change is not known.
  std::size_t first = 0;
  std::size_t last = previous.size();
  if (change) {
    // `first` is the first previous unit whose end reaches change->start; `last` is one past the
    // final unit starting at or before old_end.
    first = static_cast<std::size_t>(
        std::lower_bound(previous.begin(), previous.end(), change->start,
                         [](const UnitText& unit, std::uint64_t at) { return unit.start + unit.length < at; }) -
        previous.begin());
    last = static_cast<std::size_t>(
        std::upper_bound(previous.begin(), previous.end(), change->old_end,
                         [](std::uint64_t at, const UnitText& unit) { return at < unit.start; }) -
        previous.begin());
  }
  if (last <= first) return out;
  std::unordered_map<std::pair<std::uint64_t, std::uint64_t>, std::size_t, KeyHash> by_text;
  by_text.reserve(last - first);
  for (std::size_t j = first; j < last; ++j)
    if (!previous[j].error) by_text.emplace(std::pair{previous[j].key, previous[j].length}, j);
  for (std::size_t i : read) {
    auto it = by_text.find({out[i].text.key, out[i].text.length});
    if (it != by_text.end()) out[i].previous = it->second;
  }
  return out;
}

}  // namespace quarnel
