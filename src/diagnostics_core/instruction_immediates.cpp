#include "diagnostics_core/instruction_immediates.h"

#include "diagnostics_core/alignment_checks.h"
#include "diagnostics_core/gc_checks.h"
#include "diagnostics_core/simd_checks.h"

namespace quarnel {

void check_instruction_immediates(TSNode instr_plain, std::string_view text, const SymbolTable& table,
                                  std::vector<DiagnosticRecord>& out) {
  check_lane_indices(instr_plain, text, out);
  check_memory_argument(instr_plain, text, table, out);
  check_struct_field(instr_plain, text, table, out);
}

}  // namespace quarnel
