#pragma once

// The immediate count of a plain instruction against its arity row.

#include <tree_sitter/api.h>

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "diagnostics_core/diagnostic.h"

namespace quarnel {

// The mnemonic of a plain instruction and the number of immediates written
// after it, as the immediate-count check reads them.
struct WrittenImmediates {
  std::string_view mnemonic;
  std::size_t count = 0;
};

// What an "instr_plain" node is written with, read by the kind of its
// operator child; none for instructions whose operator is a keyword token
// ("br_table", "struct.get", "throw", ...), for "table.copy" (whose indices
// may be left out together) and for nodes without an operator child.
std::optional<WrittenImmediates> written_immediates(TSNode instr_plain, std::string_view text);

// Reports an immediate count outside the mnemonic's row of the arity table;
// mnemonics without a row (SIMD among them) are not checked. `node` is the
// "instr_plain" node the finding is shown on.
void check_immediate_count(std::string_view mnemonic, std::size_t count, TSNode node,
                           std::vector<DiagnosticRecord>& out);

}  // namespace quarnel
