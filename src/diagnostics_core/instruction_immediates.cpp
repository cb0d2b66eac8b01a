#include "diagnostics_core/instruction_immediates.h"

#include "diagnostics_core/alignment_checks.h"
#include "diagnostics_core/gc_checks.h"
#include "diagnostics_core/simd_checks.h"
#include "utils/node.h"

namespace quarnel {

void check_instruction_immediates(TSNode instr_plain, std::string_view text, const SymbolTable& table,
                                  std::vector<DiagnosticRecord>& out) {
  // One look at the children tells which checks have anything to read: lane
  // indices need a lane operator, the memory argument an offset or alignment.
  bool lanes = false, memory_argument = false;
  for_each_child(instr_plain, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (kind == "op_simd_lane" || kind == "op_simd_lane_memarg")
      lanes = true;
    else if (kind == "align_value" || kind == "offset_value")
      memory_argument = true;
  });
  if (lanes) check_lane_indices(instr_plain, text, out);
  if (memory_argument) check_memory_argument(instr_plain, text, table, out);
  check_struct_field(instr_plain, text, table, out);
}

}  // namespace quarnel
