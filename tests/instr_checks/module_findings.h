#pragma once

// Small WAT modules run through one family of instruction checks, with their
// findings in a comparable form.

#include <ostream>
#include <string>
#include <vector>

#include "diagnostics_core/diagnostic.h"

namespace quarnel::instr_checks_test {

enum class Family {
  Counts,       // immediate counts of plain, operand counts of folded instructions
  Immediates,   // lanes, offsets, alignments, struct fields
  MemoryNotes,  // shared-memory and memory64 notes, with the drivers' conditions
  LocalInit,    // local initialisation of every defined function
  All,          // every semantic check of the module, as the drivers run them
};

struct Finding {
  std::string message;
  int severity = 1;
  Range range;
  std::string code;  // empty when the record has none

  friend bool operator==(const Finding&, const Finding&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Finding& f) {
    os << "{\"" << f.message << "\", " << f.severity << ", [" << f.range.start_line << ":" << f.range.start_character
       << "-" << f.range.end_line << ":" << f.range.end_character << "]";
    if (!f.code.empty()) os << ", " << f.code;
    return os << "}";
  }
};

// An expected finding: `at` is the source text of the node it is shown on, or
// a longer text with the node's part between "[[" and "]]"; `occurrence`
// says which occurrence of that text (0 the first).
struct Expected {
  std::string message;
  std::string at;
  int occurrence = 0;
  int severity = 1;
  std::string code = "";  // the instruction checks give none
};

struct Case {
  std::string name;
  std::string source;  // one module, free of syntax errors
  std::vector<Expected> findings;
};

// The findings of one family over the module's instructions, in tree order.
std::vector<Finding> family_findings(Family family, const std::string& source);

// Runs every case and compares its findings, in order, with the expected ones.
void run_cases(Family family, const std::vector<Case>& cases);

}  // namespace quarnel::instr_checks_test
