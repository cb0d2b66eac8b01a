#pragma once

// The symbol tables and semantic findings of one version of a document,
// given what the analysis of the previous version kept (analysis_memo.h).
// A unit whose text is the previous one's takes its earlier symbol-table
// reading and declarations; its findings too when what its checks read of
// the rest of the module (the signature and its place among the fields) is
// the same; the module-wide checks run again only when a unit's
// declarations changed. The result is the same as a whole analysis of the
// text, list for list: both put the same pieces together
// (diagnostics_core/module_analysis.h).

#include <tree_sitter/api.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis_memo.h"
#include "analysis/analysis_stop.h"
#include "diagnostics_core/diagnostic.h"
#include "features/reference_index.h"
#include "parser/field_recovery.h"
#include "parser/symbol_table.h"
#include "utils/text_edit.h"

namespace quarnel {

// The previous version's analysis and how the text changed since.
struct PreviousAnalysis {
  std::shared_ptr<const AnalysisMemo> memo;
  // Its reference index, whose pieces the units of the same text share.
  const ReferenceIndex* reference_index = nullptr;
  // Its symbol tables.
  const std::vector<ModuleSymbols>* modules = nullptr;
  // How the document's text differs from the previous one; none when it
  // is not known (every unit's text is then read).
  std::optional<TextDifference> change;
};

struct DocumentAnalysis {
  std::vector<ModuleSymbols> modules;
  std::vector<DiagnosticRecord> semantic;
  // Null for a document analysed whole.
  std::shared_ptr<const AnalysisMemo> memo;
  // An index with one piece per unit, or the whole tree's.
  std::shared_ptr<const ReferenceIndex> reference_index;
  std::size_t units = 0;
  std::size_t reused_units = 0;  // units whose findings were taken from the previous analysis
  std::size_t resumed_units = 0;  // function units checked from their previous checks' checkpoints
};

// `text` is the analysis text of `tree` (the document's with its broken
// fields repaired as `recovery` says). `owner`, when given, holds `text`:
// the memo keeps it and the tree, so that the next analysis may check a
// function edited inside its body again from its checkpoints. Once `stop`
// is raised the analysis throws AnalysisAbandoned at its next stop point
// (between its steps and between the units it checks); `previous` is only
// read, and stays as it was.
DocumentAnalysis analyse_document(const TSTree* tree, std::string_view text, const FieldRecovery* recovery,
                                  const PreviousAnalysis& previous,
                                  std::shared_ptr<const std::string> owner = nullptr,
                                  const StopFlag* stop = nullptr);

}  // namespace quarnel
