/*
 * new_diagnostic fills a record with the given message and range, source "quarnel", no code and
 * Error severity.
 */
#include <gtest/gtest.h>

#include "diagnostics_core/diagnostic.h"

namespace quarnel {
namespace {

TEST(DiagnosticRecord, NewDiagnosticDefaults) {
  DiagnosticRecord record = new_diagnostic("Missing )", Range{1, 2, 1, 2});
  EXPECT_EQ(record.message, "Missing )");
  EXPECT_EQ(record.source, "quarnel");
  EXPECT_EQ(record.code, std::nullopt);
  EXPECT_EQ(record.severity, DiagnosticSeverity::Error);
}

}  // namespace
}  // namespace quarnel
