/*
 * Runs one family of instruction checks over a module and compares what they report with expected
 * findings. run_cases turns each expected entry's text and occurrence into a range within the case
 * source. It then compares that list with family_findings, which parses the source and gathers
 * records either from collect_diagnostics for Family::All or from visit. visit picks checks by
 * node kind and family, then recurses into every child with the same symbol table and output
 * vector. Results therefore come out in tree order, and the expected lists must follow that order.
 */
#include "instr_checks/module_findings.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "diagnostics_core/arity_checks.h"
#include "diagnostics_core/collect_diagnostics.h"
#include "diagnostics_core/folded_checks.h"
#include "diagnostics_core/instruction_immediates.h"
#include "diagnostics_core/local_init.h"
#include "diagnostics_core/memory_checks.h"
#include "support/parsed.h"
#include "support/source_span.h"
#include "utils/node.h"
#include "utils/text.h"

namespace quarnel::instr_checks_test {
namespace {

// An instr_plain directly under a folded expression is reached through that folded node. Counts
// and MemoryNotes use this test to avoid checking it a second time.
bool under_folded(TSNode node) {
  TSNode parent = ts_node_parent(node);
  return !ts_node_is_null(parent) && node_kind(parent) == "expr1_plain";
}

void visit(Family family, TSNode node, std::string_view text, const SymbolTable& table,
           std::vector<DiagnosticRecord>& out) {
  std::string_view kind = node_kind(node);
  const bool plain = kind == "instr_plain";
  const bool folded = kind == "expr1_plain";
  switch (family) {
    // Folded expressions get the operand-count check, and only standalone plain instructions get
    // the immediate count. A nullopt from written_immediates, as for keyword operators, means
    // there is nothing to check.
    case Family::Counts:
      if (folded) check_folded_operand_count(node, text, table, out);
      if (plain && !under_folded(node)) {
        if (std::optional<WrittenImmediates> written = written_immediates(node, text))
          check_immediate_count(written->mnemonic, written->count, node, out);
      }
      break;
    case Family::Immediates:
      // Every plain node, folded heads included, gets the immediates check, so lanes and memory
      // arguments are checked in both forms.
      if (plain) check_instruction_immediates(node, text, table, out);
      break;
    case Family::MemoryNotes:
      if (folded || (plain && !under_folded(node))) {
        // Both memory checks key on the first word of the node's text, which is the mnemonic in
        // folded and flat forms alike.
        std::string_view mnemonic = first_word(node_text(node, text));
        const bool any_shared = std::any_of(table.memories.begin(), table.memories.end(),
                                            [](const MemoryEntry& m) { return m.shared; });
        const bool any_64 = std::any_of(table.memories.begin(), table.memories.end(),
                                        [](const MemoryEntry& m) { return m.memory64; });
        // The shared warning needs at least one memory and none shared, and the memory64 hints
        // need some 64-bit memory. Each check then decides per node.
        if (!table.memories.empty() && !any_shared) check_atomic_needs_shared(node, mnemonic, out);
        if (any_64) check_memory64_operands(node, text, table, mnemonic, out);
      }
      break;
    case Family::All:
      return;  // collect_diagnostics walks the module itself
    case Family::LocalInit:
      // The local-init check works per function. The FunctionEntry is looked up by the row on
      // which the function node starts.
      if (kind == "module_field_func") {
        if (const FunctionEntry* f = function_at_line(table, ts_node_start_point(node).row))
          check_function_local_init(node, text, *f, out);
      }
      break;
  }
  for_each_child(node, [&](TSNode child) { visit(family, child, text, table, out); });
}

}  // namespace

std::vector<Finding> family_findings(Family family, const std::string& source) {
  test_support::ParsedDocument doc(source);
  TSNode root = doc.root();
  // A parse error fails the test and prints the source, though the findings are still compared.
  EXPECT_FALSE(ts_node_has_error(root)) << source;
  std::vector<DiagnosticRecord> records;
  if (family == Family::All)
    records = collect_diagnostics(root, source, doc.table());
  else
    visit(family, root, source, doc.table(), records);
  std::vector<Finding> findings;
  for (const DiagnosticRecord& r : records) {
    // Every record must carry "quarnel" as its source.
    EXPECT_EQ(r.source, "quarnel");
    // An absent code becomes an empty string, and the severity becomes an int, so that Findings
    // compare directly.
    findings.push_back({r.message, static_cast<int>(r.severity), r.range, std::string(r.code.value_or(""))});
  }
  return findings;
}

void run_cases(Family family, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    std::vector<Finding> expected;
    for (const Expected& e : c.findings)
      expected.push_back({e.message, e.severity, test_support::span(c.source, e.at, e.occurrence), e.code});
    // Whole vectors are compared, so the order and count of findings must match, and c.name labels
    // any mismatch.
    EXPECT_EQ(family_findings(family, c.source), expected) << c.name;
  }
}

}  // namespace quarnel::instr_checks_test
