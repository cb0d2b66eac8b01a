/*
 * Finds which memory an instruction uses and warns or hints about it. instruction_memory resolves
 * the memory from the instruction's first usable "index" child, or else the module's first memory.
 * check_memory64_operands uses it, and check_atomic_needs_shared only consults the instruction
 * catalogue. Both append records through note.
 */
#include "diagnostics_core/memory_checks.h"

#include <cstdint>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "parser/literals.h"
#include "utils/instruction_catalogue.h"
#include "utils/node.h"
#include "utils/text.h"

namespace quarnel {

namespace {

// Every record here takes its range from the instruction node itself, and code is never assigned.
void note(std::vector<DiagnosticRecord>& out, TSNode node, std::string message, DiagnosticSeverity severity) {
  DiagnosticRecord record;
  record.message = std::move(message);
  record.range = node_range(node);
  record.severity = severity;
  out.push_back(std::move(record));
}

// False for a mnemonic the catalogue does not know, so unknown instructions draw no note.
bool has_flag(std::string_view mnemonic, InstructionFlag flag) {
  const InstructionFacts* facts = find_instruction(mnemonic);
  return facts && facts->has(flag);
}

}  // namespace

const MemoryEntry* instruction_memory(TSNode node, std::string_view text, const SymbolTable& table) {
  std::optional<const MemoryEntry*> decided;
  // Stops at the first index child that decides. A child that is neither a "$" name nor a decimal
  // number is skipped and the search goes on.
  for_each_child(node, [&](TSNode child) {
    if (node_kind(child) != "index") return true;
    std::string_view reference = trim(node_text(child, text));
    if (reference.starts_with('$')) {
      decided = memory_by_name(table, reference);
    } else if (std::optional<std::uint64_t> position = parse_decimal_u64(reference)) {
      // An out-of-range number also decides, as null: with two memories, "2" yields null rather
      // than falling back to memory 0.
      decided = *position < table.memories.size() ? &table.memories[*position] : nullptr;
    }
    return !decided;
  });
  if (decided) return *decided;
  return table.memories.empty() ? nullptr : &table.memories.front();
}

void check_atomic_needs_shared(TSNode node, std::string_view mnemonic, std::vector<DiagnosticRecord>& out) {
  if (!has_flag(mnemonic, ATOMIC)) return;
  note(out, node,
       fmt::format("Atomic operation '{}' requires shared memory. Declare memory with 'shared' keyword: "
                   "(memory 1 1 shared)",
                   mnemonic),
       DiagnosticSeverity::Warning);
}

void check_memory64_operands(TSNode node, std::string_view text, const SymbolTable& table,
                             std::string_view mnemonic, std::vector<DiagnosticRecord>& out) {
  const MemoryEntry* memory = instruction_memory(node, text, table);
  // No hints when the memory is unresolved or not memory64.
  if (!memory || !memory->memory64) return;
  if (mnemonic == "memory.size" || mnemonic == "memory.grow") {
    note(out, node,
         fmt::format("'{}' on memory64 returns i64{}", mnemonic,
                     mnemonic == "memory.grow" ? " and takes i64 delta parameter" : ""),
         DiagnosticSeverity::Hint);
  }
  if (has_flag(mnemonic, LOAD_OR_STORE))
    note(out, node, fmt::format("'{}' on memory64 requires i64 address operand", mnemonic), DiagnosticSeverity::Hint);
  if (mnemonic == "memory.copy" || mnemonic == "memory.fill")
    note(out, node, fmt::format("'{}' on memory64 requires i64 address operands", mnemonic), DiagnosticSeverity::Hint);
}

}  // namespace quarnel
