// Findings of one oracle run. Failures make the run fail; warnings are
// printed diagnostics that fail it only in strict mode.
#pragma once

#include <string>

struct Tally {
  int failures = 0;
  int warnings = 0;
};

void report_fail(Tally &t, const std::string &text);
void report_warn(Tally &t, const std::string &text);
void report_note(const std::string &text);
void report_section(const std::string &title);
