#include "parser/parentheses_index.h"

#include <algorithm>

#include "parser/recovery_tokens.h"

namespace quarnel {

namespace {

// Bytes between two checkpoints, at least.
constexpr std::size_t CHECKPOINT_SPACING = 16 * 1024;

std::size_t furthest(std::size_t a, std::size_t b) {
  return a == NOT_FOUND || b == NOT_FOUND ? NOT_FOUND : std::max(a, b);
}

// Scans the tokens of `text` from the token start `from` with `depth` open,
// appending checkpoints to `index` (the first at `from`). `resume`, called at
// every token start after the first, may end the scan there; it returns
// whether it did. The final depth is set when the scan reaches the end.
template <typename Resume>
void scan(std::string_view text, std::size_t from, std::int64_t depth, ParenthesesIndex& index, Resume&& resume) {
  index.checkpoints.push_back(ParenthesesCheckpoint{from, depth, depth, 0});
  std::size_t pos = from;
  for (;;) {
    if (pos != from) {
      if (resume(pos, depth)) return;
      if (pos >= index.checkpoints.back().offset + CHECKPOINT_SPACING)
        index.checkpoints.push_back(ParenthesesCheckpoint{pos, depth, depth, 0});
    }
    const Token token = next_token(text, pos);
    ParenthesesCheckpoint& current = index.checkpoints.back();
    current.reach = furthest(current.reach, token.reach);
    if (token.kind == TokenKind::End) break;
    if (token.kind == TokenKind::Open) ++depth;
    if (token.kind == TokenKind::Close) --depth;
    current.lowest = std::min(current.lowest, depth);
    pos = token.end;
  }
  index.final_depth = depth;
}

}  // namespace

ParenthesesIndex index_parentheses(std::string_view text) {
  ParenthesesIndex index;
  scan(text, 0, 0, index, [](std::size_t, std::int64_t) { return false; });
  return index;
}

ParenthesesIndex follow_parentheses(const ParenthesesIndex& previous, std::string_view text,
                                    const TextDifference& difference) {
  const std::vector<ParenthesesCheckpoint>& old = previous.checkpoints;
  // The last checkpoint at or before the edit that no token before it read
  // the edited bytes (or the old text's end) for.
  std::size_t first = 0;
  std::size_t reach = 0;
  for (std::size_t k = 0; k < old.size(); ++k) {
    if (old[k].offset > difference.start || reach == NOT_FOUND || reach > difference.start) break;
    first = k;
    reach = furthest(reach, old[k].reach);
  }
  ParenthesesIndex index;
  index.checkpoints.assign(old.begin(), old.begin() + static_cast<std::ptrdiff_t>(first));
  const std::int64_t moved_by =
      static_cast<std::int64_t>(difference.new_end) - static_cast<std::int64_t>(difference.old_end);
  // From a token start after the edit that was a checkpoint of the old text
  // on, the tokens are the old ones, moved. The token starts come in rising
  // order, and so does the next old checkpoint.
  std::size_t next_old = first + 1;
  auto resume = [&](std::size_t pos, std::int64_t depth) {
    if (pos < difference.new_end) return false;
    const std::size_t old_pos = static_cast<std::size_t>(static_cast<std::int64_t>(pos) - moved_by);
    while (next_old < old.size() && old[next_old].offset < old_pos) ++next_old;
    if (next_old == old.size() || old[next_old].offset != old_pos) return false;
    const std::int64_t shift = depth - old[next_old].depth;
    for (auto at = old.begin() + static_cast<std::ptrdiff_t>(next_old); at != old.end(); ++at) {
      ParenthesesCheckpoint moved = *at;
      moved.offset = pos + (moved.offset - old_pos);
      moved.depth += shift;
      moved.lowest += shift;
      if (moved.reach != NOT_FOUND)
        moved.reach = static_cast<std::size_t>(static_cast<std::int64_t>(moved.reach) + moved_by);
      index.checkpoints.push_back(moved);
    }
    index.final_depth = previous.final_depth + shift;
    return true;
  };
  scan(text, old[first].offset, old[first].depth, index, resume);
  return index;
}

bool parentheses_balance(const ParenthesesIndex& index) {
  return index.final_depth == 0 && std::all_of(index.checkpoints.begin(), index.checkpoints.end(),
                                               [](const ParenthesesCheckpoint& c) { return c.lowest >= 0; });
}

}  // namespace quarnel
