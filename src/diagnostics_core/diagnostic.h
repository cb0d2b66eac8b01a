#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "utils/position.h"

namespace quarnel {

// The LSP severity number of a finding; 3 (Information) is never used.
enum class DiagnosticSeverity : std::uint8_t {
  Error = 1,
  Warning = 2,
  Hint = 4,
};

// One finding of a check. Checks append records to a list their caller owns;
// the server turns them into the protocol's diagnostics when it publishes
// them.
struct DiagnosticRecord {
  std::string message;
  std::string_view source = "quarnel";
  Range range;  // rows and byte columns of the syntax tree
  std::optional<std::string_view> code;
  DiagnosticSeverity severity = DiagnosticSeverity::Error;
};

// An Error finding with a fixed message and no code.
DiagnosticRecord new_diagnostic(std::string_view message, Range range);

}  // namespace quarnel
