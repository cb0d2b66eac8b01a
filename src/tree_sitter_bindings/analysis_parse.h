#pragma once

// Parsing a document for analysis: the text as it stands when the parser
// reads it whole, else the analysis text in which every broken field is
// repaired (see parser/field_recovery.h), re-parsed incrementally from the
// tree of the previous analysis. Each broken field is repaired on its own,
// parsed alone in a module while it is small, so that what one field holds
// never decides how another is read.

#include <memory>
#include <string>
#include <string_view>

#include <tree_sitter/api.h>

#include "parser/field_recovery.h"
#include "parser/parentheses_index.h"

namespace quarnel {

struct AnalysisParse {
  // Owned by the caller; null when parsing yields no tree.
  TSTree* tree = nullptr;
  // How the text the tree was parsed from differs from the document, and
  // what the analysis must know of its broken fields; null when the
  // document was parsed as it stands and the parser read it whole.
  std::shared_ptr<const FieldRecovery> recovery;
  // The analysis text when there is a recovery (the document's own text
  // otherwise).
  std::string recovered_text;
};

// Parses `text` with `parser`. `old_tree`, when given, is the tree of the
// previous analysis with every edit of the document since recorded, and
// `old_recovery` that analysis's recovery moved through the same edits (null
// when it had none); both are only read. `parentheses`, when given, is the
// index of `text`: a text it finds balanced is parsed as it stands first,
// and is not read whole again to find that out.
AnalysisParse parse_for_analysis(TSParser* parser, std::string_view text, const TSTree* old_tree,
                                 const FieldRecovery* old_recovery, const ParenthesesIndex* parentheses = nullptr);

}  // namespace quarnel
