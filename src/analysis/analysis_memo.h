#pragma once

// What the analysis of one version of a document keeps for the next: per
// module of a document of several modules (or a script), and per
// unit of a module (a child of the node that holds the fields), its text
// as a fingerprint, its symbol-table reading, its declarations, and its
// findings with the key of what they read besides the unit's text; the
// module's signature and the module-wide findings. Positions are relative
// to each unit's start, so that a unit's pieces hold wherever it moves.

#include <tree_sitter/api.h>

#include <cstdint>
#include <string>
#include <memory>
#include <optional>
#include <vector>

#include "analysis/unit_identity.h"
#include "analysis/unit_reads.h"
#include "diagnostics_core/module_signature.h"
#include "diagnostics_core/unit_checks.h"
#include "parser/unit_symbols.h"

namespace quarnel {

struct UnitMemo {
  std::shared_ptr<const UnitSymbols> symbols;  // null: the unit declares nothing
  std::shared_ptr<const UnitDeclarations> declarations;
  std::shared_ptr<const UnitWords> words;  // null while not read (document_analysis.cpp)
  // What its checks read of the signature (unit_reads_key), and that with
  // the rest of what they read besides the unit's text (its place).
  std::uint64_t reads = 0;
  std::uint64_t context = 0;
  bool by_place = false;  // its checks count what the fields before it declare
  std::shared_ptr<const UnitFindings> findings;
  // Its checks with the checkpoints of its function's body, when it keeps some.
  std::shared_ptr<const FunctionChecks> checks;
};

struct AnalysisMemo;

// One module of a document of several modules, or of a test script, as its
// last analysis left it.
struct ModuleMemo {
  UnitText node;  // where the module's node stood, and its length
  // Null for a module not written as fields.
  std::shared_ptr<const AnalysisMemo> memo;
  // Its published findings where they stood; empty for a module whose
  // findings are not published.
  std::shared_ptr<const std::vector<DiagnosticRecord>> findings;
};

struct AnalysisMemo {
  std::vector<UnitText> texts;  // the units in document order
  std::vector<UnitMemo> units;  // the same
  std::uint64_t signature_key = 0;
  std::shared_ptr<const ModuleSignature> signature;
  std::shared_ptr<const std::vector<ModuleWideFindings>> module_wide;
  // Whether its text was the document's with broken fields repaired.
  bool repaired = false;
  // Its text and tree, when the caller shares the text: a function edited
  // inside its body is checked again from its checkpoints, which needs
  // where the edit lies in rows and where the old tree differs from the new.
  std::shared_ptr<const std::string> text;
  std::shared_ptr<const TSTree> tree;
  // Where the module node its walk started from began; none for the root.
  std::optional<std::uint32_t> module_start;
  // Of a document of several modules or a script: each module's memo, in
  // the order of its symbol tables (the rest is then empty).
  std::vector<ModuleMemo> modules;
};

}  // namespace quarnel
