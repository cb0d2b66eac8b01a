/*
 * Prints indented findings and counts failures and warnings in the caller's Tally; every printer
 * flushes stdout right away.
 */
#include "report.h"

#include <cstdio>

void report_fail(Tally &t, const std::string &text) {
  t.failures++;
  std::printf("  FAIL %s\n", text.c_str());
  std::fflush(stdout);
}

void report_warn(Tally &t, const std::string &text) {
  t.warnings++;
  std::printf("  WARN %s\n", text.c_str());
  std::fflush(stdout);
}

void report_note(const std::string &text) {
  std::printf("  %s\n", text.c_str());
  std::fflush(stdout);
}

void report_section(const std::string &title) {
  std::printf("[%s]\n", title.c_str());
  std::fflush(stdout);
}
