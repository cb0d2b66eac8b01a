#pragma once

// Document sizes on the benchmarks' command lines and in their tables.

#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

namespace quarnel::bench {

// "100 KB", "1 MB", and quarters of a megabyte as "0.25 MB", "1.5 MB".
inline std::string size_name(std::size_t bytes) {
  constexpr std::size_t MB = 1024 * 1024;
  if (bytes >= MB / 4 && bytes % (MB / 4) == 0) return fmt::format("{:g} MB", static_cast<double>(bytes) / MB);
  if (bytes >= MB) return fmt::format("{} MB", bytes / MB);
  return fmt::format("{} KB", bytes / 1024);
}

// A comma-separated list of numbers, each optionally followed by K or M.
inline std::vector<std::size_t> parse_list(const std::string& text) {
  std::vector<std::size_t> out;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    std::size_t scale = 1;
    if (!item.empty() && (item.back() == 'K' || item.back() == 'k')) scale = 1024;
    if (!item.empty() && (item.back() == 'M' || item.back() == 'm')) scale = 1024 * 1024;
    out.push_back(std::stoull(item) * scale);
  }
  return out;
}

}  // namespace quarnel::bench
