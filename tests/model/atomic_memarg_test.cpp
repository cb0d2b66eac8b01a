// Atomic instructions with a memory index, "offset=" and "align=": the
// grammar, every check of the drivers and the reference parser accept them,
// and the memory the index names gives the address type.

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "diagnostics_core/diagnostics.h"
#include "diagnostics_core/tree_sitter.h"
#include "parser/module_symbols.h"
#include "tree_support.h"
#include "wast/parser.h"

namespace quarnel {
namespace {

using model_test::Parsed;

// Memory 0 has 32-bit addresses, memory 1 ($m64) 64-bit ones; both are
// shared, so no shared-memory note is due.
std::string with_memories(const std::string& body) {
  return "(module (memory $m32 1 1 shared) (memory $m64 i64 1 1 shared)\n  (func\n    " + body + "))";
}

std::string describe(const std::vector<DiagnosticRecord>& diagnostics) {
  std::string out;
  for (const DiagnosticRecord& d : diagnostics) out += d.message + "; ";
  return out;
}

// The errors and warnings among the findings: the memory64 notes on accesses
// to $m64 are hints.
std::vector<DiagnosticRecord> errors_and_warnings(std::vector<DiagnosticRecord> diagnostics) {
  std::erase_if(diagnostics, [](const DiagnosticRecord& d) { return d.severity == DiagnosticSeverity::Hint; });
  return diagnostics;
}

// The syntax and semantic findings of a parsed document with one module,
// through the drivers the server publishes with.
struct Findings {
  std::vector<DiagnosticRecord> syntax;
  std::vector<DiagnosticRecord> semantic;
};

Findings findings_of(const std::string& text) {
  Parsed doc(text);
  std::vector<ModuleSymbols> modules = collect_module_symbols(doc.tree, doc.text);
  EXPECT_EQ(modules.size(), 1u) << text;
  if (modules.size() != 1) return {};
  return {compute_syntax_diagnostics(doc.tree, doc.text), compute_diagnostics(doc.tree, doc.text, modules[0])};
}

TEST(AtomicMemoryArguments, ValidFormsGetNoDiagnostics) {
  const std::string bodies[] = {
      "(drop (i32.atomic.load offset=4 (i32.const 0)))",
      "(drop (i32.atomic.load $m32 offset=4 align=4 (i32.const 0)))",
      "(drop (i64.atomic.rmw.add $m64 align=8 (i64.const 0) (i64.const 1)))",
      "(drop (memory.atomic.notify 1 offset=8 (i64.const 0) (i32.const 1)))",
      "(drop (memory.atomic.notify $m32 offset=8 (i32.const 0) (i32.const 1)))",
      "(drop (memory.atomic.wait32 $m64 align=4 (i64.const 0) (i32.const 0) (i64.const -1)))",
      "(drop (memory.atomic.wait64 0 offset=0x10 (i32.const 0) (i64.const 0) (i64.const -1)))",
      "(drop (i64.atomic.load32_u 1 align=4 (i64.const 8)))",
      "i64.const 0 i32.const 5 i32.atomic.store $m64 offset=0x10 align=4",
      "i32.const 0 i32.const 1 i32.const 2 i32.atomic.rmw8.cmpxchg_u 0 offset=1 align=1 drop",
      "i64.const 0 i64.const 1 i64.const 2 i64.atomic.rmw32.cmpxchg_u $m64 align=4 drop",
      "i32.const 0 i64.atomic.load16_u align=2 drop",
      "i32.const 0 i64.const 1 i64.atomic.rmw16.xchg_u offset=4_096 drop",
      "i32.const 0 i32.const 1 i32.atomic.store8 $m32 atomic.fence",
  };
  for (const std::string& body : bodies) {
    const std::string text = with_memories(body);
    Findings found = findings_of(text);
    EXPECT_TRUE(found.syntax.empty()) << text;
    std::vector<DiagnosticRecord> semantic = errors_and_warnings(found.semantic);
    EXPECT_TRUE(semantic.empty()) << text << "\n" << describe(semantic);

    auto buffer = wast::make_parse_buffer(text);
    ASSERT_TRUE(std::holds_alternative<wast::ParseBuffer>(buffer)) << text;
    std::optional<wast::WastError> error = wast::parse_module(std::get<wast::ParseBuffer>(buffer));
    EXPECT_FALSE(error.has_value()) << text << "\n" << (error ? error->message : "");
  }
}

TEST(AtomicMemoryArguments, TheNamedMemoryGivesTheAddressType) {
  // An i32 address where the named memory takes i64, and the reverse.
  const std::string bodies[] = {
      "(drop (i32.atomic.load $m64 (i32.const 0)))",
      "(drop (i64.atomic.rmw.add 0 (i64.const 0) (i64.const 1)))",
      "(drop (memory.atomic.notify 1 (i32.const 0) (i32.const 1)))",
  };
  for (const std::string& body : bodies) {
    const std::string text = with_memories(body);
    std::vector<DiagnosticRecord> semantic = findings_of(text).semantic;
    ASSERT_FALSE(semantic.empty()) << text;
    EXPECT_EQ(semantic.front().code, "type-mismatch") << text << "\n" << describe(semantic);
  }
}

}  // namespace
}  // namespace quarnel
