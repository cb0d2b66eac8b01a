// Module checks of constant expressions: what global initialisers, segment
// offsets, element expressions and table initial values may contain, the
// types they produce, and the globals a global initialiser may read.

#include <fmt/format.h>

#include <algorithm>

#include "diagnostics_core/module_checks.h"
#include "diagnostics_core/module_checks_steps.h"
#include "diagnostics_core/subtype.h"
#include "parser/literals.h"
#include "utils/instruction_catalogue.h"
#include "utils/node.h"
#include "utils/text.h"

namespace quarnel {

namespace {

// Looks the mnemonic up in the instruction catalogue; a mnemonic with no entry counts as not
// constant, and so does one whose entry lacks the CONSTANT flag.
bool is_constant_instruction(std::string_view mnemonic) {
  const InstructionFacts* facts = find_instruction(mnemonic);
  return facts && facts->has(CONSTANT);
}

// The global a global.get names, found among all globals of the module.
std::optional<std::uint64_t> named_global(TSNode instr, std::string_view text, const SymbolTable& table) {
  std::optional<TSNode> index = first_index_child(instr);
  if (!index) return std::nullopt;
  // The global count is passed as the bound, unlike resolve_global_index, which reads the same
  // index with NO_BOUND.
  return read_index_node(*index, text, table, table.globals.size(), global_index);
}

// The children of a node after its first child of `type_kind`.
std::vector<TSNode> children_after(TSNode node, std::string_view type_kind) {
  std::vector<TSNode> nodes;
  bool after_type = false;
  for_each_child(node, [&](TSNode child) {
    // The first child of the given kind is skipped, as is everything before it. Every later child
    // is kept, whatever its kind. If no child has that kind, the result is empty.
    if (after_type) nodes.push_back(child);
    else after_type = node_kind(child) == type_kind;
  });
  return nodes;
}

// The children of a global field after its "global_type" child.
std::vector<TSNode> initialiser_nodes(TSNode field) { return children_after(field, "global_type"); }

// The type of "ref.null" with the heap type written after it: an abstract
// heap type (or its abbreviation), a "$" name or a number; null included.
ValType null_reference_type(std::string_view heap, const SymbolTable& table) {
  // Tried in order: an abstract heap type gives a nullable abstract reference, then a full
  // reference type keyword is used as written, then a "$" name is resolved through the type table.
  // A bare number is taken last, so "ref.null 3" gives a nullable reference to type 3. Anything at
  // or above UNRESOLVED_TYPE_INDEX is Unknown.
  if (std::optional<ValType::Kind> kind = heap_type_kind(heap)) return ValType::abstract(*kind, true);
  if (std::optional<ValType> keyword = parse_value_type(heap); keyword && keyword->is_reference()) return *keyword;
  if (!heap.empty() && heap.front() == '$') {
    const TypeEntry* type = type_by_name(table, heap);
    return type && type->index < UNRESOLVED_TYPE_INDEX ? ValType::ref_null(static_cast<std::uint32_t>(type->index))
                                                       : ValType::Unknown;
  }
  std::optional<std::uint64_t> number = parse_int_literal(heap);
  if (number && *number < UNRESOLVED_TYPE_INDEX) return ValType::ref_null(static_cast<std::uint32_t>(*number));
  return ValType::Unknown;
}

// The heap type written after ref.null.
std::string_view ref_null_heap_text(TSNode instr, std::string_view text) {
  std::optional<std::string_view> heap;
  // The walk stops at the first child that yields text. An "index" child gives its first
  // identifier or nat part, or its whole trimmed text when it has no such part.
  for_each_child(instr, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (kind == "identifier" || kind == "nat") {
      heap = trim(node_text(child, text));
    } else if (kind == "index") {
      heap = trim(node_text(child, text));
      for_each_child(child, [&](TSNode part) {
        std::string_view part_kind = node_kind(part);
        if (part_kind != "identifier" && part_kind != "nat") return true;
        heap = trim(node_text(part, text));
        return false;
      });
    }
    return !heap;
  });
  if (heap) return *heap;
  // With no such child, the second word of the instruction text is taken, e.g. "func" in "ref.null
  // func".
  return node_second_word(instr, text);
}

// Gives a non-nullable reference to the function's own type when the function and its type index
// resolve. Otherwise it gives a non-nullable abstract funcref, so the result stays under funcref
// either way.
ValType ref_func_type(TSNode instr, std::string_view text, const SymbolTable& table) {
  std::optional<std::string_view> name;
  for_each_child(instr, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (kind == "identifier") {
      name = node_text(child, text);
    } else if (kind == "index") {
      for_each_child(child, [&](TSNode part) {
        std::string_view part_kind = node_kind(part);
        if (part_kind != "identifier" && part_kind != "nat" && part_kind != "dec_nat") return true;
        name = node_text(part, text);
        return false;
      });
      // An index child with no usable part still sets an empty name. This stops the walk at the
      // first index child instead of looking further.
      if (!name) name = std::string_view();
    }
    return !name;
  });
  const ValType any_function = ValType::abstract(ValType::Funcref, false);
  if (!name) return any_function;
  std::optional<std::uint64_t> function = resolve_func_index(trim(*name), table);
  if (!function || *function >= table.functions.size()) return any_function;
  const FunctionEntry& entry = table.functions[*function];
  if (!entry.type_index || *entry.type_index >= UNRESOLVED_TYPE_INDEX) return any_function;
  return ValType::ref(static_cast<std::uint32_t>(*entry.type_index));
}

// Used for struct and array allocations. The type index is read without a bound and only has to
// fit in 32 bits. The result is a non-nullable reference to that type.
ValType allocated_type(TSNode instr, std::string_view text, const SymbolTable& table) {
  std::optional<TSNode> index = first_index_child(instr);
  if (!index) return ValType::Unknown;
  std::optional<std::uint64_t> type = read_index_node(*index, text, table, NO_BOUND, type_index);
  if (!type || *type > UINT32_MAX) return ValType::Unknown;
  return ValType::ref(static_cast<std::uint32_t>(*type));
}

std::optional<std::int64_t> add_heights(std::optional<std::int64_t> a, std::optional<std::int64_t> b) {
  // One unknown stack effect makes every later sum unknown. Because of this, an unrecognised
  // instruction anywhere in an initialiser leaves its height unknown.
  if (!a || !b) return std::nullopt;
  return *a + *b;
}

// Values a constant instruction takes from the stack and leaves on it, as
// one net number; none for other instructions and unknown types.
std::optional<std::int64_t> const_instr_effect(std::string_view mnemonic, TSNode instr, std::string_view text,
                                               const SymbolTable& table) {
  // Binary arithmetic pops two and pushes one. array.new pops its initial value and length and
  // pushes the array. Both are a net -1.
  if (mnemonic == "i32.add" || mnemonic == "i32.sub" || mnemonic == "i32.mul" || mnemonic == "i64.add" ||
      mnemonic == "i64.sub" || mnemonic == "i64.mul" || mnemonic == "array.new")
    return -1;
  // Each of these pops one operand and pushes one result, a net 0; for array.new_default the
  // operand is the length.
  if (mnemonic == "array.new_default" || mnemonic == "any.convert_extern" || mnemonic == "extern.convert_any" ||
      mnemonic == "ref.i31" || mnemonic == "i31.get_s" || mnemonic == "i31.get_u")
    return 0;
  // struct.new pops one value per field and pushes the struct. A three-field struct gives 1 - 3 =
  // -2. A struct with no fields gives +1.
  if (mnemonic == "struct.new") {
    ValType type = allocated_type(instr, text, table);
    if (!type.has_index() || type.index >= table.types.size()) return std::nullopt;
    const CompositeType::Struct* fields = table.types[type.index].composite.as_struct();
    if (!fields) return std::nullopt;
    return 1 - static_cast<std::int64_t>(fields->fields.size());
  }
  // The written element count is what gets popped. For example, 4 elements give 1 - 4 = -3. Counts
  // above INT32_MAX or unreadable counts leave the effect unknown.
  if (mnemonic == "array.new_fixed") {
    std::optional<TSNode> count = find_child_by_kind(instr, "nat");
    std::optional<std::uint64_t> n = count ? parse_int_literal(node_text(*count, text)) : std::nullopt;
    if (!n || *n > INT32_MAX) return std::nullopt;
    return 1 - static_cast<std::int64_t>(*n);
  }
  // Every other constant instruction, such as i32.const, global.get, ref.null or ref.func, pushes
  // one value with no operands.
  if (is_constant_instruction(mnemonic)) return 1;
  return std::nullopt;
}

// One initialiser: a single instruction or folded expression, or a flat
// sequence that leaves one value.
bool is_single_value(const ConstExprType& init) { return init.count == 1 || init.height == std::int64_t{1}; }

// The offset type a segment's target memory or table expects.
template <typename Entry>
ValType expected_offset_type(TSNode segment, std::string_view use_kind, std::string_view text, const SymbolTable& table,
                             const std::vector<Entry>& entries, NameLookup lookup, bool Entry::*is64) {
  // Only a "$" name or a number below the entry count picks a target. An unresolved name leaves
  // the target empty, so the walk goes on to a later use child.
  std::optional<std::uint64_t> target;
  for_each_child(segment, [&](TSNode child) {
    if (node_kind(child) != use_kind) return true;
    std::optional<TSNode> index = find_child_by_kind(child, "index");
    if (!index) return true;
    std::string_view written = trim(node_text(*index, text));
    if (!written.empty() && written.front() == '$') {
      target = lookup(table, written);
    } else if (std::optional<std::uint64_t> number = parse_int_literal(written); number && *number < entries.size()) {
      target = number;
    }
    return !target;
  });
  // A segment that names no valid target writes to entry 0, provided the module has any entries.
  if (!target && !entries.empty()) target = 0;
  // i64 is expected only when the chosen entry carries the 64-bit flag. Otherwise i32 is expected,
  // which includes the case of a module with no entries at all.
  if (target && *target < entries.size() && entries[*target].*is64) return ValType::I64;
  return ValType::I32;
}

void check_offset_types(TSNode segment, ValType expected, std::string_view text, const SymbolTable& table,
                        std::vector<DiagnosticRecord>& out) {
  for_each_child(segment, [&](TSNode child) {
    if (node_kind(child) != "offset") return;
    ConstExprType offset = const_expr_type(child, text, table);
    // A single instruction or folded expression passes whatever its height. "i32.const 1 i32.const
    // 2 i32.add" passes with count 3 and height 1. "i32.const 1 i32.const 2" fails with height 2.
    // A missing type passes. The mismatch is reported on the whole segment.
    bool fits = is_single_value(offset) && (!offset.type || is_subtype(*offset.type, expected, table));
    if (!fits) out.push_back(module_finding("type mismatch", node_range(segment), "type-mismatch"));
  });
}

// Whether the nodes of an initialiser leave one value of a subtype of `declared`.
bool initialiser_fits(const std::vector<TSNode>& nodes, ValType declared, std::string_view text,
                      const SymbolTable& table) {
  // The parts are merged as one sequence: counts and heights add up, and the type of the last part
  // with a known type wins. For example, nodes "i32.const 1", "i32.const 2", "i32.add" give count
  // 3, height 1 and type i32.
  ConstExprType init;
  for (TSNode node : nodes) {
    ConstExprType part = const_expr_type(node, text, table);
    init.count += part.count;
    if (part.type) init.type = part.type;
    init.height = add_heights(init.height, part.height);
  }
  return is_single_value(init) && (!init.type || is_subtype(*init.type, declared, table));
}

}  // namespace

std::vector<TSNode> table_initialiser(TSNode table_field) {
  std::vector<TSNode> instrs;
  // An inline-imported table has no initial value to check, so the result is empty.
  if (has_inline_import(table_field)) return instrs;
  for_each_child(table_field, [&](TSNode fields) {
    if (node_kind(fields) != "table_fields_type") return;
    // Only "instr" children written after the table type, inside the table_fields_type child, form
    // the initial value.
    for (TSNode child : children_after(fields, "table_type"))
      if (node_kind(child) == "instr") instrs.push_back(child);
  });
  return instrs;
}

void check_const_expr(TSNode node, std::string_view text, const SymbolTable& table, std::uint64_t limit,
                      std::vector<DiagnosticRecord>& out) {
  // Returning false keeps the walk out of a node's children. Returning true descends into them.
  visit_subtree(node, [&](TSNode current, std::string_view parent_kind) {
    std::string_view kind = node_kind(current);
    if (kind == "instr_plain") {
      // The instruction of a folded expression is checked with its expression.
      if (parent_kind != "expr1_plain") check_const_instr(current, current, text, table, limit, out);
      return false;
    }
    // The head instruction is checked against the whole folded expression, so a finding spans the
    // expression. Returning true descends into the operands, and the head is then skipped through
    // the parent check above.
    if (kind == "expr1_plain") {
      for_each_child(current, [&](TSNode child) {
        if (node_kind(child) == "instr_plain") check_const_instr(child, current, text, table, limit, out);
      });
      return true;
    }
    // Call forms get the generic finding with its code; their insides are not examined.
    if (kind == "instr_call" || kind == "expr1_call" || kind == "instr_list_call") {
      out.push_back(
          module_finding("constant expression required", node_range(current), "constant-expression-required"));
      return false;
    }
    // Block forms get their own message and carry no finding code.
    if (kind == "instr_block" || kind == "block_block" || kind == "block_loop" || kind == "block_if") {
      out.push_back(new_diagnostic("Constant expression required, but found block instruction", node_range(current)));
      return false;
    }
    return true;
  });
}

void check_const_instr(TSNode instr, TSNode report, std::string_view text, const SymbolTable& table,
                       std::uint64_t limit, std::vector<DiagnosticRecord>& out) {
  // A non-constant instruction is reported by name at the report node, which is the whole folded
  // expression when the instruction heads one.
  std::string_view mnemonic = node_first_word(instr, text);
  if (!is_constant_instruction(mnemonic)) {
    out.push_back(
        module_finding(fmt::format("Constant expression required, but found '{}'", mnemonic), node_range(report)));
    return;
  }
  // Apart from the constant test, only global.get has further rules here.
  if (mnemonic != "global.get") return;
  std::optional<std::uint64_t> global = named_global(instr, text, table);
  // An unreadable index or one past every global is left for the reference checks.
  if (!global || *global >= table.globals.size()) return;
  // Mutability is tested first, so a mutable global is reported whatever its index. An immutable
  // one is reported only when it is at or past limit. With limit 2 and four globals, "global.get
  // 3" on an immutable global gives "unknown global 3".
  if (table.globals[*global].is_mutable) {
    out.push_back(new_diagnostic("constant expression required: global.get of mutable global", node_range(instr)));
  } else if (*global >= limit) {
    out.push_back(module_finding(fmt::format("unknown global {}", *global), node_range(instr), "unknown-global"));
  }
}

void check_offset_expr(TSNode segment, std::string_view text, const SymbolTable& table,
                       std::vector<DiagnosticRecord>& out) {
  for_each_child(segment, [&](TSNode child) {
    // Offsets may read any global of the module, so the limit is the full global count.
    if (node_kind(child) == "offset") check_const_expr(child, text, table, table.globals.size(), out);
  });
}

void check_field_const_exprs(TSNode field, std::string_view text, const SymbolTable& table,
                             std::uint64_t globals_before, std::uint64_t imported_globals,
                             std::vector<DiagnosticRecord>& out) {
  std::string_view kind = node_kind(field);
  if (kind == "module_field_global") {
    // globals_before is the limit, so an initialiser may read only globals defined before its own.
    // For the global at index 2, "global.get 2" is reported.
    for (TSNode child : initialiser_nodes(field)) check_const_expr(child, text, table, globals_before, out);
  } else if (kind == "module_field_data") {
    check_offset_expr(field, text, table, out);
  } else if (kind == "module_field_elem") {
    check_offset_expr(field, text, table, out);
    // Each element expression may read any global, as offsets may.
    for_each_child(field, [&](TSNode list) {
      if (node_kind(list) != "elem_list") return;
      for_each_child(list, [&](TSNode item) {
        if (node_kind(item) == "elem_expr") check_const_expr(item, text, table, table.globals.size(), out);
      });
    });
  } else if (kind == "module_field_table") {
    // Tables come before the globals of the module in its binary form, so a
    // table's initial value sees the imported globals only.
    for (TSNode instr : table_initialiser(field)) check_const_expr(instr, text, table, imported_globals, out);
  }
}

ConstExprType const_expr_type(TSNode node, std::string_view text, const SymbolTable& table) {
  // Every instruction outside a folded expression counts once, a folded
  // expression with its operands once; the stack effect of every
  // instruction, folded operands included, adds to the height.
  auto height_of = [&](TSNode expression) {
    // A folded expression with no plain head instruction, such as a call or block form, makes the
    // height unknown.
    std::optional<std::int64_t> height = 0;
    visit_subtree(expression, [&](TSNode current) {
      std::string_view kind = node_kind(current);
      if (kind == "expr1_plain" && !find_child_by_kind(current, "instr_plain")) height = std::nullopt;
      if (kind != "instr_plain") return true;
      // Every plain instruction, folded operands included, adds its stack effect. "(i32.add
      // (i32.const 1) (i32.const 2))" gives -1 + 1 + 1 = 1.
      height = add_heights(height, const_instr_effect(node_first_word(current, text), current, text, table));
      return false;
    });
    return height;
  };
  ConstExprType sum;
  // Each top-level plain instruction or folded expression counts once and is not descended into.
  // Nested operands reach the result only through height_of.
  visit_subtree(node, [&](TSNode current) {
    std::string_view kind = node_kind(current);
    if (kind != "instr_plain" && kind != "expr1_plain") return true;
    std::optional<TSNode> instr = kind == "instr_plain" ? current : find_child_by_kind(current, "instr_plain");
    ++sum.count;
    if (instr) {
      // Only the head instruction gives a type. A known type replaces the earlier one, so the sum
      // keeps the type of the last typed item in walk order.
      if (std::optional<ValType> type = const_instr_type(node_first_word(*instr, text), *instr, text, table))
        sum.type = type;
    }
    sum.height = add_heights(sum.height, height_of(current));
    return false;
  });
  return sum;
}

std::optional<ValType> const_instr_type(std::string_view mnemonic, TSNode instr, std::string_view text,
                                        const SymbolTable& table) {
  // An empty result means the instruction contributes no type, and the fits checks then accept any
  // declared type. ValType::Unknown instead names a type that could not be pinned down.
  if (mnemonic == "i32.const" || mnemonic == "i32.add" || mnemonic == "i32.sub" || mnemonic == "i32.mul" ||
      mnemonic == "i31.get_s" || mnemonic == "i31.get_u")
    return ValType::I32;
  if (mnemonic == "i64.const" || mnemonic == "i64.add" || mnemonic == "i64.sub" || mnemonic == "i64.mul")
    return ValType::I64;
  if (mnemonic == "f32.const") return ValType::F32;
  if (mnemonic == "f64.const") return ValType::F64;
  if (mnemonic == "v128.const") return ValType::V128;
  if (mnemonic == "ref.i31") return ValType::abstract(ValType::I31ref, false);
  // The conversions keep the nullability of their operand, which is not
  // followed here: either is taken.
  if (mnemonic == "any.convert_extern" || mnemonic == "extern.convert_any") return ValType::Unknown;
  // ref.func and the allocations give non-nullable references, while ref.null gives nullable ones.
  if (mnemonic == "ref.func") return ref_func_type(instr, text, table);
  if (mnemonic == "struct.new" || mnemonic == "struct.new_default" || mnemonic == "array.new" ||
      mnemonic == "array.new_default" || mnemonic == "array.new_fixed")
    return allocated_type(instr, text, table);
  if (mnemonic == "global.get") {
    std::optional<std::uint64_t> global = named_global(instr, text, table);
    // The result is the global's declared value type. An unresolved index or one out of range is
    // Unknown.
    if (!global || *global >= table.globals.size()) return ValType::Unknown;
    return table.globals[*global].value_type;
  }
  if (mnemonic == "ref.null") return null_reference_type(ref_null_heap_text(instr, text), table);
  return std::nullopt;
}

void check_field_initialiser_type(TSNode field, std::string_view text, const SymbolTable& table,
                                  std::uint64_t global_at, std::uint64_t table_at,
                                  std::vector<DiagnosticRecord>& out) {
  std::string_view kind = node_kind(field);
  if (kind == "module_field_global") {
    // global_at is this global's index in the symbol table. Imported globals have no initialiser,
    // and an index past the table is skipped.
    if (has_inline_import(field) || global_at >= table.globals.size()) return;
    const ValType declared = table.globals[global_at].value_type;
    if (declared.kind == ValType::Unknown) return;
    if (!initialiser_fits(initialiser_nodes(field), declared, text, table))
      out.push_back(module_finding("type mismatch", node_range(field), "type-mismatch"));
  } else if (kind == "module_field_data") {
    // Data offsets must match the index type of the target memory: i64 for a 64-bit memory,
    // otherwise i32.
    ValType expected =
        expected_offset_type(field, "memory_use", text, table, table.memories, memory_index, &MemoryEntry::memory64);
    check_offset_types(field, expected, text, table, out);
  } else if (kind == "module_field_elem") {
    // Element offsets are checked the same way against the target table's 64-bit flag.
    ValType expected =
        expected_offset_type(field, "table_use", text, table, table.tables, table_index, &TableEntry::table64);
    check_offset_types(field, expected, text, table, out);
  } else if (kind == "module_field_table") {
    if (has_inline_import(field)) return;
    // When table_at lies past the known tables, funcref is taken as the element type.
    const ValType element = table_at < table.tables.size() ? table.tables[table_at].element_type : ValType::Funcref;
    // Without an initial value the table holds null references.
    std::vector<TSNode> init = table_initialiser(field);
    if (!init.empty() && !initialiser_fits(init, element, text, table))
      out.push_back(module_finding("type mismatch", node_range(field), "type-mismatch"));
  }
}

void check_global_init_refs(TSNode node, std::string_view text, const SymbolTable& table, std::uint64_t limit,
                            std::vector<DiagnosticRecord>& out) {
  // Unlike check_const_instr, the index is read without a bound, so an index past every global is
  // reported as well. Mutability is not looked at here.
  auto check_instr = [&](TSNode instr, TSNode report) {
    if (node_first_word(instr, text) != "global.get") return;
    std::optional<std::uint64_t> global = resolve_global_index(instr, text, table);
    if (global && *global >= limit)
      out.push_back(module_finding(fmt::format("unknown global {}", *global), node_range(report), "unknown-global"));
  };
  // As in check_const_expr, a folded head is reported at its whole expression and skipped when
  // visited under it.
  visit_subtree(node, [&](TSNode current, std::string_view parent_kind) {
    std::string_view kind = node_kind(current);
    if (kind == "instr_plain") {
      if (parent_kind != "expr1_plain") check_instr(current, current);
      return false;
    }
    if (kind == "expr1_plain") {
      for_each_child(current, [&](TSNode child) {
        if (node_kind(child) == "instr_plain") check_instr(child, current);
      });
    }
    return true;
  });
}

std::optional<std::uint64_t> resolve_global_index(TSNode node, std::string_view text, const SymbolTable& table) {
  std::optional<TSNode> index = first_index_child(node);
  if (!index) return std::nullopt;
  return read_index_node(*index, text, table, NO_BOUND, global_index);
}

void check_field_global_inits(TSNode field, std::string_view text, const SymbolTable& table,
                              std::uint64_t globals_before, std::vector<DiagnosticRecord>& out) {
  // Imported globals carry no initialiser, so only defined ones are walked.
  if (node_kind(field) == "module_field_global" && !has_inline_import(field))
    for (TSNode child : initialiser_nodes(field)) check_global_init_refs(child, text, table, globals_before, out);
}

}  // namespace quarnel
