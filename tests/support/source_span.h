#pragma once

// Ranges of snippets of a test's source text, for comparing findings.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "utils/position.h"

namespace quarnel::test_support {

// The range of the n-th occurrence (0 the first) of `snippet` in `text`, in
// rows and byte columns. A snippet may mark the part it stands for inside a
// longer context with "[[" and "]]": «_u [[16]]» is the range of the 16 that
// follows the first "_u ".
inline Range span(const std::string& text, const std::string& snippet, int occurrence = 0) {
  std::string context = snippet;
  std::size_t inner_start = 0, inner_size = snippet.size();
  if (std::size_t open = snippet.find("[["); open != std::string::npos) {
    std::size_t close = snippet.find("]]", open);
    context = snippet.substr(0, open) + snippet.substr(open + 2, close - open - 2) + snippet.substr(close + 2);
    inner_start = open;
    inner_size = close - open - 2;
  }
  std::size_t offset = text.find(context);
  for (int i = 0; i < occurrence && offset != std::string::npos; ++i) offset = text.find(context, offset + 1);
  EXPECT_NE(offset, std::string::npos) << snippet;
  if (offset == std::string::npos) return {};
  offset += inner_start;
  auto point = [&](std::size_t at) {
    std::size_t line_start = text.rfind('\n', at == 0 ? 0 : at - 1);
    line_start = line_start == std::string::npos || at == 0 ? 0 : line_start + 1;
    auto row = static_cast<std::uint32_t>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
    return std::pair{row, static_cast<std::uint32_t>(at - line_start)};
  };
  auto [sl, sc] = point(offset);
  auto [el, ec] = point(offset + inner_size);
  return {sl, sc, el, ec};
}

}  // namespace quarnel::test_support
