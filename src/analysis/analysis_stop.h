#pragma once

// Abandoning an analysis in progress: another thread raises a flag (a later
// change of the document waits, or the connection has ended) and the
// analysis stops at its next stop point by throwing AnalysisAbandoned. An
// analysis reads what the previous one kept and builds its own results
// aside, so an abandoned one leaves nothing half made: what it was given
// stays as it was, for the next analysis to start from.

#include <atomic>
#include <cstddef>
#include <exception>

namespace quarnel {

// A word rather than a boolean: the parser's cancellation flag is the same
// word (ts_parser_set_cancellation_flag), so that a parse stops too.
using StopFlag = std::atomic<std::size_t>;

struct AnalysisAbandoned : std::exception {
  const char* what() const noexcept override { return "analysis abandoned"; }
};

inline bool stop_raised(const StopFlag* stop) { return stop && stop->load(std::memory_order_relaxed) != 0; }

// Throws AnalysisAbandoned when `stop` is given and raised.
inline void stop_point(const StopFlag* stop) {
  if (stop_raised(stop)) throw AnalysisAbandoned();
}

}  // namespace quarnel
