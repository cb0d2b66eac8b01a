#pragma once

// One open document at one moment, whole: the text the editor sent and
// everything the server derived from that very text. A state is built
// completely before anyone sees it and never changes afterwards; the store
// replaces a document's state with one write, and readers (the requests,
// the delayed diagnostics) hold it by shared pointer for as long as they
// need it, on any thread, without a lock. So a reader sees one version of
// a document, never parts of two.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/reference_index.h"
#include "native/lsp/types.h"
#include "native/server/syntax_tree.h"
#include "utils/text_edit.h"

namespace quarnel {

struct ModuleSymbols;
struct AnalysisMemo;
struct ParenthesesIndex;

// A document's full text; immutable and shared.
using Text = std::shared_ptr<const std::string>;
// A document's symbol tables, one per module in document order.
using ModuleList = std::shared_ptr<const std::vector<ModuleSymbols>>;

struct DocumentState {
  // The URI exactly as the editor wrote it when it opened the document
  // (or in the change that opened it); every publication goes to it.
  std::string uri{};
  // The store's key of the document (uri_to_key of `uri`).
  std::string key{};
  // The editor's version number of this text, when it sent an integer; kept
  // as sent, never interpreted.
  std::optional<std::int64_t> version{};
  // Tells the states of the store apart: every state gets a new one. What
  // is published about a state goes out only while it is the document's
  // current state.
  std::uint64_t generation = 0;
  Text text{};
  // The start of every line of `text`: built on open, brought up to date by
  // each change.
  std::shared_ptr<const LineStarts> lines{};
  // Where the parentheses of `text` are open, at checkpoints; set in an
  // analysed state, and followed through the next change.
  std::shared_ptr<const ParenthesesIndex> parentheses{};
  // The syntax tree of `text`; empty when the parse yielded none. In a
  // state that was not analysed: the previous tree with the edits since
  // recorded, kept only as the old tree of the next parse.
  TreeHandle tree{};
  // The symbol tables of `text`, never null in an analysed state.
  ModuleList modules{};
  // The immediate diagnostics of `text`: syntax errors, then the semantic
  // findings, in the order the checks produce them (characters in UTF-16
  // code units).
  std::vector<lsp::Diagnostic> syntax{};
  std::vector<lsp::Diagnostic> semantic{};
  // What the analysis kept for the next change (analysis/analysis_memo.h):
  // null when the document is not one module of fields. A state whose
  // analysis was skipped carries the last analysed state's, with its
  // parentheses, symbol tables and reference index, and `since_analysed`
  // (no request is ordered onto such a state).
  std::shared_ptr<const AnalysisMemo> memo{};
  // In a state whose analysis was skipped: how its text differs from the
  // text of the analysis it carries; none when that is not known.
  std::optional<TextDifference> since_analysed{};
  // The units of the module and those whose findings the analysis took
  // from the previous one.
  std::size_t units = 0;
  std::size_t reused_units = 0;
  // The function units checked from the checkpoints of their previous checks.
  std::size_t resumed_units = 0;
  // False for a state whose analysis was skipped because a later change of
  // the document was already waiting: it holds the text (and the edited
  // old tree) only, and no request is ever ordered onto it.
  bool analysed = false;
  // The reference sites of `text`, found on the first search for references
  // or a rename and kept for the others. A state of one module has a piece
  // per unit, shared with the previous state for the units of the same text.
  std::shared_ptr<const ReferenceIndex> reference_index = std::make_shared<const ReferenceIndex>();
};

using DocumentHandle = std::shared_ptr<const DocumentState>;

}  // namespace quarnel
