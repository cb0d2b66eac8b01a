#include "features/open_parens.h"

namespace quarnel {

std::vector<std::size_t> unclosed_parens(std::string_view text) {
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '(') {
      open.push_back(i);
    } else if (text[i] == ')' && !open.empty()) {
      open.pop_back();
    }
  }
  return open;
}

std::string outside_groups(std::string_view text) {
  // A group still open at the end is kept from its "(" on.
  const std::vector<std::size_t> open = unclosed_parens(text);
  const std::size_t kept_from = open.empty() ? text.size() : open.front();
  std::string out;
  std::size_t depth = 0;
  for (std::size_t i = 0; i < kept_from; ++i) {
    if (text[i] == '(') {
      ++depth;
    } else if (text[i] == ')' && depth > 0) {
      --depth;
    } else if (depth == 0) {
      out.push_back(text[i]);
    }
  }
  out.append(text.substr(kept_from));
  return out;
}

}  // namespace quarnel
