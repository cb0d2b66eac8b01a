#pragma once

// Order statistics of timing samples, and how a time is shown.

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace quarnel::bench {

// The sample at quantile q (0..1) by the nearest-rank method; 0 for none.
inline double quantile(std::vector<double> samples, double q) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  const auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(samples.size())));
  return samples[std::clamp<std::size_t>(rank, 1, samples.size()) - 1];
}

inline double median(const std::vector<double>& samples) { return quantile(samples, 0.5); }

inline double maximum(const std::vector<double>& samples) {
  return samples.empty() ? 0 : *std::max_element(samples.begin(), samples.end());
}

// Milliseconds as the tables show them: two decimals below 10, none above.
inline std::string ms(double v) { return v < 10 ? fmt::format("{:.2f}", v) : fmt::format("{:.0f}", v); }

// A time over the peer's time on the same text, "n/a" without the peer's.
inline std::string ratio(double ours, std::optional<double> theirs) {
  if (!theirs || *theirs <= 0) return "n/a";
  return fmt::format("{:.2f}", ours / *theirs);
}

// A row of the tables of samples beside a peer: label, p50, p95, the number
// of samples and p50 over the peer's time.
inline std::string samples_row(std::string_view label, const std::vector<double>& samples,
                               std::optional<double> peer) {
  if (samples.empty()) return fmt::format("| {} | – | – | 0 | – |\n", label);
  return fmt::format("| {} | {} | {} | {} | {} |\n", label, ms(median(samples)), ms(quantile(samples, 0.95)),
                     samples.size(), ratio(median(samples), peer));
}

}  // namespace quarnel::bench
